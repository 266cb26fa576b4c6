// Reference-counted interfaces.
//
// Every interface starts with the three reference-counting operations
// (query, add a reference, release a reference); implementations derive from
// TIntfImpl<I>, which keeps the count. Callers hold TIntf<I>.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <utility>

struct TGUID {
  std::uint32_t D1;
  std::uint16_t D2;
  std::uint16_t D3;
  std::uint8_t D4[8];
  friend bool operator==(const TGUID& a, const TGUID& b) {
    return std::memcmp(&a, &b, sizeof(TGUID)) == 0;
  }
};

constexpr std::int32_t S_OK = 0;
constexpr std::int32_t E_NOINTERFACE = static_cast<std::int32_t>(0x80004002u);

class IInterface {
 public:
  virtual std::int32_t QueryInterface(const TGUID& iid, void** obj) = 0;
  virtual std::int32_t AddRef() = 0;
  virtual std::int32_t Release() = 0;

 protected:
  IInterface() = default;
  IInterface(const IInterface&) = default;
  IInterface& operator=(const IInterface&) = default;
  ~IInterface() = default;  // objects die through Release only
};

// Implements the reference count for one interface I (which derives from
// IInterface). The object deletes itself when the last reference goes.
template <class I>
class TIntfImpl : public I {
 public:
  std::int32_t QueryInterface(const TGUID&, void** obj) override {
    if (obj) *obj = nullptr;
    return E_NOINTERFACE;  // no code queries one interface for another
  }
  std::int32_t AddRef() override {
    return refs_.fetch_add(1, std::memory_order_relaxed) + 1;
  }
  std::int32_t Release() override {
    const std::int32_t left = refs_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }
  std::int32_t RefCount() const { return refs_.load(std::memory_order_relaxed); }

  TIntfImpl(const TIntfImpl&) = delete;
  TIntfImpl& operator=(const TIntfImpl&) = delete;

 protected:
  TIntfImpl() = default;
  virtual ~TIntfImpl() = default;

 private:
  std::atomic<std::int32_t> refs_{0};
};

// Smart pointer holding one reference to an interface.
template <class T>
class TIntf {
 public:
  TIntf() = default;
  TIntf(std::nullptr_t) {}
  // Takes a new reference to p.
  explicit TIntf(T* p) : p_(p) {
    if (p_) p_->AddRef();
  }
  TIntf(const TIntf& o) : p_(o.p_) {
    if (p_) p_->AddRef();
  }
  TIntf(TIntf&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  TIntf(const TIntf<U>& o) : p_(o.get()) {
    if (p_) p_->AddRef();
  }
  ~TIntf() { reset(); }

  TIntf& operator=(const TIntf& o) {
    TIntf(o).swap(*this);
    return *this;
  }
  TIntf& operator=(TIntf&& o) noexcept {
    TIntf(std::move(o)).swap(*this);
    return *this;
  }
  TIntf& operator=(std::nullptr_t) {
    reset();
    return *this;
  }

  // Adopts a reference already counted for the caller (a factory's output).
  static TIntf Adopt(T* p) {
    TIntf r;
    r.p_ = p;
    return r;
  }
  // Gives up the reference without releasing it.
  T* Detach() { return std::exchange(p_, nullptr); }

  void reset() {
    if (T* p = std::exchange(p_, nullptr)) p->Release();
  }
  void swap(TIntf& o) noexcept { std::swap(p_, o.p_); }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  // For factories: out parameter receiving an already counted reference.
  T** put() {
    reset();
    return &p_;
  }
  friend bool operator==(const TIntf& a, const TIntf& b) { return a.p_ == b.p_; }

 private:
  T* p_ = nullptr;
};

// Creates an implementation object and returns it held by one reference.
template <class Impl, class... Args>
TIntf<Impl> MakeIntf(Args&&... args) {
  return TIntf<Impl>(new Impl(std::forward<Args>(args)...));
}
