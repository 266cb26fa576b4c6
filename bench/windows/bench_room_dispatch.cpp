// The room window's packet dispatch: 10,000 mixed room packets of the
// window's own command switch (the session's handlers and the balance,
// goods and gift answers) handed to TfrmRoomForm::DoPack as the room
// network client does, one per tick of the loop, with headless windows and
// views and the parts that are not built yet recording what they are
// asked. Each call of DoPack is timed; the mean and the 99th percentile per
// packet are set against the 1 ms tick that paces delivery: the client
// keeps up while a packet takes well under its tick. Prints
// "ratio room_dispatch <mean / 1 ms>" (goal: at most 0.1).
//
// Also times 1,000 gifts to the own user (41003, each with a new own
// balance) until the balance labels show the last balance.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "headlessRoom.h"
#include "text.h"
#include "room_packet.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr Cardinal kOwn = 10001;
constexpr Cardinal kUsers[] = {20000, 20001, 20002, 20003};
constexpr Cardinal kGift = 21, kEffectGift = 22;
constexpr int kPackets = 10000;
constexpr int kBalances = 1000;

using roompacket::Pk;

// The room with four users and two gifts, one of them with an effect; every
// user holds a balance.
class TRoomBench : public headlessroom::TRoom {
 public:
  TRoomBench() : TRoom("dunso-bench-room-XXXXXX", User(kOwn, "小明")) {
    for (Cardinal id : kUsers) Users().Add(User(id, ("user" + std::to_string(id)).c_str()));
    auto gift = [](Cardinal id, const char* name, Byte effect) {
      TGiftInfo g;
      g.Id = static_cast<Word>(id);
      g.Name.Set(name);
      g.UnitName.Set("个");
      g.EffectFlag = effect;
      return g;
    };
    Gifts(2, {{0, gift(kGift, "玫瑰", 0)}, {1, gift(kEffectGift, "跑车", 1)}});
    dbconfig::PutU32(Session().CurRoom, 5, kUsers[3]);
  }

 private:
  static TRoomUserInfo User(Cardinal id, const char* nick) {
    TRoomUserInfo u = headlessroom::User(id, nick);
    u.Money = 1000;
    return u;
  }
};

// The mix: every command of the window's switch that the session and the
// balance handlers take, at its length, naming users of the room (no kick
// of the own user: that ends the client).
std::vector<std::vector<Byte>> Mix(int count) {
  std::mt19937 rng(50);
  auto user = [&] { return kUsers[rng() % std::size(kUsers)]; };
  auto who = [&] { return rng() % 3 == 0 ? kOwn : user(); };
  auto money = [&] { return static_cast<double>(rng() % 100000); };
  const std::vector<std::function<std::vector<Byte>()>> makers = {
      // The session's.
      [&] { return Pk(31015, 92).U32(12, user()).U8(16 + 0, static_cast<Byte>(rng() % 8)).b; },
      [&] { return Pk(31016, 17).U32(12, user()).U8(16, static_cast<Byte>(5 + rng() % 3)).b; },
      [&] { return Pk(31018, 92).U32(12, user()).b; },
      [&] { return Pk(34001, 33).U8(12, static_cast<Byte>(18 + rng() % 3)).U32(13, user()).U32(21, user()).b; },
      [&] {
        const Byte codes[] = {8, 18, 24, 26, 46};
        return Pk(34001, 33).U8(12, codes[rng() % std::size(codes)]).U32(13, user()).U32(21, user()).b;
      },
      [&] { return Pk(35005, 1111).U32(12, user()).b; },
      [&] { return Pk(35007, 1476).b; },
      [&] { return Pk(35009, 12).b; },
      [&] { return Pk(10105, 548).U32(12, user()).b; },
      [&] { return Pk(46004, 45).b; },
      [&] { return Pk(42002, 27).U32(12, user()).U32(20, user()).U8(24, 1).b; },
      [&] { return Pk(42001, 24).U32(12, user()).U32(20, user()).b; },
      [&] { return Pk(42004, 24).U32(12, user()).U32(20, kOwn).b; },
      [&] { return Pk(46002, 162).U32(16, user()).U8(20, 9).b; },
      // The balance, goods and gift answers.
      [&] { return Pk(20104, 33).U32(13, who()).F64(17, money()).F64(25, money()).b; },
      [&] { return Pk(20117, 33).U32(13, who()).F64(17, money()).F64(25, money()).b; },
      [&] { return Pk(31017, 32).U32(12, who()).F64(16, money()).F64(24, money()).b; },
      [&] { return Pk(36001, 32).U32(16, user()).U32(24, rng() % 6 + 1).U32(28, rng() % 6 + 1).b; },
      [&] { return Pk(36002, 41).U32(12, kOwn).F64(16, money()).b; },
      [&] { return Pk(41002, 17).U32(12, rng() % 10).b; },
      [&] {
        return Pk(41003, 93).U32(12, user()).U32(16, who()).U32(20, rng() % 2 ? kGift : kEffectGift)
            .U32(24, rng() % 2 ? 520 : 1).F64(37, money()).F64(45, money()).F64(53, money()).F64(61, money())
            .F64(69, money()).F64(77, money()).b;
      },
      [&] { return Pk(41012, 46).U32(12, who()).F64(25, money()).b; },
      [&] { return Pk(41013, 45).U32(16, who()).F64(29, money()).F64(37, money()).b; },
      [&] { return Pk(41015, 33).U32(13, user()).U32(17, kGift).F64(25, money()).b; },
      [&] { return Pk(41017, 89).U32(12, who()).F64(65, money()).b; },
      [&] { return Pk(41033, 40).U32(12, who()).U32(16, user()).U32(20, 3).F64(24, money()).F64(32, money()).b; },
      [&] { return Pk(41035, 29).U32(12, who()).F64(21, money()).b; },
      [&] { return Pk(41038, 41).F64(20, money()).U32(36, 2).b; },
      [&] { return Pk(41042, 25).U32(12, who()).F64(16, money()).b; },
      [&] { return Pk(43002, 25).F32(12, 100).F32(16, 10).F32(20, 1000).U8(24, static_cast<Byte>(rng() % 3)).b; },
      [&] { return Pk(43003, 32).U32(12, who()).F32(28, static_cast<float>(money())).b; },
      [&] { return Pk(45002, 28).U32(16, user()).U32(20, rng() % 9).b; },
      [&] { return Pk(45012, 25).U32(12, kOwn).U8(17, 3).F32(21, static_cast<float>(money())).b; },
      [&] { return Pk(45022, 21).U32(12, kOwn).F32(17, static_cast<float>(money())).b; },
      [&] { return Pk(45032, 25).U32(12, kOwn).U8(17, 3).F32(21, static_cast<float>(money())).b; },
      [&] { return Pk(46006, 29).U32(12, kOwn).U32(17, 8).F32(21, 800).F32(25, static_cast<float>(money())).b; },
  };
  std::vector<std::vector<Byte>> r;
  r.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) r.push_back(makers[rng() % makers.size()]());
  return r;
}

