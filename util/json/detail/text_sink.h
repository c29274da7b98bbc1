// util/json/detail/text_sink.h
#pragma once
// The writer's output buffer: raw stores into room reserved ahead, so each member
// costs a few stores instead of several checked appends. Its text is appended to the
// caller's builder once at the end.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace zorv::json::detail {

class TextSink {
 public:
  TextSink() { Grow(4096); }

  // Room for n more characters.
  void Reserve(size_t n) {
    if (cap_ - size_ < n) Grow(size_ + n);
  }
  void Put(char c) { buf_[size_++] = c; }
  void Put(std::string_view s) {
    std::memcpy(buf_.get() + size_, s.data(), s.size());
    size_ += s.size();
  }
  // s with the writer's backslash escapes; reserves its own room.
  void PutEscaped(std::string_view s);

  size_t size() const { return size_; }
  char& At(size_t i) { return buf_[i]; }
  std::string_view View() const { return {buf_.get(), size_}; }

 private:
  void Grow(size_t need) {
    size_t cap = cap_ ? cap_ * 2 : 4096;
    while (cap < need) cap *= 2;
    std::unique_ptr<char[]> bigger(new char[cap]);
    if (size_) std::memcpy(bigger.get(), buf_.get(), size_);
    buf_ = std::move(bigger);
    cap_ = cap;
  }

  std::unique_ptr<char[]> buf_;
  size_t size_ = 0;
  size_t cap_ = 0;
};

}  // namespace zorv::json::detail
