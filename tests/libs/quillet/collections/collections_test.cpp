// Lists, hashes and queues of the class library, and their block files.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <list>
#include <map>
#include <ostream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "log.h"
#include "text.h"
#include "uv4Hash.h"
#include "uv4List.h"
#include "uv4Lock.h"
#include "uv4MemMng.h"
#include "uv4Queue.h"

namespace fs = std::filesystem;

namespace {

// Collects the log lines of one test.
class LogCapture {
 public:
  // The sink keeps a bare pointer to this object, so the destructor must unregister it before the
  // members go.
  LogCapture() { plat::SetLogSink(&Sink, this); }
  ~LogCapture() { plat::SetLogSink(nullptr, nullptr); }
  std::vector<std::string> Lines() {
    // Returns a copy made under the lock, since a line may be logged from another thread while the
    // test reads.
    std::lock_guard l(mu_);
    return lines_;
  }

 private:
  // A static function, because the log hook takes a plain function pointer; self carries the
  // object registered in the constructor.
  static void Sink(void* self, std::string_view text) {
    auto* c = static_cast<LogCapture*>(self);
    std::lock_guard l(c->mu_);
    c->lines_.emplace_back(text);
  }
  std::mutex mu_;
  std::vector<std::string> lines_;
};

// Makes a recognisable pointer value out of a number. It points at nothing, so it is fit for
// storing and comparing only; FreeAllObj on a container of such values would use them as objects.
void* P(std::uintptr_t v) { return reinterpret_cast<void*>(v); }

// Objects whose destruction is counted.
struct Counted : Tv4Object {
  // The counter belongs to the test and must outlive every object that points at it.
  explicit Counted(int* c) : count(c) {}
  ~Counted() override { ++*count; }
  int* count;
};

// A folder of fixtures made by the Python script, one per test process.
class BlockFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random number and the test's name go into the folder name, so that test processes running
    // side by side do not share or delete each other's files.
    dir_ = fs::temp_directory_path() /
           ("dunso_blocks_" + std::to_string(std::random_device{}()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    const std::string cmd = "python3 " DUNSO_SOURCE_DIR "/tests/fixtures/make_block_files.py '" +
                            dir_.string() + "'";
    // If the script fails, the fatal assertion in SetUp keeps the test body from running without
    // its fixtures.
    ASSERT_EQ(0, std::system(cmd.c_str()));
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const char* name) const { return (dir_ / name).string(); }
  // Reads in binary mode so that no byte is translated. A file that cannot be opened gives an
  // empty string.
  static std::string Bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }
  fs::path dir_;
};

// ----- Iv4List ---------------------------------------------------------------------

TEST(List, GrowsByAQuarter) {
  // The first array holds 500 entries. A full one grows by a quarter, rounded down: 500 + 125 =
  // 625, then 625 + 156 = 781. Items 501 to 625 bring the count to 626, one more than fits in 625.
  auto l = MakeIntf<Tv4List>();
  EXPECT_EQ(0, l->Capacity());
  for (Cardinal i = 0; i < 500; ++i) l->Add(i, P(i));
  EXPECT_EQ(500, l->Capacity());
  l->Add(500, P(500));
  EXPECT_EQ(625, l->Capacity());
  for (Cardinal i = 501; i < 626; ++i) l->Add(i, P(i));
  EXPECT_EQ(781, l->Capacity());
  // Every item must have survived both moves to a larger array at its old index.
  for (Integer i = 0; i < l->GetCount(); ++i) ASSERT_EQ(P(static_cast<std::uintptr_t>(i)), l->GetItem(i));
}

TEST(List, InsertPositions) {
  struct Case {
    Integer index;
    std::vector<Cardinal> keys;
  };
  // Index 3 equals the count and appends. The indexes outside the list, 8 and -1, append too
  // instead of failing.
  const Case cases[] = {{0, {9, 1, 2, 3}}, {1, {1, 9, 2, 3}}, {3, {1, 2, 3, 9}},
                        {8, {1, 2, 3, 9}}, {-1, {1, 2, 3, 9}}};
  for (const Case& c : cases) {
    auto l = MakeIntf<Tv4List>();
    for (Cardinal k : {1u, 2u, 3u}) l->Add(k, P(k));
    l->Insert(c.index, 9, P(9));
    std::vector<Cardinal> got;
    for (Integer i = 0; i < l->GetCount(); ++i) got.push_back(l->GetKey(i));
    EXPECT_EQ(c.keys, got) << "index " << c.index;
  }
}

