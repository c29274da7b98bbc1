// platform/engine/template.h
#pragma once
// Templates and copies. A template is a scene-object tree kept outside every scene
// (GameObject::CreateTemplate, or loaded with LoadTemplateText): never updated,
// never found by searches, and its components never wake. Instantiate copies a tree
// (a template or a live one): every component is copied through its declared
// fields (reflection's CopyFields), references into the copied tree are pointed at
// the copies and references outside it are left alone. The copies then wake
// (Awake, then OnEnable for the active ones), in depth-first order. The copy of the
// root is named "<name>(Clone)". Main thread only.

#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/object.h"

namespace engine {

class Transform;

// A root copy in the active scene, at the original's world position and rotation.
Ref<GameObject> Instantiate(const GameObject* original);
// A copy under `parent` (null: a root). worldPositionStays keeps the original's
// world position, rotation and scale; false takes its local values relative to the
// new parent.
Ref<GameObject> Instantiate(const GameObject* original, Transform* parent, bool worldPositionStays = false);
// A copy placed at a world position and rotation, under `parent` when given.
Ref<GameObject> Instantiate(const GameObject* original, Vector3 position, Quaternion rotation,
                            Transform* parent = nullptr);

// A component's whole object is copied; the result is the copy's matching component.
Ref<Component> Instantiate(const Component* original);
Ref<Component> Instantiate(const Component* original, Transform* parent, bool worldPositionStays = false);
Ref<Component> Instantiate(const Component* original, Vector3 position, Quaternion rotation,
                           Transform* parent = nullptr);

template <class T, class... A>
Ref<T> Instantiate(const Ref<T>& original, A&&... args) {
  if constexpr (std::is_same_v<T, GameObject>) {
    return Instantiate(original.Get(), std::forward<A>(args)...);
  } else {
    return RefCast<T>(Instantiate(static_cast<const Component*>(original.Get()), std::forward<A>(args)...));
  }
}

}  // namespace engine
