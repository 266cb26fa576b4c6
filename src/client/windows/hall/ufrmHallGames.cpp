// The hall's games launcher: a game link starts the game's executable from
// the program folder, or downloads the game's archive, installs it (checked
// against the digest the settings give, or accepted once by the user) and
// tries once more. The download panel shows while it runs and the hall
// takes no input; the watch ticks once a second.
#include <filesystem>

#include "dialogs.h"
#include "log.h"
#include "path.h"
#include "text.h"
#include "uBrindle_Intf.h"
#include "uGameLauncher.h"
#include "uQuillet_Intf.h"
#include "ufrmHall.h"
#include "ufrmWaitForm.h"
#include "vg_objects.h"
#include "webview.h"
#include "xml.h"

namespace {

// The host of an http address, for the question about an unchecked archive.
Utf8String HostOfUrl(const Utf8String& Url) {
  std::size_t from = Url.find("://");
  from = from == Utf8String::npos ? 0 : from + 3;
  std::size_t end = Url.find_first_of(":/?#", from);
  return Url.substr(from, end == Utf8String::npos ? Utf8String::npos : end - from);
}

}  // namespace

void TfrmHall::CreateGameLauncher() {
  pnl_GameDownload = std::make_unique<TfrmWaitForm>(this);
  pnl_GameDownload->GetWindow().SetTitle(u"安装游戏");
  pnl_GameDownload->SetHint(u"准备安装，请稍侯。。。");
  // The panel only shows the progress: closing it would leave the hall
  // without input until the download ends.
  pnl_GameDownload->Skin().B_Close->SetVisible(false);
  pnl_GameDownload->Skin().B_Cancel->SetVisible(false);
  timer_Game_Download = std::make_unique<TsTimer>();
  timer_Game_Download->SetEnabled(false);
  timer_Game_Download->SetInterval(1000);
  timer_Game_Download->SetOnTimer([this](TsTimer*) { timer_Game_DownloadTimer(); });
}

void TfrmHall::RunGame(const UnicodeString& Link) {
  // A page's script can navigate again and again: only the latest links
  // are kept.
  constexpr std::size_t kGameLinksKept = 64;
  if (FGameLinks.size() >= kGameLinksKept) FGameLinks.erase(FGameLinks.begin());
  FGameLinks.push_back(Link);
  plat::LogLine("hall: game link " + plat::UrlForLog(plat::ToUtf8(Link)));
  const bool rerun = !FGameInstalledLink.empty() && FGameInstalledLink == Link;
  FGameInstalledLink.clear();

  const Integer code = gamelaunch::CodeOfLink(Link);
  const UnicodeString exe = gamelaunch::ExecutableOf(code);
  if (exe.empty()) return;
  const std::string app = FSession.AppPath;
  if (const auto path = gamelaunch::FindGame(app, exe)) {
    if (code == gamelaunch::kHallGameCode) {
      gamelaunch::StartGame(*path, gamelaunch::HallGameCommandLine(FSession),
                            std::filesystem::path(*path).parent_path().string() + "/");
    } else {
      gamelaunch::StartGame(*path, gamelaunch::OrdinaryCommandLine(FSession), app);
    }
    return;
  }
  // One installation per click: an archive without the game downloads
  // nothing more.
  if (rerun) {
    plat::LogLine("hall: game " + std::to_string(code) + " is not in its archive");
    v4Func.ShowMessageBox(u"下载失败");
    return;
  }

  timer_Game_Download->Tag = 0;
  FGameLastReceived = 0;
  FGameStallTicks = 0;
  timer_Game_Download->SetEnabled(true);

  FGameDownloadSha256.clear();
  Utf8String url;
  {
    plat::XmlDocument doc;
    const plat::XmlResult r = doc.LoadFromFile(plat::ResolvePath(app + "config/GameSetup.xml"));
    if (r) {
      const plat::XmlNode g = doc.Root().Child("Game_" + std::to_string(code));
      url = g.Attr("Setupurl");
      FGameDownloadSha256 = g.Attr("Sha256");
    } else {
      plat::LogLine("hall: config\\GameSetup.xml unreadable: " + r.message);
    }
  }

  if (FGameDownload) FGameDownload->Release();
  FGameDownload = std::make_unique<gamelaunch::TGameDownloadState>();
  FGameDownloadCode = code;
  FGameDownloadHost = HostOfUrl(url);
  if (auto factory = v2Function2().HttpDownloadFactory()) factory(FGameDownload->Downloader.put());
  if (FGameDownload->Downloader && !url.empty()) {
    FGameDownload->Bind();
    std::error_code ec;
    std::filesystem::create_directories(plat::ResolvePath(app + "temp"), ec);
    const Utf8String zip = plat::ResolvePath(app + "temp/1.zip");
    FGameDownload->Downloader->Download(url.c_str(), plat::Utf8ToAnsi(zip).c_str(), 0);
  } else {
    plat::LogLine("hall: no download for game " + std::to_string(code));
  }

  pnl_GameDownload->SetHint(u"准备安装，请稍侯。。。");
  pnl_GameDownload->ShowOver(*this);
  SetEnabled(false);
  FGameDownloadLink = Link;
}