TEST(List, RangeErrorsAreLoggedAndHarmless) {
  LogCapture log;
  auto l = MakeIntf<Tv4List>();
  // Only some of these calls leave a log line: GetKey does, while GetItem and First on the empty
  // list just give null or zeros.
  EXPECT_EQ(0u, l->GetKey(-1));
  EXPECT_EQ(nullptr, l->GetItem(0));
  _Tv4ListItem it{7, P(7)};
  // The struct starts with other values to show that First clears it when there is nothing to
  // return.
  l->First(it);
  EXPECT_EQ(0u, it.id);
  EXPECT_EQ(nullptr, it.Ptr);
  l->Add(1, P(1));
  l->Delete(1);
  // Logs two lines, one for reading the item and one for deleting it, and must not append an empty
  // entry; the count stays 1.
  l->MoveToLast(5);
  EXPECT_EQ(1, l->GetCount());
  EXPECT_EQ((std::vector<std::string>{"Tv4List GetItemKeys Error Idx:-1 Count:0",
                                      "Tv4List Delete Error Idx:1 Count:1",
                                      "Tv4List GetItemKeys Error Idx:5 Count:1",
                                      "Tv4List Delete Error Idx:5 Count:1"}),
            log.Lines());
}

TEST(List, KeyedOperations) {
  auto l = MakeIntf<Tv4List>();
  // Keys need not be unique: both entries under 4 are kept, and lookups find the one with the
  // lower index.
  l->Add(4, P(40));
  l->Add(7, P(70));
  l->Add(4, P(41));
  l->Add(8, P(80));
  EXPECT_EQ(0, l->IndexOf(4));
  EXPECT_EQ(-1, l->IndexOf(5));
  EXPECT_TRUE(l->Remove(4));  // the lower-indexed one
  EXPECT_TRUE(l->HasKey(4));
  void* v = nullptr;
  EXPECT_TRUE(l->GetValue(4, v));
  EXPECT_EQ(P(41), v);
  // A failed lookup must leave the caller's variable as it was, which a preset value makes
  // visible.
  v = P(1);
  EXPECT_FALSE(l->GetValue(99, v));
  EXPECT_EQ(P(1), v);
  EXPECT_FALSE(l->Remove(99));
  // The list is now 7, 4, 8, and moving index 0 turns it into 4, 8, 7.
  l->MoveToLast(0);  // 7 goes behind 8
  std::vector<Cardinal> keys;
  for (Integer i = 0; i < l->GetCount(); ++i) keys.push_back(l->GetKey(i));
  EXPECT_EQ((std::vector<Cardinal>{4, 8, 7}), keys);
  _Tv4ListItem last;
  l->Last(last);
  EXPECT_EQ(7u, last.id);
  EXPECT_EQ(P(70), last.Ptr);
  l->Clear();
  EXPECT_EQ(0, l->GetCount());
  EXPECT_EQ(781 > 0, l->Capacity() > 0);  // the array stays
}

TEST(List, FreeAllObjFreesEveryItem) {
  int freed = 0;
  auto l = MakeIntf<Tv4List>();
  // The list is handed raw pointers. FreeAllObj destroys the objects behind them and then empties
  // the list, so nothing here deletes them again.
  for (int i = 0; i < 2600; ++i) l->Add(static_cast<Cardinal>(i), new Counted(&freed));
  l->FreeAllObj();
  EXPECT_EQ(2600, freed);
  EXPECT_EQ(0, l->GetCount());
}

TEST(List, AllocatorChoiceIsFixedOnceUsed) {
  auto l = MakeIntf<Tv4List>();
  EXPECT_FALSE(l->GetUseMemMng());
  l->SetUseMemMng(true);
  EXPECT_TRUE(l->GetUseMemMng());
  // The manager is shared by the whole process, so block counts are compared with this starting
  // value and not with fixed numbers.
  const Integer before = Tv4MemMng::Global().BlockCount();
  l->Add(1, nullptr);
  EXPECT_EQ(before + 1, Tv4MemMng::Global().BlockCount());  // array from the manager
  l->SetUseMemMng(false);  // ignored: the array must go back where it came from
  EXPECT_TRUE(l->GetUseMemMng());
  // Makes the array grow several times; the count after the reset shows that the outgrown arrays
  // were given back along with the last one.
  for (Cardinal i = 0; i < 1000; ++i) l->Add(i, nullptr);
  l.reset();
  EXPECT_EQ(before, Tv4MemMng::Global().BlockCount());
}

