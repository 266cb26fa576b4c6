/*
 * Turns a game link into a running program and installs games that arrive as zip archives.
 * CodeOfLink reads the game's code from the link, ExecutableOf maps it to a Windows-style program
 * name, and FindGame looks for the matching executable below the program folder, whose path
 * StartGame can run with one of the two command lines. TGameDownloadState carries a download's
 * progress from the downloader's callbacks into flags for a reader to poll. InstallArchive accepts
 * a zip by digest or by the user's consent, checks its entries, then unpacks it; failures come
 * back as result values and log lines.
 */
#include "uGameLauncher.h"

#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "dialogs.h"
#include "log.h"
#include "path.h"
#include "proc.h"
#include "sha256.h"
#include "text.h"
#include "uCommon.h"
#include "uConfig.h"
#include "uQuillet_Intf.h"
#include "xml.h"
#include "ziparchive.h"

namespace gamelaunch {
namespace {

struct TGameEntry {
  Integer Code;
  const char16_t* Exe;
};

// Searched linearly by ExecutableOf, so the order is free, but codes must be unique because the
// first match wins. A name may hold a sub-folder with a backslash; FileOfExecutable converts it.
constexpr TGameEntry kGames[] = {
    {4001, u"mib.exe"},    {4002, u"kesh.exe"},    {4003, u"plim.exe"},   {4004, u"Tarnel_Client.exe"},
    {4005, u"drav.exe"},   {4006, u"sumbo.exe"},   {4007, u"qol.exe"},    {4008, u"Pelu.exe"},
    {4009, u"vokta.exe"},  {4010, u"Pemo.exe"},    {4011, u"Tuvi.exe"},   {4012, u"Rallomo.exe"},
    {4013, u"HV55.exe"},   {4014, u"Rolfe.exe"},   {4015, u"Hornfray.exe"}, {kHallGameCode, u"Brumsey\\Game.exe"},
};

// The key of the archives the user accepted, in the account settings.
Utf8String AcceptedPath(Integer Code) { return "\\GameArchives\\Game_" + std::to_string(Code); }

// Writes the high half of each byte first, so 0xA5 becomes "a5" and a digest becomes 64 lower-case
// characters. InstallArchive relies on that case when it compares digests.
Utf8String Hex(const std::array<std::uint8_t, 32>& d) {
  static const char kDigits[] = "0123456789abcdef";
  Utf8String s;
  for (std::uint8_t b : d) {
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}

// The entry's name as UTF-8 (a name that is not UTF-8 is in the code page).
Utf8String EntryName(const plat::ZipEntryInfo& e) { return e.utf8 ? e.raw_name : plat::AnsiToUtf8(e.raw_name); }

}  // namespace

// Takes the text between "&type=" and the next "&Params": "&type=4008&Params" gives 4008. A
// missing marker, an empty number or a stray character gives 0, so 0 means no usable code.
Integer CodeOfLink(std::u16string_view Link) {
  const std::size_t at = Link.find(u"&type=");
  if (at == std::u16string_view::npos) return 0;
  const std::size_t from = at + 6;
  const std::size_t end = Link.find(u"&Params", from);
  if (end == std::u16string_view::npos) return 0;
  // Decimal digits with an optional sign, within 32 bits.
  const std::u16string_view t = Link.substr(from, end - from);
  std::size_t i = 0;
  const bool neg = i < t.size() && t[i] == u'-';
  if (i < t.size() && (t[i] == u'-' || t[i] == u'+')) ++i;
  // Ten digits are enough for any 32-bit value and keep the sum far inside 64 bits, so the loop
  // cannot overflow. The range test after it turns a value such as 4294967296 into 0.
  if (i == t.size() || t.size() - i > 10) return 0;
  std::int64_t v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < u'0' || t[i] > u'9') return 0;
    v = v * 10 + (t[i] - u'0');
  }
  if (neg) v = -v;
  return v < INT32_MIN || v > INT32_MAX ? 0 : static_cast<Integer>(v);
}

UnicodeString ExecutableOf(Integer Code) {
  for (const TGameEntry& g : kGames)
    if (g.Code == Code) return g.Exe;
  return {};
}

