// util/json/detail/small_text.h
#pragma once
// The text of a JSON value: up to 16 bytes inside the value itself (names, numbers and
// short words are almost all that short), longer texts in one pooled block. Keeps a
// value node at 48 bytes, a third of what a std::string member made it.

#include <cstdint>
#include <cstring>
#include <string_view>

#include "util/json/detail/node_pool.h"

namespace zorv::json::detail {

class SmallText {
 public:
  static constexpr uint32_t kInline = 16;

  SmallText() = default;
  explicit SmallText(std::string_view s) { Assign(s.data(), static_cast<uint32_t>(s.size())); }
  SmallText(const SmallText& o) { Assign(o.data(), o.size_); }
  SmallText& operator=(const SmallText& o) {
    if (this != &o) {
      Release();
      Assign(o.data(), o.size_);
    }
    return *this;
  }
  ~SmallText() { Release(); }

  uint32_t size() const { return size_; }
  const char* data() const { return size_ <= kInline ? buf_ : HeapPointer(); }
  std::string_view view() const { return {data(), size_}; }

 private:
  char* HeapPointer() const {
    char* p;
    std::memcpy(&p, buf_, sizeof p);
    return p;
  }
  void Assign(const char* s, uint32_t n) {
    size_ = n;
    char* to = buf_;
    if (n > kInline) {
      to = static_cast<char*>(PoolAllocate(n));
      std::memcpy(buf_, &to, sizeof to);
      std::memcpy(to, s, n);
      return;
    }
    // Short copies without a library call and without reading past s + n.
    if (n >= 8) {
      uint64_t a, b;
      std::memcpy(&a, s, 8);
      std::memcpy(&b, s + n - 8, 8);
      std::memcpy(to, &a, 8);
      std::memcpy(to + n - 8, &b, 8);
    } else if (n >= 4) {
      uint32_t a, b;
      std::memcpy(&a, s, 4);
      std::memcpy(&b, s + n - 4, 4);
      std::memcpy(to, &a, 4);
      std::memcpy(to + n - 4, &b, 4);
    } else {
      for (uint32_t i = 0; i < n; ++i) to[i] = s[i];
    }
  }
  void Release() {
    if (size_ > kInline) PoolFree(HeapPointer(), size_);
    size_ = 0;
  }

  char buf_[kInline];
  uint32_t size_ = 0;
};

}  // namespace zorv::json::detail
