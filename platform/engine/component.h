// platform/engine/component.h
#pragma once
// Component: what is attached to a scene object. The scene object owns its
// components; a component points back to its object with a raw pointer that reads
// as null once the component is destroyed. Main thread only.
//
// Life-cycle hooks (overridden by subclasses, called by the engine):
//   Awake      once, when the component is created on an object that is active in
//              the hierarchy, or else when the object first becomes active;
//   OnEnable   each time it becomes enabled and active in the hierarchy;
//   OnDisable  each time it stops being so (also before it is destroyed);
//   OnDestroy  once, when it is destroyed, if it was awake.
// An exception from a hook is logged and the engine goes on.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/object.h"
#include "platform/engine/value.h"

namespace engine {

class GameObject;
class Transform;

namespace detail {
struct ComponentAccess;
}

enum class SendMessageOptions : int32_t { RequireReceiver = 0, DontRequireReceiver = 1 };

class Component : public Object {
  ENGINE_OBJECT(Component, Object)

 public:
  // The owning scene object, or null once destroyed. Valid through the frame.
  GameObject* gameObject() const { return gameObject_; }
  Transform* transform() const;

  // The name is the scene object's name.
  void set_name(std::string name) override;
  const std::string& tag() const;
  void set_tag(std::string tag);
  bool CompareTag(std::string_view tag) const;

  // Enabled (for behaviours) and its object active in the hierarchy.
  virtual bool isActiveAndEnabled() const;

  // Lookups on the owning object (see game_object.h).
  template <class T>
  Ref<T> GetComponent() const;
  Ref<Component> GetComponent(const Type& type) const;
  Ref<Component> GetComponent(std::string_view className) const;

  // Messages to the owning object (see GameObject::SendMessage).
  void SendMessage(std::string_view method, const Value& arg = Value(),
                   SendMessageOptions options = SendMessageOptions::RequireReceiver);
  void BroadcastMessage(std::string_view method, const Value& arg = Value(),
                        SendMessageOptions options = SendMessageOptions::RequireReceiver);

 protected:
  Component();

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}

  void OnDestroyObject() override;
  void ReleaseHeld() override;

 private:
  friend class GameObject;
  friend struct detail::ComponentAccess;

  GameObject* gameObject_ = nullptr;
  // Engine state (see detail/world.h for the bits).
  uint32_t state_ = 0;
  uint32_t callbacks_ = 0;
  uint32_t slot_ = ~0u;  // index of its run flag, for components in per-frame passes
};

}  // namespace engine
