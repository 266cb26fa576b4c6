/*
 * Turns the pieces of one sender into callbacks and sound. OnPack joins them under the core's lock
 * and queues each finished unit; the decode thread takes units off that queue and plays them with
 * the lock released. Changes of sender and the end of a run reach that thread as flags under the
 * same lock. Start and Stop are serialised by a second mutex, which is taken before the first.
 * TmedlRecv itself only forwards to the core.
 */
#include "umedlRecv.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "clock.h"
#include "log.h"
#include "uLogLimiter.h"
#include "umedlAudioOut.h"
#include "umedlCallback.h"
#include "umedlCodec.h"
#include "umedlFrame.h"
#include "umedlStream.h"

extern "C" void __Get_avTrans_Recv_Class(ImedlTrans_Recv** Intf);

namespace medl {

namespace {
// How often the decode thread looks for units to give up.
constexpr int kSweepMs = 20;
}  // namespace

// Shared between the TmedlRecv object and the running decode thread, so the core outlives an
// object released from inside a callback. Settings are atomics because callers write them while
// the thread reads them.
struct RecvCore : std::enable_shared_from_this<RecvCore> {
  std::atomic<Cardinal> userId{0}, remoteId{0}, serverIp{0};
  std::atomic<Word> serverPort{0};
  std::atomic<int> volume{100};
  std::atomic<bool> audioOn{true}, videoOn{true};
  std::atomic<Word> level{0};
  std::atomic<bool> active{false};

  CallbackSlot<TmedlOnFrame> onFrame;
  CallbackSlot<TmedlOnData> onVideoData, onAudioData;

  TIntf<ImedlTrans_Recv> trans;

  // Joining (transport thread) and the hand-over to the decode thread.
  std::mutex lock;
  std::condition_variable wake;
  bool accepting = false;        // under lock: pieces are taken
  bool stopThread = false;       // under lock
  bool resetDecoders = false;    // under lock: a new sender
  Joiner video{true}, audio{false};
  std::deque<JoinedUnit> units;  // under lock
  // Used by both Take and Sweep, which is why each clears it first: leftovers would be queued a
  // second time.
  std::vector<JoinedUnit> done;  // scratch under lock

  std::mutex runLock;
  std::thread thread;

  // Decode thread only.
  VideoDecoder vdec;
  AudioDecoder adec;
  // The setting as the decode thread last saw it, kept to notice when pictures are switched on
  // again.
  bool videoWasOn = true;
  FrameBlock block;
  std::vector<std::int16_t> pcm;
  std::unique_ptr<AudioVoice> voice;

  std::atomic<std::uint64_t> pieces{0}, badPieces{0}, videoUnits{0}, audioUnits{0}, frames{0},
      decodeErrors{0};

  RecvCore() {
    ImedlTrans_Recv* p = nullptr;
    __Get_avTrans_Recv_Class(&p);
    trans = TIntf<ImedlTrans_Recv>::Adopt(p);
    vdec.Open(medlFrameWidth, medlFrameHeight);
    adec.Open();
  }
  ~RecvCore() { trans.reset(); }  // its threads end before the rest goes

  // One transport frame of the sender; called under `lock`.
  int Take(const std::uint8_t* buf, int len, std::uint32_t now) {
    ++pieces;
    PieceHeader h;
    if (!ReadPiece(buf, len, h)) {
      ++badPieces;
      static TLogLimiter limiter(5000);
      std::uint32_t held = 0;
      if (limiter.Allow(held)) plat::LogLine("medl recv: a malformed piece dropped");
      return 0;
    }
    done.clear();
    (h.Kind == UnitKind::Audio ? audio : video)
        .Add(h, buf + kPieceHeader, len - kPieceHeader, now, done);
    for (auto& u : done) units.push_back(std::move(u));
    // The units have been moved out, but the vector keeps its length, so this is still the number
    // completed.
    return static_cast<int>(done.size());
  }

  static void OnPack(void* self, Byte, Cardinal user, const void* buf, Integer size) {
    auto* c = static_cast<RecvCore*>(self);
    std::lock_guard l(c->lock);
    // Tested under the lock that SetRemote and Stop also take, so a late piece of the former
    // sender cannot enter joiners that were just emptied.
    if (!c->accepting || user != c->remoteId) return;
    if (c->Take(static_cast<const std::uint8_t*>(buf), size, plat::GetTickCount()) > 0)
      c->wake.notify_one();
  }