// "Brumsey\Game.exe" becomes "Brumsey/Game". The ending is matched in any letter case, and a name
// that is nothing but ".exe" stays whole, since cutting it would leave an empty name.
Utf8String FileOfExecutable(std::u16string_view Exe) {
  Utf8String f = plat::ToUtf8(UnicodeString(Exe));
  for (char& ch : f)
    if (ch == '\\') ch = '/';
  if (f.size() > 4) {
    Utf8String tail = f.substr(f.size() - 4);
    for (char& ch : tail) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (tail == ".exe") f.resize(f.size() - 4);
  }
  return f;
}

// AppPath and the relative name are joined as they are, so AppPath must end with a separator. A
// folder that cannot be opened yields no entries and therefore no result.
std::optional<Utf8String> FindGame(const std::string& AppPath, std::u16string_view Exe) {
  const Utf8String rel = FileOfExecutable(Exe);
  if (rel.empty()) return std::nullopt;
  // Several entries may match without regard to case (the folder "pelu"
  // beside the program "Pelu"): the regular executable file among them.
  const std::filesystem::path resolved(plat::ResolvePath(AppPath + rel));
  const std::string want = resolved.filename().string();
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(resolved.parent_path(), ec)) {
    const std::string name = e.path().filename().string();
    if (!plat::EqualsNoCaseAscii(name, want)) continue;
    struct stat st {};
    const std::string path = e.path().string();
    // lstat does not follow links, so a symbolic link with the right name is passed over.
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && plat::IsExecutableFile(path)) return path;
  }
  return std::nullopt;
}

// Four fields joined by "|": the line's address as a number, 0, the user's number and the
// password. HallGameCommandLine keeps this layout but puts 0 first and the password's MD5 last.
Utf8String OrdinaryCommandLine(const TCommon& C) {
  return std::to_string(C.CurLine.IP) + "|0|" + std::to_string(static_cast<Integer>(C.UserID)) + "|" +
         plat::ToUtf8(C.UserPass);
}

Utf8String HallGameCommandLine(const TCommon& C) {
  return "0|0|" + std::to_string(static_cast<Integer>(C.UserID)) + "|" + plat::ToUtf8(v4Func.Md5(C.UserPass));
}

bool StartGame(const Utf8String& Path, const Utf8String& CommandLine, const Utf8String& WorkDir) {
  plat::SpawnOptions o;
  o.work_dir = WorkDir;
  // The joined fields travel as one single argument, not one per field.
  const plat::SpawnResult r = plat::Spawn(Path, {CommandLine}, o);
  // The command line holds the password: only the file goes to the log.
  if (!r) {
    plat::LogLine("games: cannot start " + Path + " (errno " + std::to_string(r.error) + ")");
    return false;
  }
  plat::LogLine("games: started " + Path);
  return true;
}

// ---- Download state ------------------------------------------------------------------

void TGameDownloadState::Bind() {
  // The callbacks get this object as a plain pointer, so it must stay at its address until Release
  // has detached them.
  if (!Downloader) return;
  Downloader->SetOnProgress(TOnHttpProgress{[](void* Self, void*, Integer Total, Integer Received) {
                                              auto* s = static_cast<TGameDownloadState*>(Self);
                                              s->Total.store(Total);
                                              s->Received.store(Received);
                                            },
                                            this});
  Downloader->SetOnDone(TOnHttpDone{[](void* Self, void*, const char*, Integer) {
                                      static_cast<TGameDownloadState*>(Self)->Done.store(true);
                                    },
                                    this});
  Downloader->SetOnError(TOnHttpError{[](void* Self, void*, Integer) {
                                        static_cast<TGameDownloadState*>(Self)->Failed.store(true);
                                      },
                                      this});
}

void TGameDownloadState::Release() {
  if (!Downloader) return;
  // The download is stopped before its handlers are emptied. Clearing the pointer last makes a
  // second Release do nothing; the flags keep their last values.
  Downloader->Stop();
  Downloader->SetOnProgress({});
  Downloader->SetOnDone({});
  Downloader->SetOnError({});
  Downloader = nullptr;
}

// ---- Installation ------------------------------------------------------------------

