// Operation sequences on the lamp-wheel containers, each held to a plain
// standard-library model: TsHash and TsMemHash to a map, TsList to a
// vector, TsQueue and TsPackList to a deque. Each input byte (and the
// bytes after it) picks one operation; any disagreement aborts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "uqzStartup.h"
#include "uqzThreadSafe.h"

namespace {

// The do/while makes the macro a single statement, so it can follow an if without braces.
#define CHECK(c) \
  do {           \
    if (!(c)) std::abort(); \
  } while (0)

// Reads the input front to back. Past the end Byte gives 0, so an operation cut short still runs,
// with zeros as its operands.
struct TReader {
  const std::uint8_t* p;
  std::size_t n;
  std::size_t at = 0;
  bool More() const { return at < n; }
  std::uint8_t Byte() { return at < n ? p[at++] : 0; }
  // Two bytes make a key from 0 to 765000 (255 * 2999 + 255). As 255 is below 2999, different byte
  // pairs never give the same key.
  std::uint32_t Key() { return static_cast<std::uint32_t>(Byte()) * 2999u + Byte(); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built on the first run and never deleted, so it outlives the containers, which are made anew
  // for each input.
  static TqzStartup* startup = [] {
    TqzStartup::TOptions o;
    o.PoolCapacity = 200000;
    o.LogPort = 9;  // discard
    return new TqzStartup(o);
  }();
  (void)startup;
  TsHash hash;
  std::map<std::uint32_t, void*> hash_model;
  TsMemHash mem;
  std::map<std::uint32_t, std::string> mem_model;
  TsList list;
  std::vector<std::pair<Integer, void*>> list_model;
  TsQueue queue;
  std::deque<std::uint32_t> queue_model;
  TsPackList packs;
  std::deque<std::string> packs_model;
  // Case 11 offers at most the header plus 255 bytes, so this buffer is always large enough.
  std::vector<std::uint8_t> rec(PackItemHeaderSize + 300);

  TReader r{data, size};
  while (r.More()) {
    const std::uint8_t op = r.Byte();
    switch (op % 14) {
      case 0: {
        const std::uint32_t k = r.Key();
        // The added 1 keeps the value from being null; it is only compared, never followed as a
        // pointer.
        void* v = reinterpret_cast<void*>(static_cast<std::uintptr_t>(r.Byte()) + 1);
        CHECK(hash.Add(k, v));
        // Adding a key that is already there must succeed and replace its value, as this
        // assignment does.
        hash_model[k] = v;
        break;
      }
      case 1: {
        const std::uint32_t k = r.Key();
        CHECK(hash.Delete(k) == (hash_model.erase(k) == 1));
        break;
      }
      case 2: {
        const std::uint32_t k = r.Key();
        void* v = nullptr;
        const bool has = hash.Get(k, v);
        auto it = hash_model.find(k);
        CHECK(has == (it != hash_model.end()));
        if (has) CHECK(v == it->second);
        break;
      }
      case 3: {
        const std::uint32_t k = r.Key();
        // Length 0 is possible, and an empty record must still be stored and counted.
        const std::string s(r.Byte(), static_cast<char>(op));
        CHECK(mem.Add(k, s.data(), static_cast<Integer>(s.size())));
        mem_model[k] = s;
        break;
      }
      case 4: {
        const std::uint32_t k = r.Key();
        void* v = nullptr;
        auto it = mem_model.find(k);
        CHECK(mem.Get(k, v) == (it != mem_model.end()));
        if (it != mem_model.end()) CHECK(std::memcmp(v, it->second.data(), it->second.size()) == 0);
        if (r.Byte() & 1) {
          // The iterator was taken before the deletion and points into the model, so it still
          // tells whether the key was there.
          CHECK(mem.Delete(k) == (it != mem_model.end()));
          if (it != mem_model.end()) mem_model.erase(it);
        }
        break;
      }
      case 5: {
        const Integer k = r.Byte();
        // The list's own address is just a handy non-null value. Equal keys are kept as separate
        // entries.
        list.Add(k, &list);
        list_model.emplace_back(k, &list);
        break;
      }
      case 6: {
        // Runs from -2 to 253, so negative indexes and ones past the end are tried; Delete must
        // refuse both and change nothing.
        const Integer i = static_cast<Integer>(r.Byte()) - 2;
        const bool ok = i >= 0 && i < static_cast<Integer>(list_model.size());
        CHECK(list.Delete(i) == ok);
        if (ok) list_model.erase(list_model.begin() + i);
        break;
      }
      case 7: {
        const Integer i = static_cast<Integer>(r.Byte()) - 2;
        const bool ok = i >= 0 && i < static_cast<Integer>(list_model.size());
        // An index out of range must give null and key 0.
        CHECK(list.GetItems(i) == (ok ? list_model[static_cast<std::size_t>(i)].second : nullptr));
        CHECK(list.GetKey(i) == (ok ? list_model[static_cast<std::size_t>(i)].first : 0));
        break;
      }
      case 8: {
        const std::uint32_t n = r.Byte() * 40u + 1;  // long runs reach the compaction
        for (std::uint32_t i = 0; i < n; ++i) {
          // op is at least 8 in this case, so no pushed value is 0, and the 0 that Pop gives for
          // an empty queue cannot be mistaken for an entry.
          CHECK(queue.Push(i + op));
          queue_model.push_back(i + op);
        }
        break;
      }
      case 9: {
        // Takes up to 10201 values, often more than were pushed, so popping an empty queue is
        // covered too.
        const std::uint32_t n = r.Byte() * 40u + 1;
        for (std::uint32_t i = 0; i < n; ++i) {
          const std::uint32_t want = queue_model.empty() ? 0 : queue_model.front();
          if (!queue_model.empty()) queue_model.pop_front();
          CHECK(queue.Pop() == want);
        }
        break;
      }
      case 10: {
        const std::string s(r.Byte(), static_cast<char>(op));
        CHECK(packs.Add(op, 1, 2, s.data(), static_cast<Integer>(s.size())));
        packs_model.push_back(s);
        break;
      }
      case 11: {
        const Integer cap = static_cast<Integer>(PackItemHeaderSize) + r.Byte();
        auto* item = reinterpret_cast<TPackItem*>(rec.data());
        const bool got = packs.GetFirst(item, cap);
        CHECK(got == !packs_model.empty());
        if (got) {
          const std::string& want = packs_model.front();
          // GetFirst leaves the entry in place. When the payload does not fit it still returns
          // true but reports Size 0: with 10 bytes waiting and room for 9 after the header, the
          // else branch applies.
          if (want.size() <= static_cast<std::size_t>(cap - PackItemHeaderSize)) {
            CHECK(item->Size == want.size());
            CHECK(std::memcmp(item->Data(), want.data(), want.size()) == 0);
          } else {
            CHECK(item->Size == 0);
          }
        }
        break;
      }
      case 12:
        // On an empty list this must do nothing, as the model does.
        packs.DeleteFirst();
        if (!packs_model.empty()) packs_model.pop_front();
        break;
      case 13:
        // The operation byte itself chooses: 13 has this bit clear and empties mem, 27 has it set
        // and empties hash.
        if (op & 0x10) {
          hash.Clear();
          hash_model.clear();
        } else {
          mem.Clear();
          mem_model.clear();
        }
        break;
    }
    // All counts are compared after every operation, so a container changed by mistake is caught
    // at that step and not at a later lookup.
    CHECK(hash.Count() == static_cast<Integer>(hash_model.size()));
    CHECK(mem.Count() == static_cast<Integer>(mem_model.size()));
    CHECK(list.Count() == static_cast<Integer>(list_model.size()));
    CHECK(queue.Count() == static_cast<Integer>(queue_model.size()));
    CHECK(packs.Count() == static_cast<Integer>(packs_model.size()));
  }
  return 0;
}