  // The caller holds the lock. The time must come from the same 32-bit tick clock that Take is
  // given.
  void Sweep(std::uint32_t now) {
    done.clear();
    video.Sweep(now, done);
    audio.Sweep(now, done);
    for (auto& u : done) units.push_back(std::move(u));
  }

  void Play(const JoinedUnit& u) {
    if (u.Kind == UnitKind::Audio) {
      ++audioUnits;
      // The callback gets the coded unit before the switch is tested, so a recording goes on while
      // playback is off. Pictures are treated the same way below.
      onAudioData.Call(static_cast<const void*>(u.Data.data()), static_cast<Integer>(u.Data.size()));
      if (!audioOn) {
        level = 0;
        return;
      }
      pcm.clear();
      if (!adec.Decode(u.Data.data(), static_cast<int>(u.Data.size()), pcm)) return;
      const int vol = std::clamp(volume.load(), 0, 100);
      int peak = 0;
      for (auto& s : pcm) {
        // With the volume at most 100 the result always fits 16 bits: 20000 at 50 becomes 10000.
        // The level is taken afterwards and so follows the volume; that peak reads 2441.
        s = static_cast<std::int16_t>(s * vol / 100);
        peak = std::max(peak, std::abs(static_cast<int>(s)));
      }
      level = static_cast<Word>(std::min(8000, peak * 8000 / 32767));
      if (voice) voice->Write(pcm.data(), static_cast<int>(pcm.size()));
      return;
    }
    ++videoUnits;
    onVideoData.Call(static_cast<const void*>(u.Data.data()), static_cast<Integer>(u.Data.size()));
    const bool on = videoOn;
    // The units skipped meanwhile never reached the decoder, so its reference pictures no longer
    // match the stream.
    if (on && !videoWasOn) vdec.Reset();  // pictures again from the next key frame
    videoWasOn = on;
    if (!on) return;
    // The decoder's own counter belongs to this thread; its growth over the call is added to an
    // atomic that GetCounts may read from another.
    const std::uint64_t errs = vdec.Errors();
    if (vdec.DecodeBgr(u.Data.data(), static_cast<int>(u.Data.size()), block.Pixels())) {
      ++frames;
      block.SetHeader(u.Unit, u.Tick);
      onFrame.Call(reinterpret_cast<const TVideoFrame*>(block.Data()), block.Size());
    }
    decodeErrors += vdec.Errors() - errs;
  }

  // One pass of the decode thread: units out of the joiners, then decoded.
  bool Pass(std::unique_lock<std::mutex>& l) {
    if (resetDecoders) {
      // Lowered before the lock is released, so a change of sender during the reset raises it
      // again for the next pass.
      resetDecoders = false;
      l.unlock();
      vdec.Reset();
      adec.Open();
      if (voice) voice->Clear();
      l.lock();
    }
    Sweep(plat::GetTickCount());
    while (!units.empty() && !stopThread) {
      // Each unit is taken out before the lock is released, so the transport thread can go on
      // queueing and a callback may call SetRemote without blocking on this lock.
      JoinedUnit u = std::move(units.front());
      units.pop_front();
      l.unlock();
      Play(u);
      l.lock();
    }
    return !stopThread;
  }

  void Run() {
    // The lock is held except while waiting or playing. A wake-up that arrives during Play is
    // lost, but the wait ends after 20 ms anyway.
    std::unique_lock l(lock);
    while (Pass(l)) wake.wait_for(l, std::chrono::milliseconds(kSweepMs));
  }

  void Start() {
    std::lock_guard run(runLock);
    if (active) return;
    const Cardinal ip = serverIp;
    const Word port = serverPort;
    if (ip == 0 || port == 0) {
      plat::LogLine("medl recv: Start without the relay's address");
      return;
    }
    // Assigning to a std::thread that is still joinable would end the program.
    JoinThread();
    {
      std::lock_guard l(lock);
      video.Reset();
      audio.Reset();
      units.clear();
      // The joiners are empty and the gate is open before the transport starts, so the first
      // pieces are kept. Units that finish before the thread runs wait in the queue.
      accepting = true;
      stopThread = false;
      resetDecoders = true;
    }
    voice = std::make_unique<AudioVoice>();
    trans->SetUserID(userId);
    trans->SetSenderUserID(remoteId);
    trans->SetOnPack(&OnPack, this);
    trans->SetTarget(0, ip, port);
    trans->Start();
    auto self = shared_from_this();
    thread = std::thread([self] { self->Run(); });
    active = true;
  }

