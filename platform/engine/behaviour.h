// platform/engine/behaviour.h
#pragma once
// Behaviour: a component that can be switched on and off, and hosts routines.
// ScriptBehaviour: the base of components with per-frame work.
//
// The Player calls a ScriptBehaviour's per-frame hooks only while it is enabled and
// its object is active in the hierarchy, after its Start has run. Each class tells
// which hooks it overrides so the Player visits only those components in each pass:
// declare the class with ENGINE_SCRIPT(Class, Base) instead of ENGINE_OBJECT and the
// set is worked out at compile time. A subclass declared with plain ENGINE_OBJECT is
// visited in every pass (correct, only slower). Main thread only.

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/routine.h"

namespace engine {

// Per-frame and application hooks a ScriptBehaviour may have.
namespace Callback {
inline constexpr uint32_t FixedUpdate = 1u << 0;
inline constexpr uint32_t Update = 1u << 1;
inline constexpr uint32_t LateUpdate = 1u << 2;
inline constexpr uint32_t PostRender = 1u << 3;
inline constexpr uint32_t GUI = 1u << 4;
inline constexpr uint32_t Start = 1u << 5;
inline constexpr uint32_t StartRoutine = 1u << 6;
inline constexpr uint32_t ApplicationFocus = 1u << 7;
inline constexpr uint32_t ApplicationPause = 1u << 8;
inline constexpr uint32_t ApplicationQuit = 1u << 9;
inline constexpr uint32_t All = (1u << 10) - 1;
}  // namespace Callback

class Behaviour : public Component {
  ENGINE_OBJECT(Behaviour, Component)

 public:
  bool enabled() const { return enabled_; }
  void set_enabled(bool enabled);
  // Final and inline: canvas and toolkit passes ask it of every element they visit.
  bool isActiveAndEnabled() const final {
    const GameObject* go = gameObject();
    return enabled_ && go && go->activeInHierarchy();
  }

  // Runs the routine on this behaviour: at once up to its first wait. Refused
  // (logged, empty handle) when the object is inactive or the behaviour destroyed.
  RoutineHandle StartCoroutine(Routine routine);
  void StopCoroutine(const RoutineHandle& handle);
  void StopAllCoroutines();
  // Waits as a routine would, then calls `done` (for script coroutines). `done` is
  // not called when the wait is stopped first.
  RoutineHandle StartWait(Wait wait, std::function<void()> done);

  // Calls the method of that name (from the reflection registry) after `delay`
  // seconds of scaled time, once; CancelInvoke drops pending calls by name or all.
  void Invoke(std::string_view method, float delay);
  void CancelInvoke(std::string_view method);
  void CancelInvoke();
  bool IsInvoking(std::string_view method) const;

 protected:
  Behaviour() = default;
  void OnDestroyObject() override;
  void ReleaseHeld() override;

 private:
  friend struct detail::ComponentAccess;
  bool enabled_ = true;
  std::vector<std::shared_ptr<detail::RoutineState>> routines_;
};

class ScriptBehaviour : public Behaviour {
  ENGINE_OBJECT(ScriptBehaviour, Behaviour)

 public:
  // The hooks this object's class overrides (Callback bits).
  virtual uint32_t CallbackMask() const { return Callback::All; }

 protected:
  ScriptBehaviour() = default;

  // Start runs once, before the first Update (or first fixed step) in which the
  // component takes part. A class that needs frames to start overrides
  // StartRoutine, which runs as a routine right after Start.
  virtual void Start() {}
  virtual Routine StartRoutine() { return {}; }
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}
  // After the cameras have rendered; immediate drawing belongs here.
  virtual void OnPostRender() {}
  // Immediate GUI; may run several times a frame (Player::guiPassIndex()).
  virtual void OnDrawGui() {}
  virtual void OnApplicationFocus(bool focus) {}
  virtual void OnApplicationPause(bool pause) {}
  virtual void OnApplicationQuit() {}

 private:
  friend struct detail::ComponentAccess;
};

namespace detail {
template <class F>
using ScriptHook = F ScriptBehaviour::*;
}  // namespace detail

}  // namespace engine

// The hooks Class overrides, found from the types of its member pointers: a hook
// Class does not override still names ScriptBehaviour as its class. Expanded inside
// a member of Class, so hooks Class overrides as protected or private are visible.
#define ENGINE_DETAIL_OVERRIDES(Class, hook, Sig, bit) \
  (std::is_same_v<decltype(&Class::hook), ::engine::detail::ScriptHook<Sig>> ? 0u : (bit))
#define ENGINE_DETAIL_CALLBACK_MASK(Class)                                                   \
  (ENGINE_DETAIL_OVERRIDES(Class, FixedUpdate, void (), ::engine::Callback::FixedUpdate) |      \
   ENGINE_DETAIL_OVERRIDES(Class, Update, void (), ::engine::Callback::Update) |                \
   ENGINE_DETAIL_OVERRIDES(Class, LateUpdate, void (), ::engine::Callback::LateUpdate) |        \
   ENGINE_DETAIL_OVERRIDES(Class, OnPostRender, void (), ::engine::Callback::PostRender) |      \
   ENGINE_DETAIL_OVERRIDES(Class, OnDrawGui, void (), ::engine::Callback::GUI) |                    \
   ENGINE_DETAIL_OVERRIDES(Class, Start, void (), ::engine::Callback::Start) |                  \
   ENGINE_DETAIL_OVERRIDES(Class, StartRoutine, ::engine::Routine (), ::engine::Callback::StartRoutine) | \
   ENGINE_DETAIL_OVERRIDES(Class, OnApplicationFocus, void (bool), ::engine::Callback::ApplicationFocus) | \
   ENGINE_DETAIL_OVERRIDES(Class, OnApplicationPause, void (bool), ::engine::Callback::ApplicationPause) | \
   ENGINE_DETAIL_OVERRIDES(Class, OnApplicationQuit, void (), ::engine::Callback::ApplicationQuit))

// In the body of a ScriptBehaviour subclass, in place of ENGINE_OBJECT. The mask is
// only trusted for objects of exactly this class; a further subclass declared
// without the macro gets every pass.
#define ENGINE_SCRIPT(Class, BaseClass)                                         \
  ENGINE_OBJECT(Class, BaseClass)                                               \
                                                                                \
 public:                                                                        \
  uint32_t CallbackMask() const override {                                      \
    constexpr uint32_t mask = ENGINE_DETAIL_CALLBACK_MASK(Class);               \
    return &GetType() == &Class::StaticType() ? mask : ::engine::Callback::All; \
  }                                                                             \
                                                                                \
 private:
