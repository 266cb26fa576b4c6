// Codec objects for the video tests: a receiver and a sender that keep
// every call in order, hold their callbacks as the codec library does
// (clearing one waits for a call of it that is running) and let the test
// deliver frames and units from its own threads.
#pragma once

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "intf.h"
#include "umedl_Intf.h"

namespace fakemedl {

// Stands in for a codec's receiver and sender, so a test can both observe what is asked of them
// and play the codec's part. Control calls on Recv and Sender become text entries in a Journal the
// test owns, in the order they arrive. In the other direction, a test thread calls the object's
// Callbacks, which forwards the data to whichever handler was registered last. The Journal is held
// by reference and written even from the destructors, so it must outlive the codec objects.
class Journal {
 public:
  void Add(std::string s) {
    std::lock_guard l(m_);
    calls_.push_back(std::move(s));
  }
  std::vector<std::string> Calls() const {
    std::lock_guard l(m_);
    return calls_;
  }
  // Works on the copy returned by Calls(), so the lock is not held while matching. The match is on
  // the start of the entry only: "SetOnVideoFrame" also finds "SetOnVideoFrame null", and an empty
  // prefix returns everything.
  std::vector<std::string> CallsOf(const std::string& prefix) const {
    std::vector<std::string> r;
    for (const auto& c : Calls())
      if (c.rfind(prefix, 0) == 0) r.push_back(c);
    return r;
  }
  void Clear() {
    std::lock_guard l(m_);
    calls_.clear();
  }

 private:
  mutable std::mutex m_;
  std::vector<std::string> calls_;
};

// A frame block: the header with Count at offset 11, then Pixels.
inline std::vector<Byte> Block(std::uint32_t Count, const std::vector<Byte>& Pixels) {
  // 23 bytes of header come before the pixels: 4 pixel bytes give a block of 27, with the pixels
  // at 23 to 26. Header bytes not set below stay zero.
  std::vector<Byte> b(23 + Pixels.size(), 0);
  b[0] = 2;
  // Offset 11 is not aligned for a 32-bit value, hence the byte copy; Count lands in the machine's
  // own byte order.
  std::memcpy(b.data() + 11, &Count, 4);
  if (!Pixels.empty()) std::memcpy(b.data() + 23, Pixels.data(), Pixels.size());
  return b;
}

// The callbacks of one codec object, each behind its own lock.
struct Callbacks {
  // One lock for each pair of handler and owner. It is held for the whole handler call, and the
  // setters take the same one, so once a setter returns, the previous handler is neither running
  // nor able to start. The locks are not recursive: a handler must not replace itself from within
  // its own call.
  std::mutex fm, vm, am;
  TmedlOnFrame frame = nullptr;
  void* frameOwner = nullptr;
  TmedlOnData video = nullptr, audio = nullptr;
  void* videoOwner = nullptr;
  void* audioOwner = nullptr;

  // Size is passed on as given and not compared with b.size(), so the caller is responsible for
  // the two agreeing.
  void Frame(const std::vector<Byte>& b, Integer Size) {
    std::lock_guard l(fm);
    if (frame) frame(frameOwner, reinterpret_cast<const TVideoFrame*>(b.data()), Size);
  }
  void Video(const void* p, Integer n) {
    std::lock_guard l(vm);
    if (video) video(videoOwner, p, n);
  }
  void Audio(const void* p, Integer n) {
    std::lock_guard l(am);
    if (audio) audio(audioOwner, p, n);
  }
};

class Recv final : public TIntfImpl<Imedl_Recv> {
 public:
  explicit Recv(Journal& j) : j_(j) {}
  // Written when the object is destroyed, so the entry marks the end of its life and not the
  // dropping of one reference among several.
  ~Recv() override { j_.Add("Release"); }

  Callbacks cb;
  Word level = 0;

