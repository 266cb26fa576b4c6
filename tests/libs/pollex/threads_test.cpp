// Every lock wrapper and both caches between a producer and a consumer
// thread: each of 100,000 items arrives exactly once. Run in the
// ThreadSanitizer build (-DDUNSO_TSAN=ON) this also shows the locking is
// complete.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "uPollexExports.h"

namespace {

// Each maker function builds one container and wraps it in a Channel, a pair of closures that hide
// how items go in and come out. The test body then runs put on one thread with the numbers 1 to
// kItems and take on another until as many items have arrived. Containers behind a lock wrapper
// are reached through With, which holds the lock for one whole step, while the two caches are
// called directly and do their own locking. Every item carries its own number, so lost, doubled or
// mixed-up items show in the counts or in the checks inside take.
constexpr int kItems = 100000;

// The number itself is stored as the pointer value, and nothing here ever dereferences it.
void* P(std::uintptr_t v) { return reinterpret_cast<void*>(v); }

// Runs F(inner) between the wrapper's Lock and Unlock.
template <class IInner, class W, class F>
auto With(const TIntf<W>& w, F&& f) {
  // Locals are destroyed in reverse order, so the wrapper is unlocked first and the inner
  // reference is dropped after that.
  TIntf<IInner> inner;
  w->Lock(inner.put());
  // The destructor unlocks on every way out, including an exception thrown by f, which would
  // otherwise leave the other thread blocked.
  struct Unlocker {
    W* w;
    ~Unlocker() { w->Unlock(); }
  } unlock{w.get()};
  // The plain auto return type makes the result a value, finished before the unlock, so no
  // reference into the container leaves the lock.
  return f(*inner);
}

// One container as the two threads see it.
struct Channel {
  std::function<void(int)> put;
  // An empty container gives nullopt at once instead of waiting, and the caller tries again.
  std::function<std::optional<int>()> take;  // both hold the container
};

using Maker = Channel (*)();

Channel HashChannel() {
  auto w = PollexMake(__Get_sThreadSafe_Hash_Class);
  w->Init(1000);
  // A hash has no first item, so the consumer asks for the keys 1, 2, 3 in turn. The counter sits
  // behind a shared pointer because the closure is const and may be copied by std::function; only
  // take uses it.
  auto next = std::make_shared<int>(1);
  return {[w](int i) { With<IsHash>(w, [&](IsHash& h) { h.Add(static_cast<Cardinal>(i), P(i)); }); },
          [w, next]() -> std::optional<int> {
            return With<IsHash>(w, [&](IsHash& h) -> std::optional<int> {
              void* v = nullptr;
              // The lookup and the removal share one hold of the lock, and the counter moves on
              // only after a hit.
              if (!h.GetValue(static_cast<Cardinal>(*next), v)) return std::nullopt;
              EXPECT_EQ(1, h.Remove(static_cast<Cardinal>(*next)));
              ++*next;
              return static_cast<int>(reinterpret_cast<std::uintptr_t>(v));
            });
          }};
}

Channel MemChannel() {
  auto w = PollexMake(__Get_sThreadSafe_Mem_Class);
  w->Init(sizeof(int));
  // The blocks travel through a plain queue; the pool is used from both
  // threads through the wrapper.
  struct Queue {
    std::mutex mu;
    std::deque<void*> q;
  };
  auto q = std::make_shared<Queue>();
  return {[w, q](int i) {
            // Only the allocation needs the pool's lock. The block belongs to this thread until it
            // is queued, so it can be filled outside the lock.
            void* b = With<IsMem>(w, [&](IsMem& m) { return m.GetMem(sizeof(int)); });
            std::memcpy(b, &i, sizeof i);
            // The queue's mutex also makes the bytes written above visible to the consumer that
            // takes the block out.
            std::lock_guard l(q->mu);
            q->q.push_back(b);
          },
          [w, q]() -> std::optional<int> {
            void* b;
            {
              std::lock_guard l(q->mu);
              if (q->q.empty()) return std::nullopt;
              b = q->q.front();
              q->q.pop_front();
            }
            int v;
            std::memcpy(&v, b, sizeof v);
            // The value is copied out first, because a freed block may be handed to the producer
            // again. Blocks are thus allocated on one thread and freed on the other.
            With<IsMem>(w, [&](IsMem& m) { m.FreeMem(b); });
            return v;
          }};
}

Channel LinkListChannel() {
  auto w = PollexMake(__Get_sThreadSafe_LinkList_Class);
  return {[w](int i) { With<IsLinkList>(w, [&](IsLinkList& l) { l.Add(static_cast<Cardinal>(i), P(i)); }); },
          [w]() -> std::optional<int> {
            return With<IsLinkList>(w, [&](IsLinkList& l) -> std::optional<int> {
              if (l.GetCount() == 0) return std::nullopt;
              TsLinkItem item{};
              l.Get(0, item);
              // Key and pointer were stored as the same number, so a difference would mean a
              // half-written or mixed item.
              EXPECT_EQ(P(item.Key), item.Ptr);
              EXPECT_EQ(1, l.Delete(0));
              return static_cast<int>(item.Key);
            });
          }};
}

Channel List3Channel() {
  auto w = PollexMake(__Get_sThreadSafe_sList3_Class);
  w->Init(1000);
  return {[w](int i) { With<IsList3>(w, [&](IsList3& l) { l.Add(static_cast<Cardinal>(i), P(i)); }); },
          [w]() -> std::optional<int> {
            return With<IsList3>(w, [&](IsList3& l) -> std::optional<int> {
              if (l.GetCount() == 0) return std::nullopt;
              // The stored pointer equals the key, so the item found by position can be looked up
              // and removed by key, which checks that both views agree.
              const auto v = reinterpret_cast<std::uintptr_t>(l.GetItem(0));
              void* by_key = nullptr;
              EXPECT_TRUE(l.GetValue(static_cast<Cardinal>(v), by_key));
              EXPECT_EQ(P(v), by_key);
              l.Remove(static_cast<Cardinal>(v));
              return static_cast<int>(v);
            });
          }};
}

Channel MemList3Channel() {
  auto w = PollexMake(__Get_sThreadSafe_sMemList3_Class);
  w->Init(1000, sizeof(int));
  return {[w](int i) {
            // The address is that of the lambda's own parameter, which is gone after the call, so
            // the test relies on the list copying the bytes.
            With<IsMemList3>(w, [&](IsMemList3& l) { l.Add(static_cast<Cardinal>(i), &i, sizeof i); });
          },
          [w]() -> std::optional<int> {
            return With<IsMemList3>(w, [&](IsMemList3& l) -> std::optional<int> {
              if (l.GetCount() == 0) return std::nullopt;
              int v;
              // The bytes are copied before Delete, after which the item's memory can no longer be
              // relied on.
              std::memcpy(&v, l.GetItem(0), sizeof v);
              l.Delete(0);
              return v;
            });
          }};
}

Channel IntList3Channel() {
  auto w = PollexMake(__Get_sThreadSafes_IntList3_Class);
  return {[w](int i) { With<IsIntList3>(w, [&](IsIntList3& l) { l.Add(i); }); },
          [w]() -> std::optional<int> {
            return With<IsIntList3>(w, [&](IsIntList3& l) -> std::optional<int> {
              if (l.GetCount() == 0) return std::nullopt;
              // The value is read and deleted under one lock, so index 0 means the same item in
              // both calls.
              const int v = l.GetItem(0);
              l.Delete(0);
              return v;
            });
          }};
}

Channel PackListChannel() {
  auto w = PollexMake(__Get_sThreadSafe_sPackList_Class);
  return {[w](int i) {
            With<IsPackList>(w, [&](IsPackList& l) {
              // The number goes in both as a field and as the data; the two constants are the same
              // for every item and are not checked.
              l.Add(static_cast<Cardinal>(i), static_cast<Cardinal>(i), 0x0100007F, 7, &i, sizeof i);
            });
          },
          [w]() -> std::optional<int> {
            return With<IsPackList>(w, [&](IsPackList& l) -> std::optional<int> {
              TsPackListItem r;
              // A failed GetPack for index 0 serves as the test for an empty list.
              if (!l.GetPack(0, &r)) return std::nullopt;
              int v;
              std::memcpy(&v, r.Data, sizeof v);
              // The tag and the data were written together, so they must still match when read.
              EXPECT_EQ(static_cast<Cardinal>(v), r.Tag);
              l.Delete(0);
              return v;
            });
          }};
}

Channel PackCacheChannel() {
  auto c = PollexMake(__Get_sPackCache_Class);
  c->Init(64);
  // The cache is called without With, so its own locking is what the two threads put to the test.
  return {[c](int i) { c->Push(static_cast<Cardinal>(i), 0, 0, &i, sizeof i); },
          [c]() -> std::optional<int> {
            TsCachePack* p = nullptr;
            if (!c->Pop(p)) return std::nullopt;
            int v;
            std::memcpy(&v, p->Data, sizeof v);
            EXPECT_EQ(static_cast<Cardinal>(v), p->Tag);
            // Pop hands the pack over to the caller, who gives it back here once the number has
            // been copied.
            c->FreePack(p);
            return v;
          }};
}

Channel SendCacheChannel() {
  auto c = PollexMake(__Get_sSendCache_Class);
  c->Init(64);
  return {[c](int i) { c->Add(static_cast<Cardinal>(i), 0, 0, &i, sizeof i); },
          [c]() -> std::optional<int> {
            TsCachePack* p = nullptr;
            // PeekFirst leaves the pack in the cache until DeleteFirst. The two calls are separate
            // steps, which works because there is just one consumer; with two, both could peek at
            // the same pack.
            if (c->GetCount() <= 0 || !c->PeekFirst(p)) return std::nullopt;
            int v;
            std::memcpy(&v, p->Data, sizeof v);
            c->DeleteFirst();
            return v;
          }};
}

struct Case {
  const char* name;
  Maker make;
};

// GoogleTest finds this function by argument type and prints the name in place of the raw bytes of
// the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class PollexThreads : public ::testing::TestWithParam<Case> {};

TEST_P(PollexThreads, ProducerAndConsumerLoseNothing) {
  Channel ch = GetParam().make();
  // The extra element lets the numbers 1 to kItems serve as indexes directly, and element 0 stays
  // unused.
  std::vector<int> seen(kItems + 1, 0);
  std::thread producer([&] {
    for (int i = 1; i <= kItems; ++i) ch.put(i);
  });
  std::thread consumer([&] {
    // Every item taken counts, even a wrong one. A doubled item therefore ends the loop early and
    // leaves another number unseen, while a lost one keeps the loop running.
    for (int got = 0; got < kItems;) {
      const auto v = ch.take();
      if (!v) {
        std::this_thread::yield();
        continue;
      }
      if (*v >= 1 && *v <= kItems) ++seen[static_cast<std::size_t>(*v)];
      ++got;
    }
  });
  producer.join();
  consumer.join();
  // Both threads have been joined by now, so seen can be read without a lock. A number counts as
  // wrong whether it arrived never or more than once.
  int wrong = 0;
  for (int i = 1; i <= kItems; ++i) wrong += seen[static_cast<std::size_t>(i)] != 1;
  EXPECT_EQ(0, wrong);
  EXPECT_FALSE(ch.take().has_value()) << "nothing left over";
}

// The case name becomes the end of the test name, so it must be unique and use only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Wrappers, PollexThreads,
                         ::testing::Values(Case{"Hash", HashChannel}, Case{"Mem", MemChannel},
                                           Case{"LinkList", LinkListChannel},
                                           Case{"List3", List3Channel},
                                           Case{"MemList3", MemList3Channel},
                                           Case{"IntList3", IntList3Channel},
                                           Case{"PackList", PackListChannel},
                                           Case{"PackCache", PackCacheChannel},
                                           Case{"SendCache", SendCacheChannel}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