TEST(List2, KeysCountOnAcrossClear) {
  // This list numbers its entries itself, from 1. Clear drops the entries but not the counter, so
  // the third Add gets key 3 and no key is handed out twice.
  auto l = MakeIntf<Tv4List2>();
  l->Add(P(1));
  l->Add(P(2));
  l->Clear();
  l->Add(P(3));
  EXPECT_EQ(3u, l->LastKey());
  // The inserted entry takes index 0 and pushes the older one to index 1.
  l->Insert(0, P(4));
  EXPECT_EQ(P(4), l->GetItem(0));
  EXPECT_EQ(P(3), l->GetItem2(1));
  EXPECT_EQ(nullptr, l->GetItem(2));
}

// ----- Iv4Hash ----------------------------------------------------------------------

std::vector<Cardinal> KeysOf(Iv4Hash& h) {
  // GetKeyA hands out an array through items and returns its length. The array must go back
  // through FreeKeyA of the same hash, so the keys are copied out first.
  _pKeyA items = nullptr;
  const Integer n = h.GetKeyA(items);
  std::vector<Cardinal> keys;
  for (Integer i = 0; i < n; ++i) keys.push_back(items[i].key);
  h.FreeKeyA(items);
  return keys;
}

TEST(Hash, BucketOrderNewestFirst) {
  auto h = MakeIntf<Tv4Hash>();
  h->Add(5, P(50));
  h->Add(305, P(3050));
  h->Add(299, P(2990));
  h->Add(0, P(1));
  // The hash has 300 buckets and is walked from bucket 0 upwards. 5 and 305 share bucket 5, where
  // the newer 305 comes first; 299 sits in the last bucket.
  EXPECT_EQ((std::vector<Cardinal>{0, 305, 5, 299}), KeysOf(*h));
  h->Add(5, P(51));  // replaces and becomes the bucket's newest
  EXPECT_EQ(4, h->GetCount());
  EXPECT_EQ((std::vector<Cardinal>{0, 5, 305, 299}), KeysOf(*h));
  void* v = nullptr;
  EXPECT_TRUE(h->GetValue(5, v));
  EXPECT_EQ(P(51), v);
  EXPECT_TRUE(h->Remove(305));
  EXPECT_FALSE(h->Remove(305));
  EXPECT_FALSE(h->HasKey(305));
  h->Add(0xFFFFFFFFu, P(9));  // 4294967295 mod 300 = 195
  // Bucket 195 lies between 5 and 299, hence the place of the new key.
  EXPECT_EQ((std::vector<Cardinal>{0, 5, 0xFFFFFFFFu, 299}), KeysOf(*h));
}

TEST(Hash, SnapshotsOfManyEntries) {
  auto h = MakeIntf<Tv4Hash>();
  for (Cardinal k = 1; k <= 2500; ++k) h->Add(k, P(k));
  auto buf = std::make_unique<_TKeyA2k>();
  // The fixed buffer takes at most 2000 entries; the other 500 are left out without an error.
  EXPECT_EQ(2000, h->GetKeyA2k(*buf));
  const std::vector<Cardinal> all = KeysOf(*h);
  ASSERT_EQ(2500u, all.size());
  // Both snapshots walk the hash in the same order, so the short one is the beginning of the full
  // one.
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(all[i], (*buf)[i].key);
  auto empty = MakeIntf<Tv4Hash>();
  // A pointer that is neither null nor valid: GetKeyA has to overwrite it even for an empty hash,
  // or FreeKeyA would be handed address 1.
  _pKeyA items = reinterpret_cast<_pKeyA>(1);
  EXPECT_EQ(0, empty->GetKeyA(items));
  empty->FreeKeyA(items);
}

TEST(Hash, FreeAllObjFreesEveryValueAndClears) {
  int freed = 0;
  auto h = MakeIntf<Tv4Hash>();
  for (Cardinal k = 0; k < 2500; ++k) h->Add(k, new Counted(&freed));
  h->FreeAllObj();
  EXPECT_EQ(2500, freed);
  EXPECT_EQ(0, h->GetCount());
  EXPECT_TRUE(KeysOf(*h).empty());
}