  void SetOnVideoFrame(TmedlOnFrame Code, void* Owner) override {
    std::lock_guard l(cb.fm);
    cb.frame = Code;
    cb.frameOwner = Owner;
    // Added while the callback lock is still held, so a "null" entry appears only after a running
    // frame call has finished. The Journal takes no lock but its own, so this nesting cannot
    // deadlock.
    j_.Add(Code ? "SetOnVideoFrame" : "SetOnVideoFrame null");
  }
  void Reserved4() override {}
  void SetRemoteUserID(Cardinal UserID) override { j_.Add("SetRemoteUserID " + std::to_string(UserID)); }
  void Reserved6() override {}
  void Reserved7() override {}
  Word GetAudioLevel() override { return level; }
  void SetVolume(Integer Percent) override { j_.Add("SetVolume " + std::to_string(Percent)); }
  void Reserved10() override {}
  void Reserved11() override {}
  void Reserved12() override {}
  void SetAudioEnabled(medlBoolean Value) override { j_.Add("SetAudioEnabled " + std::to_string(Value)); }
  void Reserved14() override {}
  void Reserved15() override {}
  void Reserved16() override {}
  void SetVideoEnabled(medlBoolean Value) override { j_.Add("SetVideoEnabled " + std::to_string(Value)); }
  void Reserved18() override {}
  void SetUserID(Cardinal UserID) override { j_.Add("SetUserID " + std::to_string(UserID)); }
  void Reserved20() override {}
  void SetServerIP(Cardinal IP) override { j_.Add("SetServerIP " + std::to_string(IP)); }
  void Reserved22() override {}
  void SetServerPort(Word Port) override { j_.Add("SetServerPort " + std::to_string(Port)); }
  void Reserved24() override {}
  void Reserved25() override {}
  medlBoolean GetActive() override { return active_; }
  void SetOnVideoData(TmedlOnData Code, void* Owner) override {
    std::lock_guard l(cb.vm);
    cb.video = Code;
    cb.videoOwner = Owner;
    j_.Add(Code ? "SetOnVideoData" : "SetOnVideoData null");
  }
  void SetOnAudioData(TmedlOnData Code, void* Owner) override {
    std::lock_guard l(cb.am);
    cb.audio = Code;
    cb.audioOwner = Owner;
    j_.Add(Code ? "SetOnAudioData" : "SetOnAudioData null");
  }
  void Reserved29() override {}
  void Reserved30() override {}
  void Reserved31() override {}
  void Init(void*, void*, Integer AudioMode, Integer, Integer, Integer) override {
    // Only the third argument is recorded: an AudioMode of 2 gives "Init 2".
    j_.Add("Init " + std::to_string(AudioMode));
  }
  void Start() override {
    // GetActive() reports this flag, which is 0 until Start and 0 again after Stop.
    active_ = 1;
    j_.Add("Start");
  }
  void Stop() override {
    active_ = 0;
    j_.Add("Stop");
  }

 private:
  Journal& j_;
  medlBoolean active_ = 0;
};

class Sender final : public TIntfImpl<Imedl_Sender> {
 public:
  explicit Sender(Journal& j) : j_(j) {}
  ~Sender() override { j_.Add("Release"); }

  Callbacks cb;
  Word level = 0;
  // Set by the test alone; Start and Stop leave it as it is, unlike the receiver's active flag.
  medlBoolean videoActive = 1;

  // The sender's three callback setters leave no journal entry, whereas the receiver's do, so a
  // list of expected sender calls must not contain them.
  void SetOnVideoData(TmedlOnData Code, void* Owner) override {
    std::lock_guard l(cb.vm);
    cb.video = Code;
    cb.videoOwner = Owner;
  }
  void SetOnAudioData(TmedlOnData Code, void* Owner) override {
    std::lock_guard l(cb.am);
    cb.audio = Code;
    cb.audioOwner = Owner;
  }
  void Reserved5() override {}
  Word GetAudioLevel() override { return level; }
  void SetVolume(Integer Percent) override { j_.Add("SetVolume " + std::to_string(Percent)); }
  void SetOnPreviewFrame(TmedlOnFrame Code, void* Owner) override {
    std::lock_guard l(cb.fm);
    cb.frame = Code;
    cb.frameOwner = Owner;
  }
  void Reserved9() override {}
  void SetAudioEnabled(medlBoolean Value) override { j_.Add("SetAudioEnabled " + std::to_string(Value)); }
  medlBoolean GetVideoActive() override { return videoActive; }
  void SetVideoEnabled(medlBoolean Value) override { j_.Add("SetVideoEnabled " + std::to_string(Value)); }
  void Reserved13() override {}
  void SetUserID(Cardinal UserID) override { j_.Add("SetUserID " + std::to_string(UserID)); }
  void Reserved15() override {}
  void SetServerIP(Cardinal IP) override { j_.Add("SetServerIP " + std::to_string(IP)); }
  void Reserved17() override {}
  void SetServerPort(Word Port) override { j_.Add("SetServerPort " + std::to_string(Port)); }
  void Reserved19() override {}
  void SetAudioInDevice(Integer Index) override { j_.Add("SetAudioInDevice " + std::to_string(Index)); }
  void Reserved21() override {}
  void SetVideoDevice(Integer Index) override { j_.Add("SetVideoDevice " + std::to_string(Index)); }
  void Reserved23() override {}
  void Reserved24() override {}
  void Reserved25() override {}
  void Reserved26() override {}
  void Init(Integer SizeIndex, Integer FrameRate, Integer Quality, Integer AudioMode, Integer AudioDSP, Integer,
            Integer, Integer, Integer) override {
    // The first five arguments are joined by commas, so 1, 15, 80, 2, 0 gives "Init 1,15,80,2,0";
    // the last four are not recorded.
    j_.Add("Init " + std::to_string(SizeIndex) + "," + std::to_string(FrameRate) + "," + std::to_string(Quality) +
           "," + std::to_string(AudioMode) + "," + std::to_string(AudioDSP));
  }
  void Start() override { j_.Add("Start"); }
  void Stop() override { j_.Add("Stop"); }

 private:
  Journal& j_;
};

}  // namespace fakemedl