// Per repetition: (mean, p99) of the dispatch, and the balances' time.
std::vector<std::pair<double, double>> g_dispatch;
std::vector<double> g_balances;

template <class T>
T Median(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void BM_RoomDispatch(benchmark::State& state) {
  TRoomBench bench;
  const auto packets = Mix(kPackets);
  for (auto _ : state) {
    std::vector<double> ms;
    ms.reserve(packets.size());
    for (const auto& p : packets) {
      const auto t0 = Clock::now();
      bench.Dispatch(p);
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      // The next packet comes on the next tick; the views show their lines.
      TRoomBench::Tick();
    }
    double sum = 0;
    for (double v : ms) sum += v;
    const double mean = sum / static_cast<double>(ms.size());
    std::sort(ms.begin(), ms.end());
    const double p99 = ms[static_cast<std::size_t>(static_cast<double>(ms.size()) * 0.99)];
    state.SetIterationTime(mean / 1000.0);
    state.counters["p99_ms"] = p99;
    state.counters["mean_ms"] = mean;
    g_dispatch.emplace_back(mean, p99);
  }
}
BENCHMARK(BM_RoomDispatch)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMicrosecond);

void BM_OwnBalances(benchmark::State& state) {
  TRoomBench bench;
  std::vector<std::vector<Byte>> gifts;
  for (int i = 1; i <= kBalances; ++i)
    gifts.push_back(Pk(41003, 93).U32(12, kUsers[0]).U32(16, kOwn).U32(20, kGift).U32(24, 1)
                        .F64(37, 1).F64(45, 1).F64(53, 1000 + i).F64(61, 1).F64(69, 1).F64(77, 1).b);
  const UnicodeString last = plat::FromUtf8(std::to_string(1000 + kBalances)) + u"澜石币";
  for (auto _ : state) {
    double total = 0;
    for (const auto& p : gifts) {
      const auto t0 = Clock::now();
      bench.Dispatch(p);
      total += std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
      TRoomBench::Tick();
    }
    if (bench.Room().Skin().L_UserMoney->Text() != last) {
      state.SkipWithError("the labels do not show the last balance");
      break;
    }
    state.SetIterationTime(total / 1000.0);
    g_balances.push_back(total);
  }
}
BENCHMARK(BM_OwnBalances)->UseManualTime()->Iterations(1)->Repetitions(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::fflush(stdout);
  // The median repetition stands for each.
  if (!g_balances.empty())
    std::printf("room_dispatch: %d own-balance gifts until the labels show the last: %.2f ms\n", kBalances,
                Median(g_balances));
  if (!g_dispatch.empty()) {
    const auto [mean, p99] = Median(g_dispatch);
    std::printf("room_dispatch: %d packets, mean %.4f ms, p99 %.4f ms per packet (tick 1 ms)\n", kPackets, mean, p99);
    std::printf("ratio room_dispatch %.3f\n", mean / 1.0);
  }
  return 0;
}
