/*
 * Forwards a component's name, tag, lookups and messages to its scene object, and runs the life
 * cycle of components. WakeComponent registers a script for its per-frame passes, calls Awake and
 * then tries to enable it; EnableComponent and DisableComponent switch it on and off with their
 * hooks. The state bits record how far each component has come, so a hook does not run twice for
 * one change. Destruction disables first, then calls OnDestroy, then gives up the run slot and the
 * place in the owner's list. User hooks run inside Guard.
 */
#include "platform/engine/component.h"

#include <algorithm>
#include <utility>

#include "platform/engine/behaviour.h"
#include "platform/engine/detail/world.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/engine/transform.h"

namespace engine {

ENGINE_DEFINE_ABSTRACT_TYPE(Component, "Engine.Component", "Engine.CoreModule")
ENGINE_DEFINE_ABSTRACT_TYPE(Behaviour, "Engine.Behaviour", "Engine.CoreModule")
ENGINE_DEFINE_ABSTRACT_TYPE(ScriptBehaviour, "Engine.ScriptBehaviour", "Engine.CoreModule")

ENGINE_REFLECT(Component) {
  r.Property("gameObject", &Component::gameObject);
  r.Property("transform", &Component::transform);
  r.Property("tag", &Component::tag, &Component::set_tag);
  r.Method("CompareTag", &Component::CompareTag);
  r.Method("GetComponent",
           static_cast<Ref<Component> (Component::*)(std::string_view) const>(&Component::GetComponent));
}

ENGINE_REFLECT(Behaviour) {
  r.Property("enabled", &Behaviour::enabled, &Behaviour::set_enabled);
  r.Property("isActiveAndEnabled", &Behaviour::isActiveAndEnabled);
}

using detail::ComponentAccess;

Component::Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

void Component::set_name(std::string name) {
  // An attached component has no name of its own, so this renames the whole scene object. The
  // base's name is used only while there is no owner.
  if (gameObject_) {
    gameObject_->set_name(std::move(name));
  } else {
    Object::set_name(std::move(name));
  }
}

const std::string& Component::tag() const {
  // The function returns a reference, so the fallback has to be a static string; a temporary would
  // dangle.
  static const std::string kUntagged(GameObject::kDefaultTag);
  return gameObject_ ? gameObject_->tag() : kUntagged;
}

void Component::set_tag(std::string tag) {
  if (gameObject_) gameObject_->set_tag(std::move(tag));
}

bool Component::CompareTag(std::string_view tag) const { return this->tag() == tag; }

// A plain component has no enabled switch, so only its object's state counts here.
bool Component::isActiveAndEnabled() const { return gameObject_ && gameObject_->activeInHierarchy(); }

Ref<Component> Component::GetComponent(const Type& type) const {
  return gameObject_ ? gameObject_->GetComponent(type) : Ref<Component>();
}

Ref<Component> Component::GetComponent(std::string_view className) const {
  return gameObject_ ? gameObject_->GetComponent(className) : Ref<Component>();
}

void Component::SendMessage(std::string_view method, const Value& arg, SendMessageOptions options) {
  if (gameObject_) gameObject_->SendMessage(method, arg, options);
}

void Component::BroadcastMessage(std::string_view method, const Value& arg, SendMessageOptions options) {
  if (gameObject_) gameObject_->BroadcastMessage(method, arg, options);
}

void Component::OnDestroyObject() {
  GameObject* go = gameObject_;
  // Read before the hooks run, since they are user code and may change the owner's state.
  bool ownerGoing = go && (go->destroying() || go->destroyed());
  // Comes before OnDestroy so that an enabled component gets OnDisable first. One that was never
  // woken gets neither hook.
  detail::DisableComponent(*this);
  if (state_ & detail::kAwake) {
    detail::Guard([this] { OnDestroy(); }, this, "OnDestroy");
  }
  state_ &= ~detail::kEnabled;
  if (slot_ != detail::kNoSlot) {
    detail::World& w = detail::TheWorld();
    detail::SetRunFlag(w, slot_, false);
    // The slot goes to deadSlots, not freeSlots, because pass entries for this component still
    // carry its index. Reused at once, it would let a new component's run flag switch those old
    // entries on. The exchange leaves kNoSlot behind, so the slot is given up only once.
    w.deadSlots.push_back(std::exchange(slot_, detail::kNoSlot));
  }
  if (callbacks_ != 0) detail::TheWorld().passesDirty = true;
  detail::Bury(this);
  // When the owner itself is being destroyed its list is left alone; otherwise only this entry
  // goes and the rest keep their order.
  if (go && !ownerGoing) {
    auto& list = detail::GameObjectAccess::Components(*go);
    auto it = std::find_if(list.begin(), list.end(), [this](const Ref<Component>& c) { return c.Raw() == this; });
    if (it != list.end()) list.erase(it);
  }
}

void Component::ReleaseHeld() {
  // The back pointer is cleared here and not in OnDestroyObject, so OnDisable and OnDestroy can
  // still reach the owner.
  gameObject_ = nullptr;
  Object::ReleaseHeld();
}

// ---------------------------------------------------------------------------

void Behaviour::set_enabled(bool enabled) {
  if (enabled_ == enabled || destroyed()) return;
  // Stored before the call because EnableComponent reads it and would refuse. On a component not
  // yet awake only this value changes, and it takes effect when the component wakes.
  enabled_ = enabled;
  if (enabled) {
    detail::EnableComponent(*this);
  } else {
    detail::DisableComponent(*this);
  }
}

void Behaviour::OnDestroyObject() {
  // Routines and invocations stop before the base class runs the OnDisable and OnDestroy hooks.
  detail::StopAllRoutinesOf(*this);
  detail::CancelInvocationsOf(this);
  Component::OnDestroyObject();
}

void Behaviour::ReleaseHeld() {
  routines_.clear();
  Component::ReleaseHeld();
}

// ---------------------------------------------------------------------------

namespace detail {

void WakeComponent(Component& c) {
  uint32_t& state = ComponentAccess::State(c);
  if (!(state & kAwake)) {
    // Set before Awake runs, so a nested wake cannot call the hook again. A later call skips this
    // block and only tries to enable.
    state |= kAwake;
    if (auto* s = Cast<ScriptBehaviour>(&c)) {
      World& w = TheWorld();
      uint32_t mask = s->CallbackMask() & Callback::All;
      ComponentAccess::SetCallbacks(c, mask);
      uint32_t slot = kNoSlot;
      // A script without callbacks takes no slot and joins no pass. A reused slot has its flag
      // switched off first, while a new one is appended as 0: with three flags and none free, the
      // slot is 3.
      if (mask != 0) {
        if (!w.freeSlots.empty()) {
          slot = w.freeSlots.back();
          w.freeSlots.pop_back();
          detail::SetRunFlag(w, slot, false);
        } else {
          slot = static_cast<uint32_t>(w.runFlags.size());
          w.runFlags.push_back(0);
        }
        ComponentAccess::Slot(c) = slot;
      }
      const std::pair<uint32_t, PassId> lists[] = {
          {Callback::FixedUpdate, kPassFixed}, {Callback::Update, kPassUpdate},
          {Callback::LateUpdate, kPassLate},   {Callback::PostRender, kPassPostRender},
          {Callback::GUI, kPassGui},           {Callback::ApplicationFocus, kPassFocus},
          {Callback::ApplicationPause, kPassPause}, {Callback::ApplicationQuit, kPassQuit},
      };
      // All entries of one script share its slot, so a script with Update and LateUpdate gets two
      // entries governed by a single run flag.
      for (auto [bit, pass] : lists) {
        if (mask & bit) w.passes[pass].push_back({s, slot});
      }
      constexpr uint32_t kNeedsStart = Callback::Start | Callback::StartRoutine | Callback::FixedUpdate |
                                       Callback::Update | Callback::LateUpdate | Callback::PostRender |
                                       Callback::GUI;
      // Scripts with frame callbacks are queued even if they have no Start of their own. One that
      // only listens for focus, pause or quit counts as started at once.
      if (mask & kNeedsStart) {
        state |= kStartQueued;
        w.pendingStart.push_back(s);
      } else {
        state |= kStarted;
      }
    } else {
      state |= kStarted;
    }
    Guard([&c] { ComponentAccess::CallAwake(c); }, &c, "Awake");
    // Awake may destroy its own component, which must then not be enabled.
    if (c.destroyed() || c.destroying()) return;
  }
  EnableComponent(c);
}

void EnableComponent(Component& c) {
  uint32_t& state = ComponentAccess::State(c);
  // Every condition is checked again here because Awake may have switched off the behaviour or its
  // object. Being already enabled is no error and calls no hook.
  if ((state & kEnabled) || !(state & kAwake) || c.destroyed() || c.destroying()) return;
  GameObject* go = c.gameObject();
  if (!go || !go->activeInHierarchy()) return;
  if (auto* b = Cast<Behaviour>(&c); b && !b->enabled()) return;
  // The bit is set before the hook, so an OnEnable that disables its own component is still
  // matched by OnDisable.
  state |= kEnabled;
  SyncRunFlag(c);
  Guard([&c] { ComponentAccess::CallOnEnable(c); }, &c, "OnEnable");
}

void DisableComponent(Component& c) {
  uint32_t& state = ComponentAccess::State(c);
  // Only a component that was enabled gets OnDisable. The bit is cleared before the hook, so a
  // nested disable returns here.
  if (!(state & kEnabled)) return;
  state &= ~kEnabled;
  SyncRunFlag(c);
  Guard([&c] { ComponentAccess::CallOnDisable(c); }, &c, "OnDisable");
}

}  // namespace detail

}  // namespace engine
