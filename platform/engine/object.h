// platform/engine/object.h
#pragma once
// The root of every engine object, and Ref<T>, the handle everyone else holds.
//
// Objects are counted: a Ref pins an object's memory, so a stale handle never
// dangles. Liveness is separate from memory: once the object is destroyed every Ref
// to it reads as not live and compares equal to none. The counts are atomic because
// Lua states on other threads may hold objects; everything else about an object
// belongs to the main thread. Destructors must only free memory: the last Ref may
// drop on any thread.

#include <atomic>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>

#include "platform/engine/type.h"

namespace engine {

// Hide flags as the engine stores them (bit set; 61 = hidden, not saved, not unloaded).
namespace HideFlags {
inline constexpr uint32_t None = 0;
inline constexpr uint32_t HideInHierarchy = 1;
inline constexpr uint32_t HideInInspector = 2;
inline constexpr uint32_t DontSaveInEditor = 4;
inline constexpr uint32_t NotEditable = 8;
inline constexpr uint32_t DontSaveInBuild = 16;
inline constexpr uint32_t DontUnloadUnusedAsset = 32;
inline constexpr uint32_t DontSave = 52;
inline constexpr uint32_t HideAndDontSave = 61;
}  // namespace HideFlags

class Object {
 public:
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object();

  static const Type& StaticType();
  virtual const Type& GetType() const { return StaticType(); }
  template <class T>
  bool IsA() const { return GetType().IsA(T::StaticType()); }

  // > 0 for objects loaded from storage, <= 0 for objects made at run time and copies.
  int32_t GetInstanceID() const { return instanceId_; }
  // Loaders mark what they read from storage, with numbers from NewLoadedInstanceID
  // (one count for every loader, so numbers never repeat).
  void SetLoadedInstanceID(int32_t id) { instanceId_ = id; }
  static int32_t NewLoadedInstanceID();

  const std::string& name() const { return name_; }
  virtual void set_name(std::string name) { name_ = std::move(name); }

  uint32_t hideFlags() const { return hideFlags_; }
  void set_hideFlags(uint32_t flags) { hideFlags_ = flags; }

  // Destroyed objects stay valid memory but read as none everywhere.
  bool destroyed() const { return destroyed_.load(std::memory_order_acquire); }
  bool destroying() const { return destroying_; }

  // "name (Full.Type.Name)", for logs and "__tostring".
  virtual std::string ToString() const;

  // Destroys the object now: its destruction work runs, then it reads as destroyed.
  // A second call does nothing. Main thread only. Scene code defers this to the end
  // of the frame (see Destroy in scene_manager.h).
  void DestroyImmediate();

  void AddRef() const noexcept { refs_.fetch_add(1, std::memory_order_relaxed); }
  void Release() const noexcept {
    if (refs_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }
  uint32_t RefCount() const noexcept { return refs_.load(std::memory_order_relaxed); }

  // One word the script layer packs (a state's id and a registry reference there)
  // so the state that claims it reaches the object's userdata without a lookup; 0
  // while unclaimed. Plain integers: the engine neither reads nor knows Lua. Words
  // change only by exchanging the exact expected word, so a state never overwrites
  // another state's claim, whichever thread either runs on.
  uint64_t scriptSlot() const noexcept { return scriptSlot_.load(std::memory_order_relaxed); }
  bool ExchangeScriptSlot(uint64_t expected, uint64_t desired) noexcept {
    return scriptSlot_.compare_exchange_strong(expected, desired, std::memory_order_relaxed);
  }

 protected:
  Object();
  // The object's own destruction work (hooks, detaching, taking children along).
  // Runs once, while the object still reads as live. Overrides call the base last.
  virtual void OnDestroyObject() {}
  // Drops what the object holds once it is destroyed, so destroyed objects never keep
  // each other's memory alive. Overrides call the base.
  virtual void ReleaseHeld() {}

 private:
  mutable std::atomic<uint32_t> refs_{0};
  int32_t instanceId_;
  uint32_t hideFlags_ = HideFlags::None;
  // Atomic: a pooled script run may check an object it only holds as a handle.
  std::atomic<bool> destroyed_{false};
  bool destroying_ = false;
  std::atomic<uint64_t> scriptSlot_{0};
  std::string name_;
};

// A checked downcast by registered type (no RTTI); nullptr when o is not a T.
template <class T>
T* Cast(Object* o) {
  return o && o->GetType().IsA(T::StaticType()) ? static_cast<T*>(o) : nullptr;
}
template <class T>
const T* Cast(const Object* o) {
  return o && o->GetType().IsA(T::StaticType()) ? static_cast<const T*>(o) : nullptr;
}

// A handle to an engine object. "Live" means set and not destroyed. A destroyed
// object compares equal to none (and to any other destroyed object), as scripts
// expect; use Raw() for identity, e.g. as a hash key.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  explicit Ref(T* p) : p_(p) { if (p_) p_->AddRef(); }
  Ref(const Ref& o) : p_(o.p_) { if (p_) p_->AddRef(); }
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& o) : p_(o.Raw()) { if (p_) p_->AddRef(); }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(Ref<U>&& o) noexcept : p_(o.Detach()) {}
  ~Ref() { if (p_) p_->Release(); }

  Ref& operator=(const Ref& o) { Ref(o).swap(*this); return *this; }
  Ref& operator=(Ref&& o) noexcept { Ref(std::move(o)).swap(*this); return *this; }
  Ref& operator=(std::nullptr_t) { Ref().swap(*this); return *this; }
  void swap(Ref& o) noexcept { std::swap(p_, o.p_); }

  bool Live() const { return p_ && !p_->destroyed(); }
  explicit operator bool() const { return Live(); }
  // The object when live, else nullptr.
  T* Get() const { return Live() ? p_ : nullptr; }
  // The object even when destroyed (its memory stays valid while this Ref exists).
  T* Raw() const { return p_; }
  T* operator->() const { assert(p_); return p_; }
  T& operator*() const { assert(p_); return *p_; }
  // Gives up the count without releasing it.
  T* Detach() { return std::exchange(p_, nullptr); }

  friend bool operator==(const Ref& a, const Ref& b) {
    return a.p_ == b.p_ || (!a.Live() && !b.Live());
  }
  friend bool operator==(const Ref& a, std::nullptr_t) { return !a.Live(); }

 private:
  T* p_ = nullptr;
};

template <class T, class U>
Ref<T> RefCast(const Ref<U>& r) {
  return Ref<T>(Cast<T>(static_cast<Object*>(r.Raw())));
}

// Builds a run-time object. Scene objects and components have their own makers.
template <class T, class... Args>
Ref<T> New(Args&&... args) {
  return Ref<T>(new T(std::forward<Args>(args)...));
}

struct RefHash {
  template <class T>
  size_t operator()(const Ref<T>& r) const noexcept { return std::hash<const void*>()(r.Raw()); }
};
struct RefIdentity {
  template <class T>
  bool operator()(const Ref<T>& a, const Ref<T>& b) const noexcept { return a.Raw() == b.Raw(); }
};

}  // namespace engine
