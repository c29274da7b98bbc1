// core/engine_extend.h
#pragma once
// EngineExtend: helpers over the scene graph used throughout the framework: component
// searches down and up the hierarchy, children made from templates or empty, object
// and child destruction, layers, single local coordinates, pointer and screen
// mapping into an object's space, a volume test, failed web requests and vector
// rotations.
//
// Presence: an argument counts only when it is set and its object has not been
// destroyed (pointers may be to destroyed objects whose memory a Ref still holds);
// helpers given an absent argument do nothing or return nothing. Searches are depth
// first: an object before its children, children in sibling order, each child's
// subtree before the next; inactive objects and disabled components are included,
// and "a component of a type" includes derived types. Main thread only.

#include <string>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/bounds.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/transform.h"
#include "platform/engine/web/web_request.h"

namespace orlith {

struct EngineExtend {
  // Set and not destroyed.
  static bool Present(const engine::Object* o) { return o && !o->destroyed(); }

  // ---- searches
  // The first component of the type in the subtree of trans, trans included.
  static engine::Ref<engine::Component> SearchComponent(const engine::Transform* trans, const engine::Type& type);
  // Appends every component of the type in the subtree, trans included.
  static void SearchComponents(const engine::Transform* trans, std::vector<engine::Ref<engine::Component>>& list,
                               const engine::Type& type);
  // With self, SearchComponent from x; without, from each direct child in turn.
  static engine::Ref<engine::Component> GetComponentInAllChild(const engine::GameObject* x, const engine::Type& type,
                                                               bool self);
  static engine::Ref<engine::Component> GetComponentInAllChild(const engine::Component* x, const engine::Type& type,
                                                               bool self);
  static std::vector<engine::Ref<engine::Component>> GetComponentsInAllChild(const engine::GameObject* x,
                                                                             const engine::Type& type, bool self);
  static std::vector<engine::Ref<engine::Component>> GetComponentsInAllChild(const engine::Component* x,
                                                                             const engine::Type& type, bool self);
  // The component on the nearest ancestor that has one; never one on trans itself.
  static engine::Ref<engine::Component> FindCmpInParent(const engine::Transform* trans, const engine::Type& type);
  // The nearest transform with the tag: trans itself first when self, then ancestors.
  static engine::Transform* FindInParentByTag(const engine::Transform* trans, std::string_view tag, bool self);

  template <class T>
  static engine::Ref<T> SearchComponent(const engine::Transform* trans) {
    return engine::RefCast<T>(SearchComponent(trans, T::StaticType()));
  }
  template <class T>
  static void SearchComponents(const engine::Transform* trans, std::vector<engine::Ref<T>>& list) {
    std::vector<engine::Ref<engine::Component>> found;
    SearchComponents(trans, found, T::StaticType());
    for (auto& c : found) list.push_back(engine::RefCast<T>(c));
  }
  template <class T, class X>
  static engine::Ref<T> GetComponentInAllChild(const X* x, bool self) {
    return engine::RefCast<T>(GetComponentInAllChild(x, T::StaticType(), self));
  }
  template <class T, class X>
  static std::vector<engine::Ref<T>> GetComponentsInAllChild(const X* x, bool self) {
    std::vector<engine::Ref<T>> out;
    for (auto& c : GetComponentsInAllChild(x, T::StaticType(), self)) out.push_back(engine::RefCast<T>(c));
    return out;
  }
  template <class T>
  static engine::Ref<T> FindCmpInParent(const engine::Transform* trans) {
    return engine::RefCast<T>(FindCmpInParent(trans, T::StaticType()));
  }

  // ---- children
  // A copy of the template under parent, named `name` (the template's own name when
  // empty). initTrans resets the local position, rotation and scale; otherwise the
  // template's local values are kept. The layer stays as copied.
  static engine::Ref<engine::GameObject> AddChild(engine::GameObject* parent, const engine::GameObject* prefab,
                                                  std::string name, bool initTrans);
  // A new empty object under parent with parent's layer, at the local origin.
  static engine::Ref<engine::GameObject> AddChild(engine::GameObject* parent, std::string name, bool initTrans);

  // ---- destroying (at the end of the frame, or after delay seconds)
  static void Destruct(engine::Object* obj);
  static void Destruct(engine::Object* obj, float delay);
  // The component's whole scene object.
  static void DestructGameObject(engine::Component* cmp);
  static void DestructGameObject(engine::Component* cmp, float delay);
  // Only cmp when its object has further components besides the Transform, else the
  // whole object.
  static void DestructIfOnly(engine::Component* cmp);
  // Deactivates each child (last to first), moves it under root (the scene's top
  // when null, world placement kept) and destroys it: trans has no children at once.
  static void DestroyAllChild(engine::Transform* trans, engine::Transform* root);
  static void DestroyChilds(engine::GameObject* x, engine::Transform* root);
  static void DestroyChilds(engine::Component* x, engine::Transform* root);

  // ---- other helpers
  // The layer of go and of every descendant.
  static void SetLayer(engine::GameObject* go, int32_t layer);
  static void SetLocalX(engine::Transform* trans, float x);
  static void SetLocalY(engine::Transform* trans, float y);
  static void SetLocalZ(engine::Transform* trans, float z);
  // The pointer in trans's local space through cam (the main camera when null);
  // (0, 0, 0) when there is no camera or trans is absent.
  static engine::Vector3 GetMousePosition(const engine::Transform* trans, const engine::Camera* cam);
  // The camera's viewport corners (0,0,0) and (1,1,1) in trans's local space, as
  // x, y, width, height; the zero rectangle when there is no camera or trans.
  static engine::Rect GetScreenRect(const engine::Transform* trans, const engine::Camera* cam);
  // All three sizes greater than 0.
  static bool HasVolume(const engine::Bounds& b);

  // ---- failed web requests (read on a finished request)
  // An error text, or an HTML page ("<!DOCTYPE HTML...") under a status line that
  // is not a success.
  static bool HasGetResError(const engine::WebRequest& www);
  // The error text is exactly "404 Not Found"; without an error, the status line
  // says "404 Not Found".
  static bool Is404NotFound(const engine::WebRequest& www);
  // The error text begins with "Bad file length" (the body ended short of its length).
  static bool IsBadFileLength(const engine::WebRequest& www);

  // ---- rotations by an angle in radians; components below 1e-10 in size become 0
  static engine::Vector3 RotateX(engine::Vector3 v, float a);
  static engine::Vector3 RotateY(engine::Vector3 v, float a);
  static engine::Vector3 RotateZ(engine::Vector3 v, float a);
  // About the axis n (any length); v unchanged when v or n is zero or they are
  // parallel. Turns the other way from RotateX for n = (1, 0, 0).
  static engine::Vector3 RotateAxis(engine::Vector3 v, engine::Vector3 n, float a);
};

}  // namespace orlith
