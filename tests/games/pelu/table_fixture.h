// The lamp-wheel table's test fixture: one application folder with
// single-colour skin strips, the table started by the launcher's command
// line (or its login dialog) on the headless backend and the virtual
// clock, and the scripted game server (tests/peers/lamp_server.py).
#pragma once

#include <arpa/inet.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "dialogs.h"
#include "kesh_fixture.h"
#include "path.h"
#include "stdctls.h"
#include "text.h"
#include "uForm2.h"
#include "uFrmLoginForm.h"
#include "window.h"

namespace {

using namespace keshtest;
namespace fs = std::filesystem;

// One application folder for the whole program (its path is read once).
const fs::path& AppDir() {
  static const fs::path dir = [] {
    fs::path d = fs::temp_directory_path() / ("pelu_table_" + std::to_string(::getpid()));
    fs::create_directories(d / "pelu" / "skin");
    ::setenv("DUNSO_APPDIR", d.c_str(), 1);
    plat::ClearPathCache();
    return d;
  }();
  return dir;
}

inline void WriteFile(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

inline std::string ReadFile(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// A 32-bit BMP (bottom-up) of frames side by side, each one colour.
inline void WriteStrip(const std::string& name, const std::vector<std::uint32_t>& colours, int fw, int fh) {
  std::string d;
  const auto u16 = [&](unsigned v) { d += char(v & 0xFF), d += char((v >> 8) & 0xFF); };
  const auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  const int w = fw * static_cast<int>(colours.size());
  const std::uint32_t size = 54 + 4u * w * fh;
  d += "BM";
  u32(size), u32(0), u32(54);
  u32(40), u32(w), u32(fh), u16(1), u16(32), u32(0), u32(size - 54), u32(2835), u32(2835), u32(0), u32(0);
  for (int y = fh - 1; y >= 0; --y)
    for (int x = 0; x < w; ++x) u32(colours[static_cast<std::size_t>(x / fw)]);
  WriteFile(AppDir() / "pelu" / "skin" / name, d);
}

// Chip k's frame f: a colour of its own.
inline std::uint32_t ChipColour(int k, int f) { return 0xFF000011u | (std::uint32_t(k) << 16) | (std::uint32_t(f) << 8); }

const char* kBetPictures[8] = {"B_BetMaxBsj.bmp", "B_BetMaxBm.bmp", "B_BetMaxAd.bmp", "B_BetMaxDz.bmp",
                               "B_BetMinBsj.bmp", "B_BetMinBm.bmp", "B_BetMinAd.bmp", "B_BetMinDz.bmp"};
const char* kChipPictures[5] = {"B_OnebetMoneyQian.bmp", "B_OnebetMoneyWan.bmp", "B_OnebetMoneyShiwan.bmp",
                                "B_OnebetMoneyBaiwan.bmp", "B_OnebetMoneyQianwan.bmp"};

// Four-frame strips for every button the table's betting uses.
inline void WriteSkin(int bet_width = 130) {
  const std::vector<std::uint32_t> four = {0xFF202020u, 0xFF404040u, 0xFF606060u, 0xFF808080u};
  for (const char* p : kBetPictures) WriteStrip(p, four, bet_width, 70);
  for (int k = 1; k <= 5; ++k)
    WriteStrip(kChipPictures[k - 1], {ChipColour(k, 0), ChipColour(k, 1), ChipColour(k, 2), ChipColour(k, 3)}, 50, 50);
  for (const char* p : {"ChipInc.bmp", "xuya.bmp", "ok.bmp"}) WriteStrip(p, four, 20, 20);
}

inline std::string IpNumber(const char* ip) { return std::to_string(inet_addr(ip)); }

inline std::string Utf8Of(const AnsiString& s) { return plat::AnsiToUtf8(s); }

inline double Sum(const std::vector<double>& v) {
  double t = 0;
  for (double x : v) t += x;
  return t;
}

class PeluTable : public KeshFixture {
 protected:
  void SetUp() override {
    KeshFixture::SetUp();
    ASSERT_EQ(plat::ActiveUiBackend(), plat::UiBackend::Headless);
    for (const char* f : {"pelu_lastbet.ini", "peluOnebet.ini", "peluShows.ini", "pelu/Global.ini"}) {
      std::error_code ec;
      fs::remove_all(AppDir() / f, ec);
    }
    WriteSkin();
    plat::HeadlessDialogBackend().Reset();
    plat::headless::SetScreen({0, 0, 1280, 1024}, {0, 0, 1280, 994});
    secrets = {"secret"};
  }
  void TearDown() override {
    form.reset();
    KeshFixture::TearDown();
  }

  // The table started by the launcher's command line for user at server.
  void Start(const char* server, Cardinal user = 10001, const std::string& pw = "secret") {
    TForm2::TOptions o;
    o.Params = {IpNumber(server) + "|0|" + std::to_string(user) + "|" + pw};
    o.Sound = plat::SoundOutput::Device::None;
    o.Terminate = [this] { ++terminated; };
    form = std::make_unique<TForm2>(std::move(o));
  }
  // Started and logged in at a peer of its own.
  void StartLoggedIn(const char* server, Cardinal user = 10001, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> args = {"--bind", server, "--user", std::to_string(user), "--password", "secret",
                                     "--coins", "5000"};
    args.insert(args.end(), extra.begin(), extra.end());
    peer = std::make_unique<TNetPeer>("lamp_server.py", args);
    Start(server, user);
    ASSERT_TRUE(PumpUntil([&] { return form->LoggedIn(); }));
  }
  // The table without a command line; Dialog runs while its login dialog is up.
  void StartWithDialog(std::function<void(TFrmLoginForm&)> Dialog) {
    plat::GuiLoop().Post([this, Dialog] {
      TFrmLoginForm* d = Form2() ? Form2()->LoginForm() : nullptr;
      ASSERT_NE(d, nullptr);
      Dialog(*d);
    });
    TForm2::TOptions o;
    o.Sound = plat::SoundOutput::Device::None;
    o.Terminate = [this] { ++terminated; };
    form = std::make_unique<TForm2>(std::move(o));
  }
  void PushTo(unsigned cmd, const std::string& fields) { Push(*peer, cmd, fields); }
  // Runs the clock's next second alone: timer1 restarts a full period.
  void RestartClock() {
    form->timer1->SetEnabled(false);
    form->timer1->SetEnabled(true);
  }
  int ShownClock() const { return form->ClockTens->Value() * 10 + form->ClockUnits->Value(); }
  std::vector<double> Own() const {
    std::vector<double> v;
    for (auto* n : form->OwnNums) v.push_back(n->Value());
    return v;
  }
  std::vector<double> All() const {
    std::vector<double> v;
    for (auto* n : form->AllNums) v.push_back(n->Value());
    return v;
  }
  std::vector<TD2_Image*> Chips() const {
    std::vector<TD2_Image*> out;
    for (int i = 0; i < form->D2().LayerCount(); ++i)
      if (form->D2().Layer(i)->Name.rfind("_name", 0) == 0) out.push_back(static_cast<TD2_Image*>(form->D2().Layer(i)));
    return out;
  }
  std::string Balance() const { return form->L_Balance->Caption; }
  std::string Warning() const { return Utf8Of(form->L_Warning->Caption); }

  std::unique_ptr<TNetPeer> peer;
  std::unique_ptr<TForm2> form;
  int terminated = 0;
};

}  // namespace