void TfrmHall::EndGameDownload(bool Failed) {
  timer_Game_Download->SetEnabled(false);
  if (FGameDownload) {
    FGameDownload->Release();
    FGameDownload.reset();
  }
  pnl_GameDownload->SetVisible(false);
  SetEnabled(true);
  if (Failed) v4Func.ShowMessageBox(u"下载失败");
}

void TfrmHall::timer_Game_DownloadTimer() {
  TsTimer& t = *timer_Game_Download;
  ++t.Tag;
  gamelaunch::TGameDownloadState* s = FGameDownload.get();
  const Integer received = s ? s->Received.load() : 0;
  const Integer total = s ? s->Total.load() : 0;
  const bool done = s && s->Done.load();
  // The downloader gave up (an error answer, a short body): at once.
  if (s && s->Failed.load() && !done) {
    plat::LogLine("hall: the download of game " + std::to_string(FGameDownloadCode) + " failed");
    EndGameDownload(true);
    return;
  }
  if (t.Tag > kGameSilentTicks && received == 0 && !done) {
    EndGameDownload(true);
    return;
  }
  if (received != FGameLastReceived) {
    FGameLastReceived = received;
    FGameStallTicks = 0;
  } else if (received > 0 && !done && ++FGameStallTicks >= kGameStallTicks) {
    plat::LogLine("hall: the download of game " + std::to_string(FGameDownloadCode) + " stalled");
    EndGameDownload(true);
    return;
  }
  pnl_GameDownload->SetHint(u"正在下载:" + plat::FromUtf8(std::to_string(received / 1024)) + u"kb/" +
                            plat::FromUtf8(std::to_string(total / 1024)) + u"kb");
  if (!done) return;

  t.SetEnabled(false);
  pnl_GameDownload->SetHint(u"正在安装...");
  if (FGameDownload) {
    FGameDownload->Release();
    FGameDownload.reset();
  }
  const std::string app = FSession.AppPath;
  const gamelaunch::TInstallResult r = gamelaunch::InstallArchive(
      FSession, FGameDownloadCode, plat::ResolvePath(app + "temp/1.zip"), app, FGameDownloadSha256, FGameDownloadHost);
  pnl_GameDownload->SetVisible(false);
  SetEnabled(true);
  switch (r) {
    case gamelaunch::TInstallResult::Installed:
      FGameInstalledLink = FGameDownloadLink;
      RunGame(FGameDownloadLink);
      break;
    case gamelaunch::TInstallResult::Declined:
      break;
    default:
      v4Func.ShowMessageBox(u"下载失败");
      break;
  }
}
