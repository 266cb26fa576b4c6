// The picture cache over the program folder of tests/fixtures/picmng_tree.py
// (every family, seals, faces, one corrupt GIF, files missing on purpose).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "log.h"
#include "py_fixture.h"
#include "uPicMng.h"

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kWhite = 0xFFFFFFFFu, kBlue = 0xFF0000FFu, kRed = 0xFFFF0000u, kLime = 0xFF00FF00u;

std::string Tree() { return std::string(PICMNG_TREE) + "/"; }

// Collects the log lines while it lives.
struct LogLines {
  std::vector<std::string> lines;
  LogLines() {
    plat::SetLogSink([](void* d, std::string_view t) { static_cast<LogLines*>(d)->lines.emplace_back(t); }, this);
  }
  ~LogLines() { plat::SetLogSink(nullptr, nullptr); }
};

}  // namespace

// What is loaded at start-up: each family by number, files missing or
// corrupt left out, the corrupt one logged.
TEST(PicMng, LoadsEveryFamilyAndLogsTheCorruptGif) {
  LogLines log;
  TPicMng pm(Tree());
  EXPECT_EQ(pm.UGifs->GetCount(), 99);   // 7 missing, 13 corrupt
  EXPECT_EQ(pm.U3Gifs->GetCount(), 101);
  EXPECT_EQ(pm.SGifs->GetCount(), 100);  // 100 missing
  EXPECT_EQ(pm.MemberGifs->GetCount(), 5);
  ASSERT_EQ(log.lines.size(), 1u);
  EXPECT_NE(log.lines[0].find("u_13.gif"), std::string::npos) << log.lines[0];

  struct Case {
    const char* what;
    Boolean (TPicMng::*get)(Integer, Integer, plat::TBitmap32*&);
    Integer id;
    bool found;
    int width, height;
  } cases[] = {
      {"u 0", &TPicMng::GetUGif, 0, true, 16, 16},
      {"u 100", &TPicMng::GetUGif, 100, true, 16, 16},
      {"u 7 missing", &TPicMng::GetUGif, 7, false, 0, 0},
      {"u 13 corrupt", &TPicMng::GetUGif, 13, false, 0, 0},
      {"u 101 beyond", &TPicMng::GetUGif, 101, false, 0, 0},
      {"u -1", &TPicMng::GetUGif, -1, false, 0, 0},
      {"user type by its other name", &TPicMng::Get_usertype_gif_bmp, 42, true, 16, 16},
      {"u3 100", &TPicMng::GetU3Gif, 100, true, 18, 12},
      {"s 99", &TPicMng::GetSGif, 99, true, 20, 10},
      {"s 100 missing", &TPicMng::GetSGif, 100, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    plat::TBitmap32* bmp = nullptr;
    EXPECT_EQ((pm.*c.get)(c.id, 0, bmp), c.found);
    if (!c.found) continue;
    ASSERT_NE(bmp, nullptr);
    EXPECT_EQ(bmp->Width, c.width);
    EXPECT_EQ(bmp->Height, c.height);
  }
}

// Frames are white, then frame 0, then the frame at its own place: a
// corner-only frame shows complete over the first, transparent pixels stay
// white, and what an earlier frame drew is not carried into a later one.
TEST(PicMng, FramesAreComposedOverWhiteAndTheFirstFrame) {
  TPicMng pm(Tree());
  plat::TBitmap32 *f0 = nullptr, *f1 = nullptr, *f2 = nullptr;
  ASSERT_TRUE(pm.GetUGif(0, 0, f0));
  ASSERT_TRUE(pm.GetUGif(0, 1, f1));
  ASSERT_TRUE(pm.GetUGif(0, 2, f2));
  struct Probe {
    plat::TBitmap32* frame;
    int x, y;
    std::uint32_t want;
  } probes[] = {
      {f0, 0, 0, kWhite}, {f0, 1, 15, kWhite}, {f0, 2, 0, kBlue},   {f0, 15, 15, kBlue},
      {f1, 0, 0, kWhite}, {f1, 5, 5, kBlue},   {f1, 12, 12, kRed},  {f1, 15, 15, kRed},  {f1, 11, 12, kBlue},
      {f2, 0, 0, kLime},  {f2, 3, 3, kLime},   {f2, 4, 4, kBlue},   {f2, 15, 15, kBlue},  // no red from frame 1
  };
  for (const Probe& p : probes) {
    SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
    EXPECT_EQ(p.frame->Row(p.y)[p.x], p.want);
  }
  // Frame numbers out of range give frame 0; the user list asks for its
  // counter mod 6.
  for (Integer n : {-1, 3, 5, 1000}) {
    plat::TBitmap32* f = nullptr;
    ASSERT_TRUE(pm.GetUGif(0, n, f));
    EXPECT_EQ(f, f0) << n;
  }
  // One-pixel frames of the special icons.
  plat::TBitmap32* s3 = nullptr;
  ASSERT_TRUE(pm.GetSGif(1, 3, s3));
  EXPECT_EQ(s3->Row(0)[2], kBlue);
  EXPECT_EQ(s3->Row(0)[0], 0xFF00FFFFu);  // cyan: the red dot was frame 1's only
}

TEST(PicMng, OperatorIconsSealsMicrophonesAndGroups) {
  TPicMng pm(Tree());
  // Every operator key is there, empty when the file is missing.
  EXPECT_EQ(pm.OpIcons->GetCount(), 21);
  for (Integer i : {0, 15, 16, 20}) {
    void* p = nullptr;
    ASSERT_TRUE(pm.OpIcons->GetValue(static_cast<Cardinal>(i), p)) << i;
    const TPicRec* rec = static_cast<TPicRec*>(p);
    EXPECT_EQ(rec->Num, i);
    EXPECT_EQ(rec->Bitmap->Empty(), i >= 16) << i;
    EXPECT_EQ(rec->Bitmap->GetDrawMode(), plat::DrawMode::Blend);
  }
  // Seals 1..170 answer (the overlay, maybe empty), others do not.
  plat::TBitmap32* seal = nullptr;
  ASSERT_TRUE(pm.GetSeal(1, seal));
  EXPECT_EQ(seal->Width, 10);
  EXPECT_EQ(seal->MasterAlpha(), 180);
  EXPECT_EQ(seal->Row(0)[0] >> 24, 128u);
  ASSERT_TRUE(pm.GetSeal(170, seal));
  EXPECT_TRUE(seal->Empty());
  for (Integer n : {0, 171, -3}) EXPECT_FALSE(pm.GetSeal(n, seal)) << n;
  EXPECT_EQ(pm.SealBmps[169]->Width, 10);
  EXPECT_EQ(pm.SealBmps[0]->Row(0)[0], 0xFF808080u);
  // The third microphone icon waits for the second, which is missing.
  EXPECT_EQ(pm.Mic1->Width, 6);
  EXPECT_TRUE(pm.Mic2->Empty());
  EXPECT_TRUE(pm.Mic3->Empty());
  // Group pictures found whatever the folder's letter case on disk.
  EXPECT_EQ(pm.Group0->Width, 5);
  EXPECT_EQ(pm.Group1->Width, 6);
  EXPECT_EQ(pm.Spare->GetCount(), 0);
}

// Faces load on first request, whatever the extension's letter case; a
// missing face is looked for again, so a face that arrives later shows.
TEST(PicMng, FacesLoadOnRequestAndMissingOnesAreTriedAgain) {
  fixture::TempDir dir;
  fs::copy(PICMNG_TREE, dir.path(), fs::copy_options::recursive);
  TPicMng pm(dir.app());
  EXPECT_EQ(pm.Faces->GetCount(), 0);
  plat::TBitmap32* face = nullptr;
  ASSERT_TRUE(pm.GetFace(5, face));
  EXPECT_EQ(face->Width, 7);
  plat::TBitmap32* again = nullptr;
  ASSERT_TRUE(pm.GetFace(5, again));
  EXPECT_EQ(again, face);
  ASSERT_TRUE(pm.GetFace(6, face));  // stored as 6_2.png
  EXPECT_EQ(face->Width, 9);
  EXPECT_FALSE(pm.GetFace(8, face));
  EXPECT_FALSE(pm.GetFace(8, face));
  EXPECT_EQ(pm.Faces->GetCount(), 2);
  fs::copy_file(dir.path() / "face" / "6_2.png", dir.path() / "face" / "8_2.PNG");
  ASSERT_TRUE(pm.GetFace(8, face));
  EXPECT_EQ(face->Width, 9);
}

// An empty program folder: nothing loads, nothing fails.
TEST(PicMng, EmptyFolderGivesEmptyPicturesAndNoIcons) {
  fixture::TempDir dir;
  TPicMng pm(dir.app());
  plat::TBitmap32* bmp = nullptr;
  EXPECT_FALSE(pm.GetUGif(0, 0, bmp));
  EXPECT_FALSE(pm.GetFace(1, bmp));
  EXPECT_TRUE(pm.GetSeal(1, bmp));
  EXPECT_TRUE(bmp->Empty());
  EXPECT_EQ(pm.OpIcons->GetCount(), 21);
  EXPECT_TRUE(pm.Group0->Empty());
}

// Folders and files named in other letter cases than the program asks for
// load as the ones named as asked; a number with no file stays missing.
TEST(PicMng, PicturesAreFoundInAnyLetterCase) {
  fixture::TempDir dir;
  const fs::path icon = dir.path() / "ICON", seal = dir.path() / "seal";
  fs::create_directories(icon);
  fs::create_directories(seal);
  fs::copy_file(Tree() + "icon/u_5.gif", icon / "U_5.GIF");
  fs::copy_file(Tree() + "icon/u3_2.gif", icon / "u3_2.Gif");
  fs::copy_file(Tree() + "icon/op_3.png", icon / "Op_3.PNG");
  fs::copy_file(Tree() + "Seal/4.bmp", seal / "4.BMP");
  fs::copy_file(Tree() + "Seal/4_2.png", seal / "4_2.Png");
  TPicMng pm(dir.app());
  plat::TBitmap32* bmp = nullptr;
  ASSERT_TRUE(pm.GetUGif(5, 0, bmp));
  EXPECT_EQ(bmp->Width, 16);
  EXPECT_FALSE(pm.GetUGif(6, 0, bmp));
  ASSERT_TRUE(pm.GetU3Gif(2, 0, bmp));
  EXPECT_EQ(bmp->Width, 18);
  EXPECT_EQ(pm.UGifs->GetCount(), 1);
  EXPECT_EQ(pm.U3Gifs->GetCount(), 1);
  void* p = nullptr;
  ASSERT_TRUE(pm.OpIcons->GetValue(3, p));
  EXPECT_EQ(static_cast<TPicRec*>(p)->Bitmap->Width, 8);
  ASSERT_TRUE(pm.OpIcons->GetValue(2, p));
  EXPECT_TRUE(static_cast<TPicRec*>(p)->Bitmap->Empty());
  EXPECT_EQ(pm.SealBmps[3]->Width, 10);
  EXPECT_TRUE(pm.SealBmps[4]->Empty());
  ASSERT_TRUE(pm.GetSeal(4, bmp));
  EXPECT_EQ(bmp->Width, 10);
  ASSERT_TRUE(pm.GetSeal(5, bmp));
  EXPECT_TRUE(bmp->Empty());
}
