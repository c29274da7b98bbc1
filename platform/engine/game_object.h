// platform/engine/game_object.h
#pragma once
// GameObject: a scene object. It owns its components, the Transform always first;
// the Transform links it into the hierarchy. Every live scene object is held by the
// engine until destroyed, so a scene object never disappears because its last
// handle went away. Main thread only.
//
// Searches in the hierarchy are depth first: an object before its children,
// children in sibling order, each child's subtree before the next child.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/object.h"
#include "platform/engine/value.h"

namespace engine {

class Scene;
class Transform;

namespace detail {
struct GameObjectAccess;
}

class GameObject final : public Object {
  ENGINE_OBJECT(GameObject, Object)

 public:
  static constexpr std::string_view kDefaultName = "New GameObject";
  static constexpr std::string_view kDefaultTag = "Untagged";

  // A new active root object with a Transform, in the active scene (or in the
  // scene being built by a scene load). An empty name gives "New GameObject".
  static Ref<GameObject> Create(std::string name = {});
  // A new root object outside every scene: a template (see template.h).
  static Ref<GameObject> CreateTemplate(std::string name = {});

  void set_name(std::string name) override;
  Transform* transform() const { return transform_; }

  // 0..31; other values are refused with a logged error.
  int32_t layer() const { return layer_; }
  void set_layer(int32_t layer);
  const std::string& tag() const { return tag_; }
  void set_tag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }

  bool activeSelf() const { return activeSelf_; }
  // Active itself and all its parents, in a scene (templates are never active).
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  // True while this object's activation is being changed (its wakes and enables
  // running); a SetActive then is refused.
  bool changingActive() const { return changingActive_; }

  // The scene it belongs to; null for templates and once destroyed.
  Scene* scene() const;
  bool isTemplate() const;

  // Adds a new component of the type. Refused (logged, none): a type that is not a
  // component or is abstract, and a second Transform (a Transform subclass replaces
  // a plain Transform, keeping its place in the hierarchy).
  Ref<Component> AddComponent(const Type& type);
  // Why AddComponent would refuse the type (the text it logs), empty when it would
  // add one. Callers that must report the reason elsewhere ask first.
  std::string AddComponentRefusal(const Type& type) const;
  // By short or full class name; an unknown name is logged and gives none.
  Ref<Component> AddComponent(std::string_view className);
  template <class T>
  Ref<T> AddComponent() {
    return RefCast<T>(AddComponent(T::StaticType()));
  }

  // The first component of the type (or a derived type), in attach order.
  Ref<Component> GetComponent(const Type& type) const;
  // By exact short or full class name.
  Ref<Component> GetComponent(std::string_view className) const;
  template <class T>
  Ref<T> GetComponent() const {
    return RefCast<T>(GetComponent(T::StaticType()));
  }
  // All components of the type into `out`, whose content is replaced.
  void GetComponents(const Type& type, std::vector<Ref<Component>>& out) const;
  template <class T>
  void GetComponents(std::vector<Ref<T>>& out) const {
    out.clear();
    for (const Ref<Component>& c : components_) {
      if (T* t = Cast<T>(c.Get())) out.emplace_back(t);
    }
  }
  // Every component, the Transform first.
  const std::vector<Ref<Component>>& components() const { return components_; }
  int componentCount() const { return static_cast<int>(components_.size()); }
  // Changes whenever a component is added, removed or replaced (never 0), so an
  // answer worked out from the list can be kept until then.
  uint64_t componentsVersion() const { return componentsVersion_; }

  // Self and descendants; without includeInactive only objects active in the
  // hierarchy are searched.
  Ref<Component> GetComponentInChildren(const Type& type, bool includeInactive = false) const;
  void GetComponentsInChildren(const Type& type, bool includeInactive, std::vector<Ref<Component>>& out) const;
  // Self and ancestors, nearest first.
  Ref<Component> GetComponentInParent(const Type& type, bool includeInactive = false) const;
  void GetComponentsInParent(const Type& type, bool includeInactive, std::vector<Ref<Component>>& out) const;
  template <class T>
  Ref<T> GetComponentInChildren(bool includeInactive = false) const {
    return RefCast<T>(GetComponentInChildren(T::StaticType(), includeInactive));
  }
  template <class T>
  Ref<T> GetComponentInParent(bool includeInactive = false) const {
    return RefCast<T>(GetComponentInParent(T::StaticType(), includeInactive));
  }
  template <class T>
  void GetComponentsInChildren(bool includeInactive, std::vector<Ref<T>>& out) const {
    std::vector<Ref<Component>> all;
    GetComponentsInChildren(T::StaticType(), includeInactive, all);
    out.clear();
    for (auto& c : all) out.push_back(RefCast<T>(c));
  }
  template <class T>
  void GetComponentsInParent(bool includeInactive, std::vector<Ref<T>>& out) const {
    std::vector<Ref<Component>> all;
    GetComponentsInParent(T::StaticType(), includeInactive, all);
    out.clear();
    for (auto& c : all) out.push_back(RefCast<T>(c));
  }

  // Calls the method of that name (from the reflection registry) on every
  // component of this object, with `arg` when the method takes one argument, else
  // without. RequireReceiver logs an error when no component has the method.
  // BroadcastMessage does the same over the active part of the subtree.
  void SendMessage(std::string_view method, const Value& arg = Value(),
                   SendMessageOptions options = SendMessageOptions::RequireReceiver);
  void BroadcastMessage(std::string_view method, const Value& arg = Value(),
                        SendMessageOptions options = SendMessageOptions::RequireReceiver);

  // The first active object of that name in the loaded scenes; "a/b" is a path
  // from a root object.
  static Ref<GameObject> Find(std::string_view name);
  static Ref<GameObject> FindWithTag(std::string_view tag);

 protected:
  void OnDestroyObject() override;
  void ReleaseHeld() override;

 private:
  friend struct detail::GameObjectAccess;
  GameObject();

  std::vector<Ref<Component>> components_;
  uint64_t componentsVersion_ = 1;
  Transform* transform_ = nullptr;
  Scene* scene_ = nullptr;  // the world keeps scenes alive while objects are in them
  std::string tag_{kDefaultTag};
  int32_t layer_ = 0;
  uint32_t worldIndex_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;
  bool changingActive_ = false;
};

template <class T>
Ref<T> Component::GetComponent() const {
  return gameObject_ ? gameObject_->GetComponent<T>() : Ref<T>();
}

// Destroys at the end of the frame, or `delay` seconds of scaled time later; until
// then the object stays live and in its hierarchy. A scene object takes its
// components and descendants with it. A Transform cannot be destroyed alone.
void Destroy(Object* obj, float delay = 0.0f);
// Destroys now: hooks run, then every handle reads as none.
void DestroyImmediate(Object* obj);
// Keeps a root scene object (or a component's root object) across Single scene
// loads by moving it into the "DontDestroyOnLoad" scene.
void DontDestroyOnLoad(Object* obj);

template <class T>
void Destroy(const Ref<T>& obj, float delay = 0.0f) { Destroy(static_cast<Object*>(obj.Get()), delay); }
template <class T>
void DestroyImmediate(const Ref<T>& obj) { DestroyImmediate(static_cast<Object*>(obj.Get())); }
template <class T>
void DontDestroyOnLoad(const Ref<T>& obj) { DontDestroyOnLoad(static_cast<Object*>(obj.Get())); }

}  // namespace engine