// The hash against a model of its buckets over random operations.
TEST(Hash, MatchesBucketModel) {
  auto h = MakeIntf<Tv4Hash>();
  // One list per bucket with the newest entry in front, the order the hash itself promises.
  std::vector<std::list<std::pair<Cardinal, std::uintptr_t>>> model(300);
  std::mt19937 rng(11);
  for (int i = 0; i < 40000; ++i) {
    // 3000 different keys, ten for each bucket because 7919 shares no factor with 300. Chains,
    // replacements and repeated removals therefore all occur often.
    const Cardinal key = rng() % 3000 * 7919u;
    auto& b = model[key % 300];
    auto it = std::find_if(b.begin(), b.end(), [&](auto& e) { return e.first == key; });
    // About a quarter of the steps remove. Remove must report exactly whether the model held the
    // key.
    if (rng() % 4 == 0) {
      ASSERT_EQ(it != b.end(), h->Remove(key));
      if (it != b.end()) b.erase(it);
    } else {
      // Adding a key again takes out the old entry and puts the new one in front, as the hash does
      // on replacement.
      if (it != b.end()) b.erase(it);
      b.push_front({key, static_cast<std::uintptr_t>(i)});
      h->Add(key, P(static_cast<std::uintptr_t>(i)));
    }
  }
  std::vector<Cardinal> expected;
  std::size_t n = 0;
  for (auto& b : model)
    for (auto& e : b) {
      expected.push_back(e.first);
      void* v;
      ASSERT_TRUE(h->GetValue(e.first, v));
      ASSERT_EQ(P(e.second), v);
      ++n;
    }
  EXPECT_EQ(static_cast<Integer>(n), h->GetCount());
  EXPECT_EQ(expected, KeysOf(*h));
}

// ----- Iv4MemHash ---------------------------------------------------------------------

TEST(MemHash, OwnsCopies) {
  auto h = MakeIntf<Tv4MemHash>();
  char src[] = "payload";
  // The 8 bytes include the closing zero, so the copy can be compared as a string below.
  h->Add(1, src, 8);
  src[0] = 'X';
  void* v = nullptr;
  ASSERT_TRUE(h->GetValue(1, v));
  EXPECT_STREQ("payload", static_cast<char*>(v));
  EXPECT_TRUE(Tv4MemMng::Global().CheckRange(v, 8));  // manager by default
  h->Add(1, "other", 0);  // size 0: the old entry goes, nothing is stored
  EXPECT_FALSE(h->HasKey(1));
  // v is stale by now; only its address is looked up and the memory is not read.
  EXPECT_FALSE(Tv4MemMng::Global().CheckRange(v, 1));
  // One byte above the manager's limit: no copy is made and no entry appears.
  h->Add(2, "big", Tv4MemMng::MaxSize + 1);
  EXPECT_EQ(0, h->GetCount());
  h->Add(3, "abc", 3);
  EXPECT_TRUE(h->Remove(3));
  EXPECT_FALSE(h->Remove(3));
}

TEST(MemHash, ClearAndDestroyGiveCopiesBack) {
  const Integer before = Tv4MemMng::Global().BlockCount();
  {
    auto h = MakeIntf<Tv4MemHash>();
    for (Cardinal k = 0; k < 1000; ++k) h->Add(k, &k, 4);
    h->Clear();
    EXPECT_EQ(0, h->GetCount());
    // Leaves ten copies in place, so that the destructor too has something to give back.
    for (Cardinal k = 0; k < 10; ++k) h->Add(k, &k, 4);
  }
  EXPECT_EQ(before, Tv4MemMng::Global().BlockCount());
}

TEST(MemHash, HeapCopiesWhenAskedBeforeUse) {
  auto h = MakeIntf<Tv4MemHash>();
  // Has to come before the first Add. Once a copy exists the choice is fixed, as the ignored call
  // at the end shows.
  h->SetUseMemMng(false);
  h->Add(1, "x", 1);
  void* v;
  ASSERT_TRUE(h->GetValue(1, v));
  EXPECT_FALSE(Tv4MemMng::Global().CheckRange(v, 1));
  h->SetUseMemMng(true);
  EXPECT_FALSE(h->GetUseMemMng());
}