Utf8String FileSha256(const std::string& Path) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(std::fopen(Path.c_str(), "rb"), &std::fclose);
  if (!f) return {};
  plat::Sha256Stream s;
  std::vector<char> buf(1 << 16);
  for (;;) {
    const std::size_t n = std::fread(buf.data(), 1, buf.size(), f.get());
    if (n > 0) s.Update(std::string_view(buf.data(), n));
    if (n < buf.size()) break;
  }
  // A short read ends the loop at the end of the file and on an error alike; only this test keeps
  // a partial digest from being returned.
  if (std::ferror(f.get())) return {};
  return Hex(s.Final());
}

TInstallResult InstallArchive(TCommon& C, Integer Code, const std::string& Zip, const std::string& AppPath,
                              const Utf8String& Expected, const Utf8String& Host) {
  const Utf8String digest = FileSha256(Zip);
  if (digest.empty()) {
    plat::LogLine("games: the archive of game " + std::to_string(Code) + " cannot be read");
    return TInstallResult::Failed;
  }
  Utf8String expected = Expected;
  for (char& ch : expected) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  bool remember = false;
  // With an expected digest the user is never asked: it matches or the install ends. Without one,
  // consent is needed unless this very digest was accepted before for this game, so a changed
  // archive asks again.
  if (!expected.empty()) {
    if (expected != digest) {
      plat::LogLine("games: the archive of game " + std::to_string(Code) + " does not match its digest");
      return TInstallResult::DigestMismatch;
    }
  } else {
    const plat::XmlDocument* cfg = C.ConfigMng ? &C.ConfigMng->CfgXml() : nullptr;
    const bool accepted = cfg && cfg->FindPath(AcceptedPath(Code)).Attr("Sha256") == digest;
    if (!accepted) {
      const UnicodeString text = u"游戏 " + ExecutableOf(Code) + u" 的安装包来自 " + plat::FromUtf8(Host) +
                                 u"，未经校验。是否安装并运行？";
      if (!plat::Dialogs().AskYesNo({u"安装游戏", text})) return TInstallResult::Declined;
      remember = true;
    }
  }

  plat::ZipArchive zip;
  std::string error;
  if (zip.Open(Zip, &error) != plat::ZipStatus::Ok) {
    plat::LogLine("games: the archive of game " + std::to_string(Code) + " cannot be opened: " + error);
    return TInstallResult::Failed;
  }
  // Every entry is checked before the first is written: a refused archive
  // leaves the folder as it was.
  std::vector<std::vector<std::string>> paths;
  for (const plat::ZipEntryInfo& e : zip.Entries()) {
    const auto rel = plat::SafeEntryPath(EntryName(e));
    if (!rel || e.is_symlink || e.is_special) {
      plat::LogLine("games: the archive of game " + std::to_string(Code) + " holds a refused entry");
      return TInstallResult::Refused;
    }
    // An entry that cannot be read would stop the extraction half-way.
    if (e.encrypted) {
      plat::LogLine("games: the archive of game " + std::to_string(Code) + " holds an encrypted entry");
      return TInstallResult::Failed;
    }
    // Each entry either ends the install or adds one path, so paths[i] belongs to entry i in the
    // loop below.
    paths.push_back(*rel);
  }
  for (std::size_t i = 0; i < paths.size(); ++i) {
    const plat::ZipStatus s = zip.ExtractUnder(i, AppPath, paths[i]);
    // Stopping here does not remove what earlier entries have already written.
    if (s != plat::ZipStatus::Ok) {
      plat::LogLine("games: extracting game " + std::to_string(Code) + " failed: " + plat::ZipStatusText(s));
      return s == plat::ZipStatus::UnsafePath ? TInstallResult::Refused : TInstallResult::Failed;
    }
  }
  plat::ClearPathCache();
  // Consent is stored only after every entry is unpacked, so a failed install asks again next
  // time. Without a configuration object the install still succeeds, but the answer is not kept.
  if (remember && C.ConfigMng) {
    C.ConfigMng->CfgXml().MakePath(AcceptedPath(Code)).SetAttr("Sha256", digest);
    C.ConfigMng->SaveFiles();
  }
  return TInstallResult::Installed;
}

}  // namespace gamelaunch
