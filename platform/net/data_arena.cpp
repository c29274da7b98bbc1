// platform/net/data_arena.cpp
#include "platform/net/data_arena.h"

#include <algorithm>
#include <new>
#include <utility>

namespace net::detail {

namespace {

constexpr size_t kFirstBlockMin = 512;
// First blocks up to this size are kept for the next message rather than freed.
constexpr size_t kSpareMax = 16 << 10;

// The spent first block of the last message freed on this thread, for the next one
// made here: a connection decoding message after message allocates no block anew.
struct Spare {
  void* block = nullptr;
  size_t size = 0;
  bool gone = false;  // the thread is ending: messages freed after this keep nothing
  ~Spare() {
    ::operator delete(block);
    block = nullptr;
    size = 0;
    gone = true;
  }
};
thread_local Spare tSpare;

}  // namespace

DataArena* DataArena::Make(size_t expectBytes) {
  constexpr size_t kSelf = (sizeof(DataArena) + kAlign - 1) / kAlign * kAlign;
  size_t size = kSelf + std::max(expectBytes, kFirstBlockMin);
  Block* block = nullptr;
  Spare& spare = tSpare;
  if (spare.block && spare.size >= size) {
    block = static_cast<Block*>(std::exchange(spare.block, nullptr));
    size = spare.size;
  } else {
    block = static_cast<Block*>(::operator new(kHeader + size));
  }
  block->next = nullptr;
  block->size = size;
  char* data = reinterpret_cast<char*>(block) + kHeader;
  auto* arena = new (data) DataArena();
  arena->blocks_ = block;
  arena->top_ = data + kSelf;
  arena->end_ = data + size;
  arena->lastSize_ = size;
  return arena;
}

void* DataArena::AllocateInNewBlock(size_t n, size_t align) {
  // Doubling keeps the blocks few, so Holds() stays a short walk.
  const size_t size = std::max(n + align, lastSize_ * 2);
  auto* block = static_cast<Block*>(::operator new(kHeader + size));
  block->next = blocks_;
  block->size = size;
  blocks_ = block;
  lastSize_ = size;
  top_ = reinterpret_cast<char*>(block) + kHeader;
  end_ = top_ + size;
  return Allocate(n, align);
}

bool DataArena::HoldsInOlderBlock(uintptr_t at) const {
  for (const Block* b = blocks_->next; b; b = b->next) {
    const auto data = reinterpret_cast<uintptr_t>(b) + kHeader;
    if (at >= data && at - data < b->size) return true;
  }
  return false;
}

void DataArena::Close() {
  open_ = false;
  holds_.store(holders_, std::memory_order_relaxed);
  if (holders_ == 0) Free();
}

void DataArena::Free() {
  // This arena lives in its first (oldest) block, so that one goes last.
  Block* b = blocks_;
  this->~DataArena();
  Spare& spare = tSpare;
  while (b) {
    Block* next = b->next;
    if (!next && !spare.gone && b->size <= kSpareMax && (!spare.block || spare.size < b->size)) {
      ::operator delete(std::exchange(spare.block, b));
      spare.size = b->size;
    } else {
      ::operator delete(b);
    }
    b = next;
  }
}

}  // namespace net::detail
