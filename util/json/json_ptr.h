// util/json/json_ptr.h
#pragma once
// Shared ownership of JSON nodes: a node may sit in several tables, so each keeps a
// plain (not atomic) count; a tree is used by one thread at a time. Destroying a node
// never recurses into its members: a deep tree read from outside text is freed by a
// loop, so nesting depth cannot exhaust the stack.

#include <cstdint>
#include <utility>

namespace zorv::json {

class JsonNode;

namespace detail {
// Deletes `node`, queueing the members it releases instead of recursing.
void DestroyNode(JsonNode* node);
}  // namespace detail

template <class T>
class Ptr {
 public:
  Ptr() = default;
  Ptr(std::nullptr_t) {}
  explicit Ptr(T* p) : p_(p) { if (p_) p_->AddRef(); }
  Ptr(const Ptr& o) : p_(o.p_) { if (p_) p_->AddRef(); }
  Ptr(Ptr&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U>
  Ptr(const Ptr<U>& o) : p_(o.get()) { if (p_) p_->AddRef(); }
  template <class U>
  Ptr(Ptr<U>&& o) noexcept : p_(o.release()) {}
  ~Ptr() { if (p_) p_->ReleaseRef(); }

  Ptr& operator=(Ptr o) noexcept {
    std::swap(p_, o.p_);
    return *this;
  }

  T* get() const { return p_; }
  T* operator->() const { return p_; }
  T& operator*() const { return *p_; }
  explicit operator bool() const { return p_ != nullptr; }
  T* release() { return std::exchange(p_, nullptr); }
  friend bool operator==(const Ptr& a, const Ptr& b) { return a.p_ == b.p_; }

 private:
  T* p_ = nullptr;
};

template <class T, class... A>
Ptr<T> MakeNode(A&&... args) {
  return Ptr<T>(new T(std::forward<A>(args)...));
}

// The counting part of every node.
class RefCounted {
 public:
  void AddRef() const { ++refs_; }
  void ReleaseRef() const;
  uint32_t refCount() const { return refs_; }

 protected:
  RefCounted() = default;
  RefCounted(const RefCounted&) {}
  RefCounted& operator=(const RefCounted&) { return *this; }
  ~RefCounted() = default;

 private:
  mutable uint32_t refs_ = 0;
};

}  // namespace zorv::json
