// platform/engine/byte_stream.h
#pragma once
// The smallest readable byte stream: what framework code needs to drain a stream
// that some platform service hands it. The reader owns the position; whoever drains
// a stream closes it. Not thread safe: one reader at a time.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace engine {

class ByteStream {
 public:
  virtual ~ByteStream() = default;
  virtual bool CanRead() const = 0;
  // The next byte (0..255), or -1 at the end. May throw on a read failure.
  virtual int ReadByte() = 0;
  virtual void Close() = 0;
};

// A stream over bytes it owns, from a position; for tests and in-memory sources.
class MemoryByteStream final : public ByteStream {
 public:
  explicit MemoryByteStream(std::vector<uint8_t> bytes, size_t position = 0)
      : bytes_(std::move(bytes)), position_(position) {}
  bool CanRead() const override { return !closed_; }
  int ReadByte() override { return !closed_ && position_ < bytes_.size() ? bytes_[position_++] : -1; }
  void Close() override { closed_ = true; }
  bool closed() const { return closed_; }
  size_t position() const { return position_; }

 private:
  std::vector<uint8_t> bytes_;
  size_t position_;
  bool closed_ = false;
};

}  // namespace engine
