// The first opening of the room's money windows, each as its opener makes
// it: the window made from its scene file, filled as the opener fills it,
// shown, and the loop run until the window system has drawn it once, then
// freed; against a bare borderless GTK window of the same size, shown,
// painted once in one colour and destroyed. The frame waited for on our side
// is GTK's first drawing of the shown window (a see-through window makes
// its picture before it shows, so its first painted picture alone would end
// the wait before the window is on the screen).
//
//   car_shop_open      the car and VIP shop as the chat bar's car button
//                      opens it: its cache of 40 pictures (30 cars, 10 VIP
//                      levels) read, its two icon views filled from a full
//                      car table (30) and VIP table (10), its own car and
//                      VIP panels refreshed
//   money2money_open   the currency exchange, refreshed in mode 0
//   score2money_open   the points exchange, refreshed
//   transmoney_open    the transfer, refreshed for the selected user
//   pay_open           the wage sheet filled from one wage offer
//
// Needs a display; without one the program runs itself under xvfb-run.
#include <gtk/gtk.h>

#include <array>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "forms.h"
#include "formOpenBench.h"
#include "gtkBenchStart.h"
#include "uCommon.h"
#include "uDataMng.h"
#include "uDbConfig.h"
#include "uRoomTables.h"
#include "uUserMng.h"
#include "ufrmCarForm.h"
#include "ufrmMoney2MoneyForm.h"
#include "ufrmPayForm.h"
#include "ufrmScore2MoneyForm.h"
#include "ufrmTransMoneyForm.h"
#include "v4RatioReporter.h"

