// Linked list, keyed lists, memory lists, integer set and packet list.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "pollex_test_util.h"
#include "uPollexExports.h"

namespace {

using pollex_test::LogCapture;

// Checks the list classes through the objects PollexMake builds, comparing results with literal
// values or, in the random tests, with a std::vector that receives the same operations. P turns
// small numbers into pointers that serve purely as distinct marks in the linked and keyed lists.
// The memory and packet lists copy the caller's bytes into blocks, so those tests also look at the
// block contents, the zero fill and the reuse of returned blocks. Lists other than the linked
// list, integer set and packet list get an Init call before their first Add. Where a bad index or
// size is refused, the tests also check that the count stays put.
void* P(std::uintptr_t v) { return reinterpret_cast<void*>(v); }

using fixture::ReadFile;

// A scratch folder with the fixture files.
class Scratch {
 public:
  // dir_ is a member, so it is constructed before this body runs and the folder exists when the
  // script gets its path.
  Scratch() { fixture::RunScript("tests/fixtures/make_pollex_files.py", {dir_.path().string()}); }
  std::string operator/(const std::string& name) const { return (dir_.path() / name).string(); }

 private:
  fixture::TempDir dir_;
};

// ----- Linked list --------------------------------------------------------------------

TEST(PollexLinkList, IndexOfAndIndexOfNextWalkRepeatedKeys) {
  auto l = PollexMake(__Get_sLinkList_Class);
  EXPECT_EQ(-1, l->IndexOfNext(1)) << "nothing remembered yet";
  l->Add(1, P(0xA));
  l->Add(2, P(0xB));
  l->Add(1, P(0xC));
  // IndexOf remembers the node it finds and IndexOfNext resumes behind it. With keys 1, 2, 1 the
  // search for 1 gives 0, then 2, then -1.
  EXPECT_EQ(0, l->IndexOf(1));
  EXPECT_EQ(2, l->IndexOfNext(1));
  EXPECT_EQ(-1, l->IndexOfNext(1));
  EXPECT_EQ(1, l->IndexOf(2));
  EXPECT_EQ(-1, l->IndexOf(3));
}

TEST(PollexLinkList, InvalidIndexIsLoggedAndChangesNothing) {
  LogCapture log;
  auto l = PollexMake(__Get_sLinkList_Class);
  for (Cardinal k = 1; k <= 3; ++k) l->Add(k, P(k));
  struct Case {
    const char* op;
    Integer index;
  };
  // Index 3 equals the count, so it is already out of range, for Insert as well: Insert puts an
  // item before an existing one, and appending is left to Add.
  const Case cases[] = {{"Get", 5}, {"Get", 3}, {"Get", -1}, {"Insert", 3},
                        {"Insert", -1}, {"Delete", 3}, {"Delete", -7}};
  int n = 0;
  for (const Case& c : cases) {
    // The 99s are marks. A refused Get must leave the caller's item as it was, which shows because
    // no stored item has key 99.
    TsLinkItem item{99, P(99)};
    if (std::string(c.op) == "Get") {
      l->Get(c.index, item);
      EXPECT_EQ(99u, item.Key);
      EXPECT_EQ(P(99), item.Ptr);
    } else if (std::string(c.op) == "Insert") {
      EXPECT_FALSE(l->Insert(item, c.index));
    } else {
      EXPECT_EQ(0, l->Delete(c.index));
    }
    EXPECT_EQ(3, l->GetCount()) << c.op << " " << c.index;
    // The capture lives for the whole loop, so its count is cumulative: one new log line per
    // refused call, seven at the end.
    EXPECT_EQ(++n, log.Count("Index out of Range")) << c.op << " " << c.index;
  }
}

TEST(PollexLinkList, InsertBeforeKeepsTheRememberedNode) {
  auto l = PollexMake(__Get_sLinkList_Class);
  l->Add(1, P(1));
  l->Add(2, P(2));
  ASSERT_TRUE(l->Insert(TsLinkItem{9, P(9)}, 0));
  TsLinkItem item{};
  l->Get(0, item);
  EXPECT_EQ(9u, item.Key) << "the new item is the head";
  // Inserting before index 2 (key 2) leaves key 2 remembered at index 3, so
  // the search goes on after it.
  l->Add(2, P(22));
  ASSERT_TRUE(l->Insert(TsLinkItem{7, P(7)}, 2));
  EXPECT_EQ(5, l->GetCount());
  EXPECT_EQ(4, l->IndexOfNext(2));
  // The steps were 1,2, then 9,1,2, then 9,1,2,2, and with 7 put before index 2 the list is
  // 9,1,7,2,2. The first 2 moved to index 3, so the search above found the other one at 4.
  const Cardinal want[] = {9, 1, 7, 2, 2};
  for (Integer i = 0; i < 5; ++i) {
    l->Get(i, item);
    EXPECT_EQ(want[i], item.Key) << i;
  }
  // Delete forgets the remembered node.
  EXPECT_EQ(1, l->Delete(0));
  // The list is now 1,7,2,2 and still holds key 2, so -1 can come only from the forgotten position
  // and not from a missing key.
  EXPECT_EQ(-1, l->IndexOfNext(2));
  l->Clear();
  EXPECT_EQ(0, l->GetCount());
  EXPECT_EQ(-1, l->IndexOfNext(2));
}

// Random positional access against a vector: the walk from the head, the
// tail or the remembered node always lands on the right node.
TEST(PollexLinkList, RandomAccessMatchesAVector) {
  auto l = PollexMake(__Get_sLinkList_Class);
  std::vector<Cardinal> model;
  // The fixed seed makes mt19937 give the same sequence on each run, so a failing step number can
  // be reproduced.
  std::mt19937 rng(7);
  for (int step = 0; step < 4000; ++step) {
    const int op = static_cast<int>(rng() % 4);
    const Integer n = static_cast<Integer>(model.size());
    // An empty list is forced into Add, which also keeps the rng() % n in the other branches from
    // dividing by zero.
    if (op == 0 || n == 0) {
      l->Add(static_cast<Cardinal>(step), P(step + 1));
      model.push_back(static_cast<Cardinal>(step));
    } else if (op == 1) {
      const Integer at = static_cast<Integer>(rng() % n);
      ASSERT_TRUE(l->Insert(TsLinkItem{static_cast<Cardinal>(step), P(step + 1)}, at));
      model.insert(model.begin() + at, static_cast<Cardinal>(step));
    } else if (op == 2 && n > 20) {
      const Integer at = static_cast<Integer>(rng() % n);
      ASSERT_EQ(1, l->Delete(at));
      model.erase(model.begin() + at);
    } else {
      // A run of neighbouring reads, forward or backward, after a jump.
      Integer at = static_cast<Integer>(rng() % n);
      const Integer dir = rng() % 2 ? 1 : -1;
      // Up to five neighbours are read, and the run ends early at either end of the list, so an
      // index outside it is not asked for here.
      for (int k = 0; k < 5 && at >= 0 && at < n; ++k, at += dir) {
        TsLinkItem item{};
        l->Get(at, item);
        ASSERT_EQ(model[static_cast<std::size_t>(at)], item.Key) << "step " << step;
        // Key and pointer both come from the step number, as step and step + 1, so one check shows
        // that they stayed together.
        ASSERT_EQ(P(item.Key + 1), item.Ptr);
      }
    }
    ASSERT_EQ(static_cast<Integer>(model.size()), l->GetCount());
  }
}

// ----- Keyed list --------------------------------------------------------------------

TEST(PollexList3, RepeatedKeysLeaveHashAndListAgreeing) {
  auto l = PollexMake(__Get_sList3_Class);
  l->Init(10);
  l->Add(7, P(0xA));
  l->Add(7, P(0xB));
  // Remove takes the newest item of the key, here 0xB, out of both the hash and the list, so both
  // must now answer 0xA.
  EXPECT_TRUE(l->Remove(7));
  ASSERT_EQ(1, l->GetCount());
  void* v = nullptr;
  ASSERT_TRUE(l->GetValue(7, v));
  EXPECT_EQ(P(0xA), v);
  EXPECT_EQ(P(0xA), l->GetItem(0));

  // Delete by index takes that very item out of the hash too.
  l->Add(7, P(0xB));
  l->Add(7, P(0xC));
  l->Delete(2);  // C, the newest
  ASSERT_TRUE(l->GetValue(7, v));
  EXPECT_EQ(P(0xB), v);
  // The list holds A, B and the hash would answer B first. Delete has to take out the pair (7, A):
  // dropping the newest hash entry instead would leave the hash answering A while the list holds
  // B.
  l->Delete(0);  // A, the oldest
  ASSERT_TRUE(l->GetValue(7, v));
  EXPECT_EQ(P(0xB), v);
  EXPECT_EQ(P(0xB), l->GetItem(0));
  EXPECT_TRUE(l->Remove(7));
  EXPECT_FALSE(l->HasKey(7));
  EXPECT_EQ(0, l->GetCount());
  EXPECT_TRUE(l->Remove(7)) << "Remove answers True even for a missing key";
}

// Random adds, removes and deletes with many repeated keys: after every
// step the list order and every key's value match a model in which both
// operations take one (key, pointer) item out.
TEST(PollexList3, StaysConsistentUnderRandomRepeatedKeys) {
  auto l = PollexMake(__Get_sList3_Class);
  l->Init(7);
  std::vector<std::pair<Cardinal, void*>> model;
  std::mt19937 rng(11);
  LogCapture log;  // deletes of invalid indexes are logged, not fatal
  for (int step = 0; step < 3000; ++step) {
    // Twelve possible keys over 3000 steps make repeats common, while the pointer step + 1 is
    // different for each add and tells items of one key apart.
    const Cardinal key = rng() % 12;
    switch (rng() % 3) {
      case 0:
        l->Add(key, P(step + 1));
        model.emplace_back(key, P(step + 1));
        break;
      case 1: {
        l->Remove(key);
        // The search runs from the back because Remove takes the newest item of a key. A key that
        // is absent leaves the model unchanged.
        for (auto it = model.rbegin(); it != model.rend(); ++it)
          if (it->first == key) {
            // A reverse iterator's base() points one element further on. With it on index 2,
            // it.base() is index 3 and next(it).base() is index 2, the element to erase.
            model.erase(std::next(it).base());
            break;
          }
        break;
      }
      default: {
        // The index runs from -1 to size, so both invalid neighbours of the valid range get tried.
        // With 3 items, rng() % 5 gives 0 to 4 and at is -1 to 3.
        const Integer at = static_cast<Integer>(rng() % (model.size() + 2)) - 1;
        l->Delete(at);
        if (at >= 0 && at < static_cast<Integer>(model.size())) model.erase(model.begin() + at);
      }
    }
    ASSERT_EQ(static_cast<Integer>(model.size()), l->GetCount());
    for (Integer i = 0; i < l->GetCount(); ++i)
      ASSERT_EQ(model[static_cast<std::size_t>(i)].second, l->GetItem(i)) << "step " << step;
    for (Cardinal k = 0; k < 12; ++k) {
      void* want = nullptr;
      for (const auto& [mk, mp] : model)
        if (mk == k) want = mp;
      void* got = nullptr;
      ASSERT_EQ(want != nullptr, l->GetValue(k, got)) << "step " << step << " key " << k;
      if (want) {
        ASSERT_EQ(want, got) << "step " << step << " key " << k;
      }
    }
  }
}

TEST(PollexList3, GetItemOutOfRangeRaisesAndDeleteLogs) {
  LogCapture log;
  auto l = PollexMake(__Get_sList3_Class);
  l->Init(10);
  for (Cardinal k = 1; k <= 3; ++k) l->Add(k, P(k));
  for (Integer i : {3, 5, -1}) {
    try {
      l->GetItem(i);
      // Reached only if GetItem returned without raising, which would otherwise let the test pass
      // unnoticed.
      ADD_FAILURE() << i;
    } catch (const EsListGetItem& e) {
      EXPECT_EQ("TsList3.GetItem Count:3,GetIndex:" + std::to_string(i) + " ", e.what());
    }
  }
  l->Delete(3);
  EXPECT_EQ(3, l->GetCount());
  // The capture covers the whole test, so a count of one also shows that the three raising GetItem
  // calls did not log this text.
  EXPECT_EQ(1, log.Count("Index out of Range"));
}

// ----- Memory list -------------------------------------------------------------------

TEST(PollexMemList3, SizeLimitsRefuseAndStoreNothing) {
  auto l = PollexMake(__Get_sMemList3_Class);
  l->Init(10, 8);
  const char data[9] = "abcdefgh";
  // The blocks hold 8 bytes, so 9 is the first length too many. The length has to be checked
  // before copying, because 1000 would read far behind the 9-byte array.
  for (Integer len : {9, -1, 1000}) {
    EXPECT_THROW(l->Add(1, data, len), EsSizeTooBig) << len;
    EXPECT_EQ(0, l->GetCount());
    EXPECT_FALSE(l->HasKey(1));
  }
  l->Add(1, data, 8);
  l->Add(2, data, 3);
  // A null source with a valid length is accepted and gives a block of zeros.
  l->Add(3, nullptr, 8);
  const auto* b = static_cast<const char*>(l->GetItem(1));
  // memcmp is needed here, since a string comparison would stop at the first zero and not look at
  // the bytes behind it.
  EXPECT_EQ(0, std::memcmp("abc\0\0\0\0\0", b, 8)) << "zero behind the copied bytes";
  EXPECT_EQ(0, std::memcmp("\0\0\0\0\0\0\0\0", l->GetItem(2), 8));
}

// With a repeated key, Remove gives back exactly the block it unlinked: the
// block left in the list stays readable (ASan would report a read of a
// freed block) and the next Add reuses the removed one.
TEST(PollexMemList3, RemoveGivesBackTheBlockItUnlinked) {
  auto l = PollexMake(__Get_sMemList3_Class);
  l->Init(10, 4);
  // Length 4 includes the terminating zero, so the block can be read as a C string later.
  l->Add(7, "old", 4);
  l->Add(7, "new", 4);
  void* newer = nullptr;
  ASSERT_TRUE(l->GetValue(7, newer));
  l->Remove(7);
  ASSERT_EQ(1, l->GetCount());
  void* left = nullptr;
  ASSERT_TRUE(l->GetValue(7, left));
  EXPECT_EQ(left, l->GetItem(0));
  EXPECT_STREQ("old", static_cast<const char*>(left));
  l->Add(8, "abc", 4);
  void* reused = nullptr;
  ASSERT_TRUE(l->GetValue(8, reused));
  // Equal addresses show that the block of "new" went back to the pool. Had the block of "old"
  // been returned instead, this Add would have overwritten the item still in the list.
  EXPECT_EQ(newer, reused);
  EXPECT_STREQ("old", static_cast<const char*>(l->GetItem(0)));

  // Delete by index: the same for the block at that index.
  l->Add(7, "3rd", 4);
  // The list is now old (7), abc (8), 3rd (7). Deleting index 0 must leave key 7 answering with
  // the block of 3rd.
  void* third = l->GetItem(2);
  l->Delete(0);  // "old"
  ASSERT_TRUE(l->GetValue(7, left));
  EXPECT_EQ(third, left);
  EXPECT_STREQ("3rd", static_cast<const char*>(left));
  // Two items are left, so index 2 is out of range. This list raises where the keyed list's Delete
  // only logs.
  EXPECT_THROW(l->Delete(2), EsListGetItem);
  EXPECT_EQ(2, l->GetCount());
}

TEST(PollexMemList3, LoadsAFixtureWithATrailingShortPartAndSavesItBack) {
  Scratch dir;
  auto l = PollexMake(__Get_sMemList3_Class);
  l->Init(10, 8);
  l->LoadFromFile((dir / "memlist3_b8_tail.bin").c_str());
  ASSERT_EQ(3, l->GetCount());
  const Cardinal keys[] = {9, 1, 9};
  // Each 8-byte record starts with its key, and loading files the record under that key, as the
  // lookup of 9 below shows.
  const Cardinal values[] = {900, 100, 901};
  for (Integer i = 0; i < 3; ++i) {
    Cardinal rec[2];
    std::memcpy(rec, l->GetItem(i), 8);
    EXPECT_EQ(keys[i], rec[0]) << i;
    EXPECT_EQ(values[i], rec[1]) << i;
  }
  void* v = nullptr;
  ASSERT_TRUE(l->GetValue(9, v));
  EXPECT_EQ(l->GetItem(2), v) << "the later record of key 9 answers";

  l->SaveToFile((dir / "saved.bin").c_str());
  // The saved file equals the one with whole records only, so the short part at the end was
  // dropped on loading.
  EXPECT_EQ(ReadFile(dir / "memlist3_b8_records.bin"), ReadFile(dir / "saved.bin"));

  // Loading adds behind what is held; a missing file adds nothing.
  l->LoadFromFile((dir / "saved.bin").c_str());
  EXPECT_EQ(6, l->GetCount());
  l->LoadFromFile((dir / "missing.bin").c_str());
  EXPECT_EQ(6, l->GetCount());
  l->Clear();
  EXPECT_EQ(0, l->GetCount());
  l->SaveToFile((dir / "empty.bin").c_str());
  EXPECT_EQ("", ReadFile(dir / "empty.bin"));
}

TEST(PollexMemList3, UnwritableSaveIsLogged) {
  LogCapture log;
  auto l = PollexMake(__Get_sMemList3_Class);
  l->Init(10, 4);
  l->Add(1, "abc", 4);
  l->SaveToFile("/nonexistent-folder/x.bin");
  EXPECT_EQ(1, log.Count("TsMemList3.SaveToFile Error"));
}

// ----- Integer set and packet list -----------------------------------------------------

TEST(PollexIntList3, KeepsEachValueOnceInOrder) {
  auto l = PollexMake(__Get_sIntList3_Class);
  // Six adds leave three values. A repeat changes neither the count nor the place of the first
  // occurrence: 5, -3, 7.
  for (Integer v : {5, 5, -3, 7, 5, -3}) l->Add(v);
  ASSERT_EQ(3, l->GetCount());
  EXPECT_EQ(5, l->GetItem(0));
  EXPECT_EQ(-3, l->GetItem(1));
  EXPECT_EQ(7, l->GetItem(2));
  EXPECT_TRUE(l->HasKey(-3));
  l->Remove(-3);
  EXPECT_FALSE(l->HasKey(-3));
  l->Delete(0);
  ASSERT_EQ(1, l->GetCount());
  EXPECT_EQ(7, l->GetItem(0));
  EXPECT_THROW(l->GetItem(1), EsListGetItem);
  l->Remove(42);
  EXPECT_EQ(1, l->GetCount());
}

TEST(PollexPackList, RecordsCarryTheirHeaderAndData) {
  auto l = PollexMake(__Get_sPackList_Class);
  // One byte more than the largest record data, so the refused length of 1501 is still backed by
  // real memory.
  std::vector<Byte> data(1501);
  // The product is cut to a byte, so i = 37 gives 259 - 256 = 3. Neighbouring bytes differ, which
  // lets a shifted copy show.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<Byte>(i * 7);
  l->Add(1, 100, 0x0100007F, 5202, data.data(), 1500);
  l->Add(2, 100, 0x0200007F, 80, data.data(), 3);
  l->Add(3, 200, 0, 0, nullptr, 10);
  EXPECT_THROW(l->Add(4, 300, 0, 0, data.data(), 1501), EsSizeTooBig);
  EXPECT_THROW(l->Add(4, 300, 0, 0, data.data(), -1), EsSizeTooBig);
  EXPECT_FALSE(l->HasKey(300));
  ASSERT_EQ(3, l->GetCount());

  TsPackListItem r;
  // Filling the record with 0xEE first makes a field that GetPack leaves unwritten stand out,
  // Reserved above all.
  std::memset(&r, 0xEE, sizeof r);
  ASSERT_TRUE(l->GetPack(0, &r));
  EXPECT_EQ(1u, r.Tag);
  EXPECT_EQ(100u, r.Key);
  EXPECT_EQ(0x0100007Fu, r.IP);
  EXPECT_EQ(5202, r.Port);
  EXPECT_EQ(0, r.Reserved);
  EXPECT_EQ(1500u, r.Size);
  EXPECT_EQ(0, std::memcmp(data.data(), r.Data, 1500));

  // The newest record of a key answers; the bytes behind its data are zero.
  ASSERT_TRUE(l->GetPackByKey(100, &r));
  EXPECT_EQ(2u, r.Tag);
  EXPECT_EQ(3u, r.Size);
  EXPECT_EQ(0, std::memcmp(data.data(), r.Data, 3));
  // r still held 1500 bytes of the first record before this call, so zeros here show that the
  // whole data area is replaced.
  for (int i = 3; i < PackListDataSize; ++i) ASSERT_EQ(0, r.Data[i]) << i;
  ASSERT_TRUE(l->GetPack(2, &r));
  EXPECT_EQ(10u, r.Size);
  EXPECT_EQ(0, r.Data[0]);

  EXPECT_FALSE(l->GetPack(3, &r));
  EXPECT_FALSE(l->GetPack(-1, &r));
  EXPECT_FALSE(l->GetPack(0, nullptr));
  EXPECT_FALSE(l->GetPackByKey(999, &r));
  // Only the newest record of key 100, tag 2, goes; the older one with tag 1 answers again.
  l->Remove(100);
  ASSERT_TRUE(l->GetPackByKey(100, &r));
  EXPECT_EQ(1u, r.Tag);
  l->Clear();
  EXPECT_EQ(0, l->GetCount());
}

}  // namespace
