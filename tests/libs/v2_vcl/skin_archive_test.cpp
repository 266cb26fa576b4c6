// The build step that packs the layouts (cmake/skinzip.py): every layout
// under its path and its bare name, names in order, the same bytes whatever
// the files' times and the umask, and two layouts of one bare name refused;
// and the archive the build made for the application folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "gfx.h"
#include "py_fixture.h"
#include "ziparchive.h"

namespace {

namespace fs = std::filesystem;

// Runs the packing script as a separate process and judges it by its exit status and by the
// archive it leaves. Pack joins the entry=source pairs into one quoted shell command, Names reads
// the entry names back in archive order, and the first two tests write their layouts into a
// temporary folder of their own. The last test packs nothing: it opens the archive in the built
// application folder.
int Pack(const fs::path& out, const std::vector<std::pair<std::string, fs::path>>& layouts) {
  std::string cmd = fixture::Python() + " " + fixture::Quote(std::string(DUNSO_SOURCE_DIR) + "/cmake/skinzip.py") +
                    " " + fixture::Quote(out.string());
  for (const auto& [entry, source] : layouts) cmd += " " + fixture::Quote(entry + "=" + source.string());
  return std::system((cmd + " 2>/dev/null").c_str());
}

// An archive that does not open gives an empty list, which fails the comparison with the expected
// names.
std::vector<std::string> Names(const fs::path& zip) {
  plat::ZipArchive a;
  std::vector<std::string> out;
  if (a.Open(zip.string()) != plat::ZipStatus::Ok) return out;
  for (const auto& e : a.Entries()) out.push_back(e.raw_name);
  return out;
}

TEST(SkinArchive, EveryLayoutTwiceInOrderAndTheSameBytesEveryTime) {
  fixture::TempDir dir;
  const fs::path d = dir.path();
  fixture::WriteFile(d / "src/skin/ui/room/video.xml", "<L Mode=\"2\"/>");
  fixture::WriteFile(d / "src/skin/ui/hall/Zoom.xml", "<L Mode=\"1\"/>");
  fixture::WriteFile(d / "src/skin/ui/a.xml", "<L Mode=\"0\"/>");
  const std::vector<std::pair<std::string, fs::path>> layouts = {
      {"skin/ui/room/video.xml", d / "src/skin/ui/room/video.xml"},
      {"skin\\ui\\hall\\Zoom.xml", d / "src/skin/ui/hall/Zoom.xml"},
      {"skin/ui/a.xml", d / "src/skin/ui/a.xml"},
  };
  ASSERT_EQ(Pack(d / "one.zip", layouts), 0);
  // The order is by byte value, whatever the order given: Z (0x5A) comes before a (0x61). The
  // entry passed with backslashes is listed with slashes.
  EXPECT_EQ(Names(d / "one.zip"), (std::vector<std::string>{"Zoom.xml", "a.xml", "skin/ui/a.xml",
                                                            "skin/ui/hall/Zoom.xml", "skin/ui/room/video.xml",
                                                            "video.xml"}));
  // another time of day, other file times, a stricter umask
  fs::last_write_time(d / "src/skin/ui/a.xml", fs::file_time_type::clock::now() - std::chrono::hours(900));
  // The child process inherits the umask, so it is changed just for this call and put back before
  // the assertion, which leaves the function when it fails.
  const mode_t old = ::umask(077);
  const int again = Pack(d / "two.zip", layouts);
  ::umask(old);
  ASSERT_EQ(again, 0);
  EXPECT_EQ(fixture::ReadFile(d / "one.zip"), fixture::ReadFile(d / "two.zip"));
}

TEST(SkinArchive, TwoLayoutsOfOneBareNameAreRefused) {
  fixture::TempDir dir;
  const fs::path d = dir.path();
  fixture::WriteFile(d / "a/panel.xml", "<L Mode=\"2\"/>");
  fixture::WriteFile(d / "b/PANEL.XML", "<L Mode=\"2\"/>");
  // panel.xml and PANEL.XML differ only in case, which counts as the same bare name.
  EXPECT_NE(Pack(d / "out.zip", {{"skin/ui/a/panel.xml", d / "a/panel.xml"}, {"skin/ui/b/PANEL.XML", d / "b/PANEL.XML"}}),
            0);
  EXPECT_FALSE(fs::exists(d / "out.zip"));
  EXPECT_NE(Pack(d / "out.zip", {{"skin/../x.xml", d / "a/panel.xml"}}), 0) << "a name that leaves the folder";
}

TEST(SkinArchive, TheApplicationFolderHoldsTheSampleUnderBothNames) {
  const fs::path zip = fs::path(DUNSO_BINARY_DIR) / "app/skin/ui/ui.zip";
  ASSERT_TRUE(fs::exists(zip)) << "the application folder is not built";
  plat::ZipArchive a;
  ASSERT_EQ(a.Open(zip.string()), plat::ZipStatus::Ok);
  // Different starting values keep the final comparison from passing when neither entry is found.
  std::uint32_t crc[2] = {1, 2};
  int found = 0;
  for (const auto& e : a.Entries()) {
    if (e.raw_name == "skin/ui/sample/sample.xml") crc[0] = e.crc, ++found;
    if (e.raw_name == "sample.xml") crc[1] = e.crc, ++found;
  }
  EXPECT_EQ(found, 2);
  EXPECT_EQ(crc[0], crc[1]);
}

}  // namespace