// A heap hash keeps copies of its first copy's size inside its nodes; the
// entries must behave as separate copies whatever their size and however
// they come and go (replaced by other sizes, removed, cleared, refilled
// past several slabs of nodes).
TEST(MemHash, HeapCopiesOfTheFirstSizeBehaveAsOwnCopies) {
  auto h = MakeIntf<Tv4MemHash>();
  h->SetUseMemMng(false);
  std::map<Cardinal, std::string> model;
  std::mt19937 rng(66);
  // Stores a record of random bytes in the hash and the same bytes in the model. The bytes may
  // include zeros, so comparisons go by length and not by C string.
  auto add = [&](Cardinal key, std::size_t size) {
    std::string rec(size, '\0');
    for (char& c : rec) c = static_cast<char>(rng());
    std::string src = rec;
    h->Add(key, src.data(), static_cast<Integer>(size));
    src.assign(size, 'X');  // the hash holds a copy, not the caller's bytes
    model[key] = rec;
  };
  // Compares the hash with the model by lookup and again through a snapshot. A fatal assertion in
  // here leaves only this lambda, so the trace text tells which stage failed.
  auto check = [&](const char* when) {
    SCOPED_TRACE(when);
    ASSERT_EQ(static_cast<Integer>(model.size()), h->GetCount());
    for (const auto& [key, rec] : model) {
      void* v = nullptr;
      ASSERT_TRUE(h->GetValue(key, v)) << key;
      ASSERT_EQ(rec, std::string(static_cast<const char*>(v), rec.size())) << key;
    }
    _pKeyA items = nullptr;
    const Integer n = h->GetKeyA(items);
    ASSERT_EQ(static_cast<Integer>(model.size()), n);
    for (Integer i = 0; i < n; ++i) {
      const std::string& rec = model.at(items[i].key);
      EXPECT_EQ(rec, std::string(static_cast<const char*>(items[i].Value), rec.size()));
    }
    h->FreeKeyA(items);
  };
  for (Cardinal k = 1; k <= 1000; ++k) add(k * 7919u, 129);
  check("1,000 records of the first size");
  // Replaces every third record, odd k by 40 bytes and even k by 300, so copies both smaller and
  // larger than the first size of 129 take over existing keys.
  for (Cardinal k = 1; k <= 1000; k += 3) add(k * 7919u, k % 2 ? 40 : 300);  // other sizes replace some
  // Removes 200 records, some of the first size and some already replaced: 7 belongs to both
  // series.
  for (Cardinal k = 2; k <= 1000; k += 5) {
    EXPECT_TRUE(h->Remove(k * 7919u));
    model.erase(k * 7919u);
  }
  check("replaced by other sizes and removed");
  // Brings back 100 of the 200 removed keys, so 900 records remain.
  for (Cardinal k = 2; k <= 1000; k += 10) add(k * 7919u, 129);  // reuse of freed nodes
  check("freed nodes reused");
  h->Clear();
  model.clear();
  check("cleared");
  // Every fourth record has 8 bytes and the others 129, which mixes both kinds of copy from the
  // start.
  for (Cardinal k = 1; k <= 300; ++k) add(k, k % 4 ? 129 : 8);
  check("refilled");
}

TEST_F(BlockFiles, MemHashSavesInIterationOrder) {
  auto h = MakeIntf<Tv4MemHash>();
  // Each record is two 32-bit values, and the first is its own key, as the block files require.
  const Cardinal recs[][2] = {{5, 500}, {305, 30500}, {1, 100}};
  for (auto& r : recs) h->Add(r[0], r, 8);
  const UnicodeString out = plat::FromUtf8(Path("saved.bin"));
  // The walk goes by bucket, newest first, so the records are written as 1, 305, 5 and not in the
  // order they were added.
  ASSERT_TRUE(h->SaveToFile(out.c_str(), 8));
  EXPECT_EQ(Bytes(Path("hash_saved_b8.bin")), Bytes(Path("saved.bin")));
}

TEST_F(BlockFiles, MemHashLoadsRecordsUnderTheirKeys) {
  auto h = MakeIntf<Tv4MemHash>();
  h->Add(42, "keep", 4);
  h->Add(7, "old!", 4);
  const UnicodeString in = plat::FromUtf8(Path("three_records.bin"));
  ASSERT_TRUE(h->LoadFromFile(in.c_str(), 8));
  // Two entries were there and three came from the file; key 42 was in both and counts once, which
  // leaves 4.
  EXPECT_EQ(4, h->GetCount());
  void* v;
  ASSERT_TRUE(h->GetValue(305, v));
  Cardinal val;
  // The value follows the 4-byte key inside the record. memcpy reads it without asking anything of
  // the copy's alignment.
  std::memcpy(&val, static_cast<Byte*>(v) + 4, 4);
  EXPECT_EQ(30500u, val);
  ASSERT_TRUE(h->GetValue(42, v));  // same key in the file: replaced
  std::memcpy(&val, static_cast<Byte*>(v) + 4, 4);
  EXPECT_EQ(4200u, val);
  EXPECT_TRUE(h->HasKey(7));
  const UnicodeString missing = plat::FromUtf8(Path("nothing.bin"));
  // A missing file gives false and leaves the entries alone.
  EXPECT_FALSE(h->LoadFromFile(missing.c_str(), 8));
  EXPECT_EQ(4, h->GetCount());
}

