// Room users: adding and looking up 10,000 users in the user manager (the
// class library's memory hash of 129-byte records) against a
// std::unordered_map of the decoded records.
// Template fill: a typical public chat line from its decoded template kept
// by the template manager, against decoding the template for every line.
#include <benchmark/benchmark.h>

#include "v4RatioReporter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <unordered_map>
#include <vector>

#include "clock.h"
#include "text.h"
#include "uDataMng.h"
#include "uMessageMng2.h"
#include "uPollex3_Intf.h"
#include "uUserMng.h"
#include "uv4XmlFunc.h"
#include "xml.h"

namespace {

// Both sides of the user comparison add, look up and count this many records; the "10000" in the
// ratio's name in main is spelled out separately.
constexpr int kUsers = 10000;

// IDs step by 7919 from 100000, so they are distinct and spread out: i = 2 gives 115838 and the
// last, i = 9999, gives 79282081, within 32 bits. Zero is not among them.
std::vector<TRoomUserInfo> MakeUsers() {
  std::vector<TRoomUserInfo> v(kUsers);
  for (int i = 0; i < kUsers; ++i) {
    TRoomUserInfo& u = v[static_cast<std::size_t>(i)];
    u.UserID = 100000u + static_cast<Cardinal>(i) * 7919u;
    u.NickName.Set("用户名" + std::to_string(i));
    u.UserType = static_cast<Byte>(1 + i % 3);
    u.HeaderIndex = 1001;
    // Money equals the index, so a pass that finds every user sums to 49,995,000, which a double
    // holds exactly.
    u.Money = i;
  }
  return v;
}

struct Tables {
  TGiftInfoMng Gifts;
  TUserGroupMng Groups;
  TCarMng Cars;
  TVipMng Vips;
};

// Times one full cycle per iteration: empty the manager, add all records, then copy each one back
// out by ID. The records are built once, before the timed loop.
void BM_UserAddLookup_Ours(benchmark::State& st) {
  static const auto recs = MakeUsers();
  Tables t;
  TUserMng users(t.Groups, t.Gifts);
  TRoomUserInfo out;
  for (auto _ : st) {
    users.Clear();
    for (const auto& r : recs) users.Add(r);
    double sum = 0;
    for (const auto& r : recs)
      if (users.GetUser(r.UserID, out)) sum += out.Money;
    benchmark::DoNotOptimize(sum);
  }
  // One item is one user added and looked up, not one operation.
  st.SetItemsProcessed(st.iterations() * kUsers);
}

void BM_UserAddLookup_UnorderedMap(benchmark::State& st) {
  static const auto recs = MakeUsers();
  std::unordered_map<Cardinal, TRoomUserInfo> users;
  TRoomUserInfo out;
  for (auto _ : st) {
    users.clear();
    // No generated ID is 0, so this entry is never looked up; the map holds 10,001 entries after
    // the inserts.
    users.emplace(0, TRoomUserInfo{});
    for (const auto& r : recs) users.insert_or_assign(r.UserID, r);
    double sum = 0;
    for (const auto& r : recs) {
      auto it = users.find(r.UserID);
      if (it != users.end()) {
        // Copies the whole record, not just Money, to mirror the other side's lookup into out.
        out = it->second;
        sum += out.Money;
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  st.SetItemsProcessed(st.iterations() * kUsers);
}

// ---- template fill

struct Fill {
  Fill() {
    // mkdtemp overwrites the X's in place, so this must be a writable array, not a pointer to a
    // literal.
    char tmpl[] = "/tmp/bench_roomdata_XXXXXX";
    dir = ::mkdtemp(tmpl);
    const std::string cmd = "python3 " + std::string(DUNSO_SOURCE_DIR) + "/tests/fixtures/roomdata.py all " + dir;
    if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "fixture script failed\n");
    std::filesystem::create_directories(dir + "/Icon");
    std::FILE* f = std::fopen((dir + "/Icon/u_2.gif").c_str(), "wb");
    if (f) std::fclose(f);
    const std::string bytes = [&] {
      std::FILE* in = std::fopen((dir + "/image_65856.dat").c_str(), "rb");
      std::string b(dbconfig::kImageSize, '\0');
      if (in) {
        // A missing or short file yields an all-zero image of full size, so partial data never
        // reaches the loaders.
        if (std::fread(b.data(), 1, b.size(), in) != b.size()) b.assign(b.size(), '\0');
        std::fclose(in);
      }
      return b;
    }();
    std::copy(bytes.begin(), bytes.end(), image.begin());
    t.Gifts.LoadFromImage(image);
    t.Groups.LoadFromImage(image);
    msgs.LoadFromFile(dir + "/Messages.xml");
    (void)doc.LoadFromFile(dir + "/Messages.xml");
    from.UserID = 1001;
    from.NickName.Set("小明");
    from.UserType = 2;
    from.RoomRole = 6;
    from.MngIconIndex = 3;
    to.UserID = 2002;
    to.NickName.Set("小红&<朋友>");
    to.UserType = 2;
    // Taken once, so every line on both sides is filled with the same time.
    when = plat::Now();
  }
  ~Fill() { std::filesystem::remove_all(dir); }

  // Each step consumes the previous step's string by move. The chat text goes in last, so the
  // earlier replacements never scan it.
  UnicodeString Line(UnicodeString h) {
    h = msgs.Replace_Time(std::move(h), when);
    h = msgs.Replace_sUserTypePic(std::move(h), from);
    h = msgs.Replace_sMngPic(std::move(h), from);
    h = msgs.Replace_sNickNameIDA(std::move(h), from);
    h = msgs.Replace_dUserTypePic(std::move(h), to);
    h = msgs.Replace_dNickNameIDA(std::move(h), to);
    return msgs.Replace_Content(std::move(h), content);
  }

  std::string dir;
  dbconfig::Image image{};
  Tables t;
  // Must stay declared after t: members are constructed in declaration order, and this one is
  // given t's tables.
  TMessageMng2 msgs{"/nonexistent/", t.Groups, t.Gifts, t.Cars, t.Vips};
  plat::XmlDocument doc;
  TRoomUserInfo from, to;
  double when = 0;
  const UnicodeString content =
      u"<span style=\"font-family:宋体; font-size:12;color:#000000\">今天晚上一起唱歌吗？我们在三号麦等你</span>";
};

// Built on first call and shared by both chat benchmarks. They call it before their timed loops,
// so the fixture script is not measured; the temporary folder is removed at program exit.
Fill& TheFill() {
  static Fill f;
  return f;
}

void BM_ChatLine_Ours(benchmark::State& st) {
  Fill& f = TheFill();
  std::size_t n = 0;
  for (auto _ : st) {
    UnicodeString line = f.Line(f.msgs.GetMsg(u"chat_public_to_user"));
    n += line.size();
    benchmark::DoNotOptimize(line.data());
  }
  st.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
  benchmark::DoNotOptimize(n);
}

// Repeats the template decoding for every line: attribute lookup, Base64, ANSI to UTF-16, then XML
// to HTML. The filling through Line is the same as in the other benchmark, so the difference is
// the cost of obtaining the template.
void BM_ChatLine_DecodeEachLine(benchmark::State& st) {
  Fill& f = TheFill();
  std::size_t n = 0;
  for (auto _ : st) {
    const UnicodeString content = XmlFunc.PathGetAttAsString(f.doc, u"chat_public_to_user", u"Content");
    const UnicodeString html = XmlFunc.XmlToHtmlM(plat::FromAnsi(sFunc.Base64Decode(plat::ToUtf8(content))));
    UnicodeString line = f.Line(html);
    n += line.size();
    benchmark::DoNotOptimize(line.data());
  }
  st.counters["lines_per_s"] = benchmark::Counter(static_cast<double>(st.iterations()), benchmark::Counter::kIsRate);
  benchmark::DoNotOptimize(n);
}

// The function names double as the benchmark names that main pairs up, so a rename, or an option
// that adds a suffix such as Iterations, must be matched there.
BENCHMARK(BM_UserAddLookup_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_UserAddLookup_UnorderedMap)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatLine_Ours)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ChatLine_DecodeEachLine)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  return RunWithRatios(argc, argv, {
      {"user_add_lookup_10000_vs_unordered_map", {"BM_UserAddLookup_Ours", "BM_UserAddLookup_UnorderedMap"}},
      {"chat_line_fill_vs_decode_each_line", {"BM_ChatLine_Ours", "BM_ChatLine_DecodeEachLine"}},
  });
}
