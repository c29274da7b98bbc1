#include "platform/engine/object.h"

#include <atomic>

namespace engine {

namespace {
// Run-time objects count down from -1; loaders assign positive numbers.
std::atomic<int32_t> gNextRuntimeId{-1};
std::atomic<int32_t> gNextLoadedId{1};
}  // namespace

int32_t Object::NewLoadedInstanceID() { return gNextLoadedId.fetch_add(1, std::memory_order_relaxed); }

const Type& Object::StaticType() {
  static const Type* type = [] {
    auto* t = new Type({"Engine.Object", "Engine.CoreModule", nullptr, nullptr});
    TypeRegistry::Register(*t);
    return t;
  }();
  return *type;
}

Object::Object() : instanceId_(gNextRuntimeId.fetch_sub(1, std::memory_order_relaxed)) {}

// A claimed script slot means a state still holds the object's userdata, and so a count.
Object::~Object() { assert(scriptSlot_.load(std::memory_order_relaxed) == 0); }

std::string Object::ToString() const {
  std::string s = name_;
  s += " (";
  s += GetType().FullName();
  s += ')';
  return s;
}

void Object::DestroyImmediate() {
  if (destroyed() || destroying_) return;
  destroying_ = true;
  // Keep the memory while the hooks run, even if they drop the last outside Ref.
  Ref<Object> self(this);
  OnDestroyObject();
  destroyed_.store(true, std::memory_order_release);
  destroying_ = false;
  ReleaseHeld();
}

}  // namespace engine