TEST_F(BlockFiles, ShortRecordsAndTrailingBytes) {
  auto l = MakeIntf<Tv4MemList>();
  // Ten bytes hold two whole records of 4; the two bytes left over are ignored. At this size a
  // record is nothing but its key.
  ASSERT_TRUE(l->LoadFromFile(Path("ten_bytes.bin").c_str(), 4));
  ASSERT_EQ(2, l->GetCount());
  EXPECT_EQ(0x01020304u, l->GetKey(0));
  EXPECT_EQ(7u, l->GetKey(1));
  // A record must at least hold its 4-byte key, so smaller, zero and negative sizes are refused
  // before the list changes.
  for (Integer b : {3, 0, -4}) {
    EXPECT_FALSE(l->LoadFromFile(Path("ten_bytes.bin").c_str(), b)) << b;
  }
  EXPECT_EQ(2, l->GetCount());
}

TEST_F(BlockFiles, MemListSavesPaddedCopiesInListOrder) {
  auto l = MakeIntf<Tv4MemList>();
  // Every copy takes exactly one block of 8 in the file: the 12 bytes of a are cut to 8 and the 5
  // bytes of b are filled up with zeros, 16 bytes in all.
  Byte a[12] = {9, 0, 0, 0, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
  Byte b[5] = {1, 0, 0, 0, 'z'};
  l->Add(9, a, 12);
  l->Add(1, b, 5);
  ASSERT_TRUE(l->SaveToFile(Path("saved.bin").c_str(), 8));
  EXPECT_EQ(Bytes(Path("list_saved_b8.bin")), Bytes(Path("saved.bin")));
  // Loading appends in file order with the keys from the records.
  auto back = MakeIntf<Tv4MemList>();
  // An entry that is already present keeps index 0; loading does not clear the list.
  back->Add(77, "x", 1);
  ASSERT_TRUE(back->LoadFromFile(Path("saved.bin").c_str(), 8));
  ASSERT_EQ(3, back->GetCount());
  EXPECT_EQ(9u, back->GetKey(1));
  EXPECT_EQ(1u, back->GetKey(2));
  EXPECT_EQ(0, std::memcmp(back->GetItem(2), "\1\0\0\0z\0\0\0", 8));
}

TEST_F(BlockFiles, EmptySaveAndUnwritablePath) {
  auto l = MakeIntf<Tv4MemList2>();
  // An empty list still creates its file, with no bytes in it.
  ASSERT_TRUE(l->SaveToFile(Path("empty.bin").c_str(), 16));
  EXPECT_TRUE(fs::exists(Path("empty.bin")));
  EXPECT_EQ(0u, fs::file_size(Path("empty.bin")));
  EXPECT_FALSE(l->SaveToFile(Path("no/such/dir/x.bin").c_str(), 16));
  // A failed save leaves an existing file as it was.
  fs::create_directory(Path("ro"));
  // The target is a directory, which cannot be written as a file; the call must report that and
  // leave it in place.
  EXPECT_FALSE(l->SaveToFile(Path("ro").c_str(), 16));
  EXPECT_TRUE(fs::is_directory(Path("ro")));
}

TEST_F(BlockFiles, MemList2LoadKeepsStoredKeys) {
  auto l = MakeIntf<Tv4MemList2>();
  // Gets key 1 from the list's own counter. The loaded records keep the keys stored in the file
  // and do not move that counter, so the next Add gets 2 and not 43.
  l->Add("a", 1);
  ASSERT_TRUE(l->LoadFromFile(Path("three_records.bin").c_str(), 8));
  ASSERT_EQ(4, l->GetCount());
  EXPECT_EQ(1u, l->GetKey(0));
  EXPECT_EQ(5u, l->GetKey(1));
  EXPECT_EQ(42u, l->GetKey(3));
  l->Add("b", 1);
  EXPECT_EQ(2u, l->GetKey(4));  // the counter goes on from its own value
}

// ----- Iv4MemList ----------------------------------------------------------------------

TEST(MemList, CopiesAndRemoval) {
  const Integer before = Tv4MemMng::Global().BlockCount();
  auto l = MakeIntf<Tv4MemList>();
  EXPECT_FALSE(l->GetUseMemMng());
  l->Add(1, "one", 4);
  // The arguments are index, key, data and size; the size counts the closing zero.
  l->Insert(0, 2, "two", 4);
  l->Add(3, "three", 0);  // no copy: nothing added
  ASSERT_EQ(2, l->GetCount());
  EXPECT_STREQ("two", static_cast<char*>(l->GetItem(0)));
  EXPECT_FALSE(l->Remove(99));
  EXPECT_EQ(2, l->GetCount());
  EXPECT_TRUE(l->Remove(2));
  // Out of range, so the remaining entry has to stay for the Delete(0) that follows.
  l->Delete(5);
  l->Delete(0);
  EXPECT_EQ(0, l->GetCount());
  EXPECT_EQ(before, Tv4MemMng::Global().BlockCount());  // heap, not the manager
}

// ----- Iv4Queue / Iv4MemQueue ----------------------------------------------------------

TEST(Queue, GrowthCompactionAndOrder) {
  auto q = MakeIntf<Tv4Queue>();
  EXPECT_EQ(0, q->Capacity());
  // An empty queue pops as 0, the same as a queued 0; only GetCount tells the two apart.
  EXPECT_EQ(0u, q->Pop());
  // 1023 entries leave one slot free in the first array of 1024. The push that takes this slot
  // already doubles the array.
  for (Cardinal v = 1; v <= 1023; ++v) q->Push(v);
  EXPECT_EQ(1024, q->Capacity());
  q->Push(1024);
  EXPECT_EQ(2048, q->Capacity());
  for (Cardinal v = 1025; v <= 3000; ++v) q->Push(v);
  Cardinal expect = 1;
  // Takes 2048 of the 3000 values and leaves 952, so more than half of the used part is spent. The
  // remaining values must follow in order after they have been moved to the front.
  for (int i = 0; i < 2048; ++i) ASSERT_EQ(expect++, q->Pop());
  EXPECT_EQ(0, q->PopIndex());  // the taken part outweighed the rest: moved
  while (q->GetCount()) ASSERT_EQ(expect++, q->Pop());
  EXPECT_EQ(3001u, expect);
}

TEST(Queue, ClearEmptiesEvenWithZeroQueued) {
  auto q = MakeIntf<Tv4Queue>();
  q->Push(3);
  // A Clear that popped until it saw 0 would stop here and leave the 4 behind.
  q->Push(0);
  q->Push(4);
  q->Clear();
  EXPECT_EQ(0, q->GetCount());
  EXPECT_EQ(0u, q->Pop());
  q->Push(8);
  EXPECT_EQ(8u, q->Pop());
}

TEST(Queue, LongDrainStaysOrdered) {
  auto q = MakeIntf<Tv4Queue>();
  q->SetUseMemMng(false);
  // Enough values for many doublings on the way in and repeated moves to the front on the way out.
  for (Cardinal v = 1; v <= 300000; ++v) q->Push(v);
  for (Cardinal v = 1; v <= 300000; ++v) ASSERT_EQ(v, q->Pop());
}

TEST(MemQueue, PopCopiesOnlyIntoRoom) {
  auto q = MakeIntf<Tv4MemQueue>();
  q->Push("abcdef", 6);
  q->Push("gh", 2);
  q->Push("x", 0);  // nothing to copy: not queued
  EXPECT_EQ(2, q->GetCount());
  char out[8] = {};
  // Five bytes of room are too few for the block of six: nothing is delivered, but the block is
  // taken off all the same.
  EXPECT_FALSE(q->Pop(out, 5));
  EXPECT_EQ(1, q->GetCount());  // the block is gone anyway
  EXPECT_TRUE(q->Pop(out, 2));
  EXPECT_EQ(0, std::memcmp(out, "gh", 2));
  // This time the room is sufficient and the queue is empty, which also gives false.
  EXPECT_FALSE(q->Pop(out, 8));
}

TEST(MemQueue, ClearFreesEveryBlock) {
  const Integer before = Tv4MemMng::Global().BlockCount();
  auto q = MakeIntf<Tv4MemQueue>();
  for (int i = 0; i < 3; ++i) q->Push("block", 5);
  q->Clear();
  EXPECT_EQ(0, q->GetCount());
  EXPECT_EQ(before + 1, Tv4MemMng::Global().BlockCount());  // only the array remains
  q.reset();
  EXPECT_EQ(before, Tv4MemMng::Global().BlockCount());
}

// ----- Short-hold lock ------------------------------------------------------------------

// Threads add to a plain counter under the lock; every addition must count.
// Holders that sleep inside the lock outlast the waiters' spinning, so the
// waiters go to sleep and must be woken; try_lock takers mix with lock takers.
struct LockCase {
  int Threads;
  int Each;
  int SleepEvery;  // 0: never sleep while holding
  bool TryLock;    // odd threads take the lock with try_lock
};

// GoogleTest finds this overload by the argument's type and uses it to print the case in its
// messages.
void PrintTo(const LockCase& c, std::ostream* os) {
  *os << c.Threads << " threads x " << c.Each << ", sleep every " << c.SleepEvery
      << (c.TryLock ? ", try_lock" : "");
}

class SpinLockCount : public ::testing::TestWithParam<LockCase> {};

TEST_P(SpinLockCount, EveryIncrementUnderTheLockCounts) {
  const LockCase c = GetParam();
  Tv4SpinLock lock;
  long counter = 0;
  std::vector<std::thread> ts;
  for (int t = 0; t < c.Threads; ++t) {
    ts.emplace_back([&, t] {
      for (int i = 0; i < c.Each; ++i) {
        if (c.TryLock && t % 2) {
          while (!lock.try_lock()) std::this_thread::yield();
        } else {
          lock.lock();
        }
        // The read and the write are separate on purpose: two threads inside the lock at once
        // would both store seen + 1 and one addition would be lost. The sleep between them widens
        // that gap.
        const long seen = counter;
        // Also true for i = 0. With 2000 rounds and a sleep every 100, each thread sleeps 20 times
        // while holding the lock.
        if (c.SleepEvery && i % c.SleepEvery == 0)
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        counter = seen + 1;
        lock.unlock();
      }
    });
  }
  // The counter is a plain variable, so it may be read without the lock only after all threads
  // have ended.
  for (auto& t : ts) t.join();
  EXPECT_EQ(static_cast<long>(c.Threads) * c.Each, counter);
  EXPECT_TRUE(lock.try_lock());  // left free
  lock.unlock();
}

INSTANTIATE_TEST_SUITE_P(Threads, SpinLockCount,
                         ::testing::Values(LockCase{1, 100000, 0, false},
                                           LockCase{2, 200000, 0, false},
                                           LockCase{4, 100000, 0, false},
                                           LockCase{8, 50000, 0, false},
                                           LockCase{32, 10000, 0, false},
                                           LockCase{8, 50000, 0, true},
                                           LockCase{8, 2000, 100, false},
                                           LockCase{16, 1000, 50, true}),
                         [](const ::testing::TestParamInfo<LockCase>& i) {
                           const LockCase& c = i.param;
                           // The suffixes keep the names unique where thread counts repeat:
                           // 8threads, 8threads_trylock and 8threads_sleepy. GoogleTest refuses
                           // duplicate names and allows only letters, digits and underscores.
                           return std::to_string(c.Threads) + "threads" +
                                  (c.SleepEvery ? "_sleepy" : "") + (c.TryLock ? "_trylock" : "");
                         });

// ----- Factories --------------------------------------------------------------------------

template <class I>
void CheckFactory(void (*factory)(I**)) {
  // The factory stores a new object with one reference in the pointer. Both objects are alive when
  // they are compared, so a reused address cannot make them look equal, and a Release that returns
  // 0 shows that no other reference was left.
  I* a = nullptr;
  factory(&a);
  ASSERT_NE(nullptr, a);
  I* b = nullptr;
  factory(&b);
  ASSERT_NE(a, b);
  EXPECT_EQ(0, a->Release());
  EXPECT_EQ(0, b->Release());
}

TEST(CollectionFactories, EachCallMakesANewObject) {
  CheckFactory(__Get_List_Class);
  CheckFactory(__Get_List2_Class);
  CheckFactory(__Get_MemList_Class);
  CheckFactory(__Get_MemList2_Class);
  CheckFactory(__Get_Hash_Class);
  CheckFactory(__Get_MemHash_Class);
  CheckFactory(__Get_Queue_Class);
  CheckFactory(__Get_MemQueue_Class);
}

}  // namespace
