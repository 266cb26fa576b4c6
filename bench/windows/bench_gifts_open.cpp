// Opening the room's batch-giving window over a room of 2,000 users and
// the seal picker with its 171 copied cells: each window made from its
// scene file, shown, and the loop run until its first frame is painted,
// then freed; against a bare borderless GTK window of the same size, shown,
// painted once in one colour and destroyed.
//
// Needs a display; without one the program runs itself under xvfb-run.
#include <gtk/gtk.h>

#include <cstdlib>
#include <memory>
#include <span>
#include <string>

#include "forms.h"
#include "formOpenBench.h"
#include "gtkBenchStart.h"
#include "path.h"
#include "uCommon.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uMessageMng2.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "ufrmBatchGiveForm.h"
#include "ufrmSealForm.h"
#include "v4RatioReporter.h"
#include "vg_buttons.h"
#include "vg_sceneclasses.h"
#include "vg_v4.h"
#include "window.h"

namespace {

constexpr Cardinal kUsers = 2000;
constexpr std::size_t kSeals = 170;

using formopen::BareFirstFrame;
using formopen::Settle;
using formopen::UntilFirstFrame;

// The room's tables: a full seal table in six groups, a gift group, the
// users of a busy room.
struct TBenchRoom : formopen::TBenchTables {
  TBenchRoom() {
    const std::span<Byte> img(Session->DbConfig);
    dbconfig::PutU32(img, dbconfig::kGifts.Offset, 12);
    for (std::size_t i = 0; i < 12; ++i) {
      TGiftInfo g;
      g.Id = static_cast<Word>(i + 1);
      g.Price = 1.0 + static_cast<double>(i);
      g.Name.Set("礼物");
      g.GroupIndex = 0;
      g.Write(img.subspan(dbconfig::kGifts.Offset + 4 + i * TGiftInfo::Size, TGiftInfo::Size));
    }
    dbconfig::PutU32(img, dbconfig::kSeals.Offset, kSeals);
    for (std::size_t i = 0; i < kSeals; ++i) {
      TSealInfo s;
      s.Id = static_cast<Word>(201 + i);
      s.Price = 10;
      s.GroupIndex = static_cast<Byte>(i % 6);
      s.Write(img.subspan(dbconfig::kSeals.Offset + 4 + i * TSealInfo::Size, TSealInfo::Size));
    }
    Gifts.LoadFromImage(Session->DbConfig);
    Seals.LoadFromImage(Session->DbConfig);
    Groups.LoadFromImage(Session->DbConfig);
    Users->Clear();
    for (Cardinal i = 0; i < kUsers; ++i) {
      TRoomUserInfo u;
      u.UserID = 30000 + i;
      u.NickName.Set("用户");
      u.UserType = static_cast<Byte>(1 + i % 3);
      Users->Add(u);
    }
  }
};

TBenchRoom& Room() {
  static TBenchRoom r;
  return r;
}

std::unique_ptr<plat::Form> MakeBatch() {
  auto f = std::make_unique<TfrmBatchGiveForm>(nullptr, *Room().Tables, nullptr);
  // Everybody chosen: the receivers of the whole room collected.
  f->Skin().C_All->SetIsChecked(true);
  f->AllClick();
  return f;
}
std::unique_ptr<plat::Form> MakeSeal() {
  return std::make_unique<TfrmSealForm>(nullptr, *Room().Tables, [] { return nullptr; }, [] { return nullptr; });
}

void Ours(benchmark::State& state, formopen::FormMaker Make) {
  Room();
  formopen::OursOpen(state, Make);
}

void Bare(benchmark::State& state, formopen::FormMaker Make) {
  Room();
  formopen::BareOpen(state, Make);
}

void BM_Ours_BatchGiveOpen(benchmark::State& state) { Ours(state, MakeBatch); }
void BM_Gtk_BatchGiveOpen(benchmark::State& state) { Bare(state, MakeBatch); }
void BM_Ours_SealOpen(benchmark::State& state) { Ours(state, MakeSeal); }
void BM_Gtk_SealOpen(benchmark::State& state) { Bare(state, MakeSeal); }

BENCHMARK(BM_Ours_BatchGiveOpen)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Gtk_BatchGiveOpen)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Ours_SealOpen)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Gtk_SealOpen)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!GtkBenchStart(argc, argv, "BENCH_GIFTS_OPEN_XVFB")) return 0;
  return RunWithRatios(
      argc, argv,
      {{"batch_give_open",
        {"BM_Ours_BatchGiveOpen/iterations:20/real_time", "BM_Gtk_BatchGiveOpen/iterations:20/real_time"}},
       {"seal_picker_open", {"BM_Ours_SealOpen/iterations:20/real_time", "BM_Gtk_SealOpen/iterations:20/real_time"}}});
}
