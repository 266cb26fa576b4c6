/*
 * Adapts inner objects to the library's interfaces: cipher calls go straight to FCipher, the mixer
 * is configured once at construction, and the fingerprint is computed afresh on each call.
 */
#include "uV2Classes.h"

#include <cstring>
#include <string>

#include "sys.h"
#include "uv4Md5.h"

namespace brindle {

std::string TV2Function::HardwareFingerprint() {
  // Only the digest leaves this function.
  std::string text;
  // Serials are joined in decimal without separators, so 12, 3, 0, 0 gives "12300"; changing the
  // drive order or format changes the digest.
  for (const char* root : {"C:\\", "D:\\", "E:\\", "F:\\"}) text += std::to_string(plat::VolumeSerial(root));
  return quillet::Md5Hex(text);
}

void TV2Function::GetHardWareMd5Str(char* Dest) {
  if (!Dest) return;
  const std::string digest = HardwareFingerprint();
  // 32 digits and the terminator always fit the interface's 33 bytes.
  std::memcpy(Dest, digest.c_str(), digest.size() + 1);
}

void TV2LB::EncryptStream(IV2MemoryStream* Src, IV2MemoryStream* Dest) { FCipher.EncryptStream(Src, Dest); }

void TV2LB::DecryptStream(IV2MemoryStream* Src, IV2MemoryStream* Dest) { FCipher.DecryptStream(Src, Dest); }

void TV2LB::SetKey(const char* PassPhrase) { FCipher.SetKey(PassPhrase); }

TV2Mixer::TV2Mixer() : FMixer(MakeIntf<TMixer>()) { FMixer->SetMutingPass(TMixer::MutingPass::EveryMode); }

// Takes ownership of the backend; the muting pass is set again because neither constructor
// delegates to the other.
TV2Mixer::TV2Mixer(std::unique_ptr<plat::MixerBackend> backend, int waveInDevices)
    : FMixer(MakeIntf<TMixer>(std::move(backend), waveInDevices)) {
  FMixer->SetMutingPass(TMixer::MutingPass::EveryMode);
}

}  // namespace brindle
