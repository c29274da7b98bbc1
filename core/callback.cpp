/*
 * Handles callbacks without knowing their signature: it lists their parts, compares and hashes
 * them, and reports calls of the wrong shape. A combined callback keeps its parts in a shared
 * list, and its own target fields mirror the last part.
 */
#include "core/callback.h"

namespace orlith {

std::span<const CallbackBase> CallbackBase::Parts() const {
  switch (kind_) {
    case Kind::Empty:
      return {};
    case Kind::Combined:
      return PartList();
    default:
      // The span points at this object itself, so it must not outlive it.
      return {this, 1};
  }
}

// The list must not be empty, since its last element is read first.
void CallbackBase::SetCombined(const detail::CallbackTag* tag, void (*thunk)(), std::vector<CallbackBase> parts) {
  // Target questions of a combined callback are answered for its last part.
  const CallbackBase& last = parts.back();
  bits_[0] = last.bits_[0];
  bits_[1] = last.bits_[1];
  target_ = last.target_;
  identity_ = last.identity_;
  object_ = last.object_;
  alive_ = last.alive_;
  tag_ = tag;
  thunk_ = thunk;
  kind_ = Kind::Combined;
  state_ = std::make_shared<std::vector<CallbackBase>>(std::move(parts));
}

void CallbackBase::ThrowBadCall(std::string_view calledAs) const {
  // Only an empty callback has no tag.
  if (!tag_) throw std::bad_function_call();
  throw InvalidCastError("invalid cast: " + std::string(Describe()) + " called as " + std::string(calledAs));
}

size_t CallbackBase::Hash() const {
  // Equal lists have equal last parts, so this agrees with operator==.
  if (kind_ == Kind::Combined) return PartList().back().Hash();
  if (!tag_) return 0x9e3779b97f4a7c15ull;  // every empty callback alike
  // Function addresses are aligned: mix so that the low bits, which pick a bucket,
  // depend on every bit.
  uint64_t h = reinterpret_cast<uintptr_t>(tag_);
  for (uintptr_t b : bits_) h = (h ^ b) * 0x100000001b3ull;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdull;
  h ^= h >> 33;
  return static_cast<size_t>(h);
}

bool operator==(const CallbackBase& a, const CallbackBase& b) {
  using Kind = CallbackBase::Kind;
  if (a.kind_ == Kind::Combined || b.kind_ == Kind::Combined) {
    // This must come before PartList(), because a single callback's state_ is null or a lambda's
    // closure, not a list.
    if (a.kind_ != b.kind_) return false;
    const auto& x = a.PartList();
    const auto& y = b.PartList();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
      if (!(x[i] == y[i])) return false;
    }
    return true;
  }
  // Lambdas leave bits_ at zero, so the tag tells them apart; two empty callbacks match on null
  // and zero throughout.
  return a.tag_ == b.tag_ && a.bits_[0] == b.bits_[0] && a.bits_[1] == b.bits_[1] && a.identity_ == b.identity_;
}

}  // namespace orlith