namespace {

constexpr Cardinal kMe = 10001;

// The room's tables: full car and VIP tables, the own user in the room with
// a car and a VIP level (so that both own panels show their pictures).
struct TBenchRoom : formopen::TBenchTables {
  TBenchRoom() {
    const std::span<Byte> img(Session->DbConfig);
    dbconfig::PutU32(img, dbconfig::kCars.Offset, static_cast<Cardinal>(TfrmCarForm::kCarEntries));
    for (std::size_t i = 0; i < TfrmCarForm::kCarEntries; ++i) {
      TCarInfo c;
      c.Id = static_cast<Byte>(i + 1);
      c.Name.Set("座驾" + std::to_string(i + 1));
      c.Price = 10000.0 * static_cast<double>(i + 1);
      c.Write(img.subspan(dbconfig::kCars.Offset + 4 + i * TCarInfo::Size, TCarInfo::Size));
    }
    dbconfig::PutU32(img, dbconfig::kVips.Offset, static_cast<Cardinal>(TfrmCarForm::kVipEntries));
    for (std::size_t i = 0; i < TfrmCarForm::kVipEntries; ++i) {
      TVipInfo v;
      v.Id = static_cast<Byte>(i + 1);
      v.Name.Set("会员" + std::to_string(i + 1));
      v.Price = 100000.0 * static_cast<double>(i + 1);
      v.Write(img.subspan(dbconfig::kVips.Offset + 4 + i * TVipInfo::Size, TVipInfo::Size));
    }
    Cars.LoadFromImage(Session->DbConfig);
    Vips.LoadFromImage(Session->DbConfig);
    Session->UserID = kMe;
    Session->SelUserID = 30001;
    TRoomUserInfo me;
    me.UserID = kMe;
    me.NickName.Set("小明");
    me.UserType = 2;
    me.CarID = 3;
    me.CarDays = 30;
    me.CarDate = 45000;
    me.VipType = 65;
    me.VipDays = 30;
    me.VipDate = 45000;
    me.Money = 500000;
    Users->Add(me);
  }
};

TBenchRoom& Room() {
  static TBenchRoom r;
  return r;
}

// The chat bar's car button: made, both own panels refreshed.
std::unique_ptr<plat::Form> MakeShop() {
  auto f = std::make_unique<TfrmCarForm>(nullptr, *Room().Tables);
  f->RefreshCar();
  f->RefreshVip();
  return f;
}
std::unique_ptr<plat::Form> MakeMoney2Money() {
  auto f = std::make_unique<TfrmMoney2MoneyForm>(nullptr);
  f->Refresh(0);
  return f;
}
std::unique_ptr<plat::Form> MakeScore2Money() {
  auto f = std::make_unique<TfrmScore2MoneyForm>(nullptr);
  f->Refresh();
  return f;
}
std::unique_ptr<plat::Form> MakeTransMoney() {
  auto f = std::make_unique<TfrmTransMoneyForm>(nullptr);
  f->Refresh();
  return f;
}
// A wage offer not yet collected: the sums, the hours and the state.
std::unique_ptr<plat::Form> MakePay() {
  std::array<Byte, TfrmPayForm::kOfferSize> offer{};
  const std::span<Byte> p(offer);
  dbconfig::PutU32(p, 0, 46004);
  dbconfig::PutF32(p, 17, 12345.0f);
  dbconfig::PutF32(p, 21, 2345.0f);
  dbconfig::PutF32(p, 25, 345.0f);
  dbconfig::PutU32(p, 29, 6);
  dbconfig::PutF32(p, 33, 1500.0f);
  dbconfig::PutU32(p, 37, 3);
  dbconfig::PutU32(p, 41, 0);
  auto f = std::make_unique<TfrmPayForm>(nullptr);
  f->Fill(offer);
  return f;
}

// Shows the form and runs the loop until GTK drew its window once: the
// form's window is the top-level GTK window that was hidden before the
// showing and is visible after it.
void UntilDrawn(plat::Form& f) {
  GList* all = gtk_window_list_toplevels();
  std::vector<GtkWidget*> hidden;
  for (GList* l = all; l; l = l->next)
    if (!gtk_widget_get_visible(GTK_WIDGET(l->data))) hidden.push_back(GTK_WIDGET(l->data));
  g_list_free(all);
  f.Show();
  static bool drawn;
  drawn = false;
  GtkWidget* shown = nullptr;
  for (GtkWidget* w : hidden)
    if (gtk_widget_get_visible(w)) shown = w;
  if (!shown) {
    // No window of its own came up: its first painted picture stands.
    while (f.GetWindow().PaintCount() == 0) g_main_context_iteration(nullptr, TRUE);
    return;
  }
  // The window's own draw handler ends the signal's emission, so the
  // drawing is seen from an emission hook, which runs as it starts.
  static GtkWidget* target;
  target = shown;
  const guint draw = g_signal_lookup("draw", GTK_TYPE_WIDGET);
  const gulong hook = g_signal_add_emission_hook(
      draw, 0,
      +[](GSignalInvocationHint*, guint n, const GValue* params, gpointer) -> gboolean {
        if (n > 0 && g_value_get_object(&params[0]) == target) drawn = true;
        return TRUE;
      },
      nullptr, nullptr);
  // The drawing runs inside the iteration that started it.
  while (!drawn) g_main_context_iteration(nullptr, TRUE);
  g_signal_remove_emission_hook(draw, hook);
}

void Ours(benchmark::State& state, formopen::FormMaker Make) {
  Room();
  for (auto _ : state) {
    auto f = Make();
    UntilDrawn(*f);
    state.PauseTiming();
    f.reset();
    formopen::Settle();
    state.ResumeTiming();
  }
}

void Bare(benchmark::State& state, formopen::FormMaker Make) {
  Room();
  formopen::BareOpen(state, Make);
}

void BM_Ours_CarShopOpen(benchmark::State& state) { Ours(state, MakeShop); }
void BM_Gtk_CarShopOpen(benchmark::State& state) { Bare(state, MakeShop); }
void BM_Ours_Money2MoneyOpen(benchmark::State& state) { Ours(state, MakeMoney2Money); }
void BM_Gtk_Money2MoneyOpen(benchmark::State& state) { Bare(state, MakeMoney2Money); }
void BM_Ours_Score2MoneyOpen(benchmark::State& state) { Ours(state, MakeScore2Money); }
void BM_Gtk_Score2MoneyOpen(benchmark::State& state) { Bare(state, MakeScore2Money); }
void BM_Ours_TransMoneyOpen(benchmark::State& state) { Ours(state, MakeTransMoney); }
void BM_Gtk_TransMoneyOpen(benchmark::State& state) { Bare(state, MakeTransMoney); }
void BM_Ours_PayOpen(benchmark::State& state) { Ours(state, MakePay); }
void BM_Gtk_PayOpen(benchmark::State& state) { Bare(state, MakePay); }

BENCHMARK(BM_Ours_CarShopOpen)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Gtk_CarShopOpen)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Ours_Money2MoneyOpen)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Gtk_Money2MoneyOpen)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Ours_Score2MoneyOpen)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Gtk_Score2MoneyOpen)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Ours_TransMoneyOpen)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Gtk_TransMoneyOpen)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Ours_PayOpen)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();
BENCHMARK(BM_Gtk_PayOpen)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!GtkBenchStart(argc, argv, "BENCH_MONEY_OPEN_XVFB")) return 0;
  auto pair = [](const char* name, const char* what) {
    const std::string it = "/iterations:20/real_time";
    return std::pair<std::string, std::pair<std::string, std::string>>{
        name, {std::string("BM_Ours_") + what + it, std::string("BM_Gtk_") + what + it}};
  };
  return RunWithRatios(argc, argv,
                       {pair("car_shop_open", "CarShopOpen"), pair("money2money_open", "Money2MoneyOpen"),
                        pair("score2money_open", "Score2MoneyOpen"), pair("transmoney_open", "TransMoneyOpen"),
                        pair("pay_open", "PayOpen")});
}
