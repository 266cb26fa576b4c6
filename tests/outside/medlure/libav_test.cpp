// The codec libraries are opened by the first codec, not by the program's
// start: this program opens no codec before the check, so libavcodec must
// not be in its address space until one opens.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "umedlCodec.h"

using namespace medl;

namespace {

bool Mapped(const std::string& library) {
  std::ifstream maps("/proc/self/maps");
  std::string line;
  while (std::getline(maps, line))
    if (line.find(library) != std::string::npos) return true;
  return false;
}

TEST(MedlLibav, TheCodecLibrariesAreMappedOnlyOnceACodecOpensAndThenCode) {
  EXPECT_FALSE(Mapped("libavcodec.so")) << "mapped at start";
  EXPECT_FALSE(Mapped("libavutil.so")) << "mapped at start";
  // Closing codecs that never opened does not need them either.
  { VideoDecoder unopened; }
  EXPECT_FALSE(Mapped("libavcodec.so")) << "mapped by a codec that never opened";

  AudioEncoder enc;
  ASSERT_TRUE(enc.Open(64000));
  EXPECT_TRUE(Mapped("libavcodec.so"));
  EXPECT_TRUE(Mapped("libavutil.so"));

  // The opened functions code: a second of a tone through the encoder and
  // back through a decoder.
  std::vector<std::int16_t> tone(kAudioRate);
  for (std::size_t i = 0; i < tone.size(); ++i) tone[i] = static_cast<std::int16_t>((i % 100 < 50) ? 8000 : -8000);
  std::vector<Bytes> units;
  ASSERT_TRUE(enc.Encode(tone.data(), static_cast<int>(tone.size()), units));
  ASSERT_FALSE(units.empty());
  AudioDecoder dec;
  ASSERT_TRUE(dec.Open());
  std::vector<std::int16_t> pcm;
  for (const Bytes& u : units) dec.Decode(u.data(), static_cast<int>(u.size()), pcm);
  EXPECT_GT(pcm.size(), tone.size() / 2);
}

}  // namespace