  void JoinThread() {
    if (!thread.joinable()) return;
    // Reached when Stop is called from a callback: a thread cannot join itself. It leaves by the
    // stop flag once the callback returns, and its shared pointer keeps the core until then.
    if (thread.get_id() == std::this_thread::get_id()) thread.detach();  // ends by itself
    else thread.join();
  }

  void Stop() {
    std::lock_guard run(runLock);
    active = false;
    trans->Stop();
    {
      std::lock_guard l(lock);  // a running OnPack has finished once we hold this
      accepting = false;
      stopThread = true;
      units.clear();
    }
    wake.notify_all();
    // Joined with the lock released, since the decode thread needs it to finish its pass. The
    // voice goes only afterwards, because Play may still be writing to it.
    JoinThread();
    voice.reset();
    level = 0;
  }

  void SetRemote(Cardinal id) {
    std::lock_guard l(lock);
    // Setting the same sender again keeps the stream running. Another one discards half-joined and
    // queued units, so the two senders' pieces never mix.
    if (remoteId == id) return;
    remoteId = id;
    video.Reset();
    audio.Reset();
    units.clear();
    resetDecoders = true;
    trans->SetSenderUserID(id);
    wake.notify_one();
  }
};

}  // namespace medl

using medl::RecvCore;

TmedlRecv::TmedlRecv() : core_(std::make_shared<RecvCore>()) {}
TmedlRecv::~TmedlRecv() { core_->Stop(); }

void TmedlRecv::SetOnVideoFrame(TmedlOnFrame Code, void* Owner) { core_->onFrame.Set(Code, Owner); }
void TmedlRecv::SetOnVideoData(TmedlOnData Code, void* Owner) { core_->onVideoData.Set(Code, Owner); }
void TmedlRecv::SetOnAudioData(TmedlOnData Code, void* Owner) { core_->onAudioData.Set(Code, Owner); }
void TmedlRecv::SetRemoteUserID(Cardinal UserID) { core_->SetRemote(UserID); }
Word TmedlRecv::GetAudioLevel() { return core_->level; }
void TmedlRecv::SetVolume(Integer Percent) { core_->volume = std::clamp(Percent, 0, 100); }
void TmedlRecv::SetAudioEnabled(medlBoolean Value) {
  core_->audioOn = Value != 0;
  if (!Value) core_->level = 0;
}
void TmedlRecv::SetVideoEnabled(medlBoolean Value) { core_->videoOn = Value != 0; }
void TmedlRecv::SetUserID(Cardinal UserID) { core_->userId = UserID; }
void TmedlRecv::SetServerIP(Cardinal IP) { core_->serverIp = IP; }
void TmedlRecv::SetServerPort(Word Port) { core_->serverPort = Port; }
medlBoolean TmedlRecv::GetActive() { return core_->active ? 1 : 0; }
void TmedlRecv::Init(void*, void*, Integer, Integer, Integer, Integer) {
  // One sound format whatever the mode: the decoder follows the stream.
}
void TmedlRecv::Start() { core_->Start(); }
void TmedlRecv::Stop() { core_->Stop(); }

TmedlRecv::Counts TmedlRecv::GetCounts() const {
  // The counters are read one after another, so together they are not an exact snapshot. Dropped
  // units are counted inside the joiners and therefore need the lock.
  Counts c;
  c.Pieces = core_->pieces;
  c.BadPieces = core_->badPieces;
  c.VideoUnits = core_->videoUnits;
  c.AudioUnits = core_->audioUnits;
  c.Frames = core_->frames;
  c.DecodeErrors = core_->decodeErrors;
  std::lock_guard l(core_->lock);
  c.DroppedUnits = core_->video.Dropped() + core_->audio.Dropped();
  return c;
}

int TmedlRecv::FeedForTest(TmedlRecv& r, const void* buf, int len, std::uint32_t now) {
  std::lock_guard l(r.core_->lock);
  // Goes past OnPack's tests of the gate and the sender. Units that the sweep releases are queued
  // but not included in the result.
  const int n = r.core_->Take(static_cast<const std::uint8_t*>(buf), len, now);
  r.core_->Sweep(now);
  return n;
}

void TmedlRecv::DecodePendingForTest(TmedlRecv& r) {
  std::unique_lock l(r.core_->lock);
  // A previous Stop leaves the flag raised, and Pass would then leave the queue untouched.
  r.core_->stopThread = false;
  r.core_->Pass(l);
}
