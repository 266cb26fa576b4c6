// Runs the bytes as a sequence of operations on a memory hash, a memory list,
// a queue, a packet cache and the memory manager, and checks each against a
// plain model.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "uv4Hash.h"
#include "uv4List.h"
#include "uv4MemMng.h"
#include "uv4PackList.h"
#include "uv4Queue.h"

namespace {

// Consumes the input from the front; once n is 0 each read gives 0, so the last operation runs
// with zero operands.
struct Reader {
  const std::uint8_t* p;
  std::size_t n;
  std::uint8_t u8() {
    if (!n) return 0;
    --n;
    return *p++;
  }
  std::uint16_t u16() { return static_cast<std::uint16_t>(u8() | u8() << 8); }
};

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader r{data, size};
  auto hash = MakeIntf<Tv4MemHash>();
  auto list = MakeIntf<Tv4MemList>();
  auto queue = MakeIntf<Tv4Queue>();
  auto cache = MakeIntf<Tv4PackCache>();
  // The manager is kept across inputs, unlike the containers above, which is why it is cleared at
  // the end.
  static const TIntf<Tv4MemMng> mng = MakeIntf<Tv4MemMng>();
  std::map<Cardinal, std::string> hashModel;
  std::vector<std::pair<Cardinal, std::string>> listModel;
  std::deque<Cardinal> queueModel;
  std::deque<std::string> cacheModel;
  std::unordered_map<void*, Integer> blocks;
  static std::vector<Byte> buf(51216);

  while (r.n) {
    const std::uint8_t op = r.u8();
    // Gives 192 possible keys up to 18902, all with remainder 0, 1 or 2 by 300, so up to 64 keys
    // meet in one bucket.
    const Cardinal key = r.u8() % 64 * 300 + r.u8() % 3;  // shared buckets
    const std::uint16_t len = r.u16() % 3000;
    const std::string payload(len, static_cast<char>(op));
    switch (op % 10) {
      case 0:
        hash->Add(key, payload.data(), len);
        // Adding replaces what the key held, and an empty payload leaves the key absent: after
        // adding 5 bytes and then 0 bytes under one key, a lookup must fail.
        hashModel.erase(key);
        if (len) hashModel[key] = payload;
        break;
      case 1:
        Check(hash->Remove(key) == (hashModel.erase(key) == 1));
        break;
      case 2: {
        void* v = nullptr;
        auto it = hashModel.find(key);
        Check(hash->GetValue(key, v) == (it != hashModel.end()));
        if (v) Check(std::memcmp(v, it->second.data(), it->second.size()) == 0);
        Check(hash->GetCount() == static_cast<Integer>(hashModel.size()));
        break;
      }
      case 3: {
        // Runs from -2 to 5. A position below 0 or beyond the count means the end: with 3 entries,
        // -1 and 5 both append. An empty payload is not inserted at all.
        const Integer at = static_cast<Integer>(len % 8) - 2;
        list->Insert(at, key, payload.data(), len);
        if (len) {
          const auto pos = at >= 0 && static_cast<std::size_t>(at) <= listModel.size()
                               ? listModel.begin() + at
                               : listModel.end();
          listModel.insert(pos, {key, payload});
        }
        break;
      }
      case 4: {
        bool had = false;
        // Keys may repeat in the list; only the first match goes, and later ones stay.
        for (auto it = listModel.begin(); it != listModel.end(); ++it)
          if (it->first == key) {
            listModel.erase(it);
            had = true;
            break;
          }
        Check(list->Remove(key) == had);
        Check(list->GetCount() == static_cast<Integer>(listModel.size()));
        break;
      }
      case 5:
        queue->Push(key);
        queueModel.push_back(key);
        break;
      case 6: {
        const Cardinal want = queueModel.empty() ? 0 : queueModel.front();
        if (!queueModel.empty()) queueModel.pop_front();
        Check(queue->Pop() == want);
        break;
      }
      case 7:
        // The cache may refuse a payload, so the model follows its answer.
        if (cache->PushLarge(key, 1, 2, payload.data(), len)) cacheModel.push_back(payload);
        break;
      case 8: {
        auto* item = reinterpret_cast<TPackItem*>(buf.data());
        // An odd len offers the whole buffer, an even one only len bytes, so packets that do not
        // fit are common.
        const Integer cap = static_cast<Integer>(len % 2 ? buf.size() : len);
        const bool got = cache->Pop(item, cap);
        if (cacheModel.empty()) {
          Check(!got);
          break;
        }
        const std::string want = cacheModel.front();
        // The front packet is gone even when Pop fails for lack of room. A payload of 100 bytes
        // needs a cap of at least 116; with less, got is false and the packet is lost.
        cacheModel.pop_front();
        Check(got == (16 + want.size() <= static_cast<std::size_t>(cap)));
        if (got) Check(item->Size == want.size() && std::memcmp(item->Data(), want.data(), want.size()) == 0);
        break;
      }
      case 9: {
        if (len % 3 == 0 && !blocks.empty()) {
          auto it = blocks.begin();
          // The range must be checked while the block is still live. The second free of the same
          // address must be refused with -1, and only then is the model's entry dropped.
          Check(mng->CheckRange(it->first, it->second));
          Check(mng->FreeMem2(it->first) == 0);
          Check(mng->FreeMem2(it->first) == -1);
          blocks.erase(it);
        } else {
          // Goes from -5 at len 0 to 20988 at len 2999. Only len 0 gives a size that is not
          // positive, for which null is expected.
          const Integer n = static_cast<Integer>(len) * 7 - 5;
          void* p = mng->GetMem2(n);
          Check((p != nullptr) == (n > 0));
          if (p) {
            // emplace fails if the address is already in the map, that is, if the manager handed
            // out a block still in use.
            Check(blocks.emplace(p, n).second);
            std::memset(p, 0xAB, static_cast<std::size_t>(n));
          }
        }
        break;
      }
    }
  }
  // Snapshot order: buckets ascending, newest first inside a bucket.
  _pKeyA items = nullptr;
  const Integer n = hash->GetKeyA(items);
  Check(n == static_cast<Integer>(hashModel.size()));
  // Keys 600, 18901 and 2 are in order, as their buckets are 0, 1 and 2. With fewer than two items
  // the loop does not run.
  for (Integer i = 1; i < n; ++i) Check(items[i - 1].key % 300 <= items[i].key % 300);
  hash->FreeKeyA(items);
  // The blocks map ends with this call, so blocks still held must go now; the next input could not
  // name them.
  mng->Clear();
  return 0;
}
