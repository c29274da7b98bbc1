/*
 * Implements the scene graph helpers without keeping state between calls. The typed searches turn
 * their object or component into a transform, where null stands for absent, and pass it to a
 * helper that starts at that transform or at its children. From there the recursive searches do
 * the work. Destroying helpers test presence first and leave the removal to the engine. The
 * rotations work on plain vectors and clear tiny results at the end.
 */
#include "core/engine_extend.h"

#include <cmath>

#include "platform/engine/input.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/template.h"

namespace orlith {

using engine::Component;
using engine::GameObject;
using engine::Ref;
using engine::Transform;
using engine::Vector3;

namespace {

// Takes the first match in the object's component order, passing over entries whose component is
// no longer live. The transform must not be null.
Ref<Component> FirstOnObject(const Transform* trans, const engine::Type& type) {
  for (const Ref<Component>& c : trans->gameObject()->components()) {
    if (c.Live() && c->GetType().IsA(type)) return c;
  }
  return {};
}

void ResetLocal(Transform* t) {
  t->set_localPosition(Vector3::zero);
  t->set_localRotation(engine::Quaternion::identity);
  t->set_localScale(Vector3::one);
}

// The limit is strict and ignores the sign: 5e-11 and -5e-11 become 0, 2e-10 stays. NaN fails the
// comparison and passes through.
float Snap(float v) { return std::fabs(v) < 1e-10f ? 0.0f : v; }
Vector3 Snap(Vector3 v) { return {Snap(v.x), Snap(v.y), Snap(v.z)}; }

// Null covers both an absent object and, in the overload below, a component without a scene
// object, so the searches need a single test.
const Transform* TransformOf(const GameObject* go) { return EngineExtend::Present(go) ? go->transform() : nullptr; }
const Transform* TransformOf(const Component* c) {
  return EngineExtend::Present(c) && c->gameObject() ? c->transform() : nullptr;
}

// Without self, the components on t itself are left out, but each child is searched with its whole
// subtree before the next one.
Ref<Component> InAllChild(const Transform* t, const engine::Type& type, bool self) {
  if (!t) return {};
  if (self) return EngineExtend::SearchComponent(t, type);
  for (const Transform* child : t->children()) {
    if (Ref<Component> hit = EngineExtend::SearchComponent(child, type)) return hit;
  }
  return {};
}

std::vector<Ref<Component>> AllInAllChild(const Transform* t, const engine::Type& type, bool self) {
  std::vector<Ref<Component>> list;
  list.reserve(4);
  if (!t) return list;
  if (self) {
    EngineExtend::SearchComponents(t, list, type);
  } else {
    for (const Transform* child : t->children()) EngineExtend::SearchComponents(child, list, type);
  }
  return list;
}

}  // namespace

// Stops at the first hit. A destroyed transform ends its branch, so nothing below it is looked at.
Ref<Component> EngineExtend::SearchComponent(const Transform* trans, const engine::Type& type) {
  if (!Present(trans)) return {};
  if (Ref<Component> hit = FirstOnObject(trans, type)) return hit;
  for (const Transform* child : trans->children()) {
    if (Ref<Component> hit = SearchComponent(child, type)) return hit;
  }
  return {};
}

// Adds to the list without clearing it, which lets AllInAllChild gather the results of several
// children in one list.
void EngineExtend::SearchComponents(const Transform* trans, std::vector<Ref<Component>>& list,
                                   const engine::Type& type) {
  if (!Present(trans)) return;
  for (const Ref<Component>& c : trans->gameObject()->components()) {
    if (c.Live() && c->GetType().IsA(type)) list.push_back(c);
  }
  for (const Transform* child : trans->children()) SearchComponents(child, list, type);
}

Ref<Component> EngineExtend::GetComponentInAllChild(const GameObject* x, const engine::Type& type, bool self) {
  return InAllChild(TransformOf(x), type, self);
}
Ref<Component> EngineExtend::GetComponentInAllChild(const Component* x, const engine::Type& type, bool self) {
  return InAllChild(TransformOf(x), type, self);
}
std::vector<Ref<Component>> EngineExtend::GetComponentsInAllChild(const GameObject* x, const engine::Type& type,
                                                                 bool self) {
  return AllInAllChild(TransformOf(x), type, self);
}
std::vector<Ref<Component>> EngineExtend::GetComponentsInAllChild(const Component* x, const engine::Type& type,
                                                                 bool self) {
  return AllInAllChild(TransformOf(x), type, self);
}

Ref<Component> EngineExtend::FindCmpInParent(const Transform* trans, const engine::Type& type) {
  if (!Present(trans)) return {};
  // Starts at the parent, so a match on trans itself does not count.
  for (const Transform* p = trans->parent(); p; p = p->parent()) {
    if (Ref<Component> hit = FirstOnObject(p, type)) return hit;
  }
  return {};
}

Transform* EngineExtend::FindInParentByTag(const Transform* trans, std::string_view tag, bool self) {
  if (!Present(trans)) return nullptr;
  const Transform* t = self ? trans : trans->parent();
  for (; t; t = t->parent()) {
    // The search only reads, so it takes a const transform; the cast hands the caller one it can
    // change.
    if (t->CompareTag(tag)) return const_cast<Transform*>(t);
  }
  return nullptr;
}

Ref<GameObject> EngineExtend::AddChild(GameObject* parent, const GameObject* prefab, std::string name,
                                      bool initTrans) {
  if (!Present(parent) || !Present(prefab)) return {};
  // Local values as in the template, relative to the new parent.
  Ref<GameObject> child = engine::Instantiate(prefab, parent->transform(), false);
  if (!child) return {};
  // The name is set in either case, so the copy does not keep whatever name instantiation gave it.
  child->set_name(name.empty() ? prefab->name() : std::move(name));
  if (initTrans) ResetLocal(child->transform());
  return child;
}

Ref<GameObject> EngineExtend::AddChild(GameObject* parent, std::string name, bool initTrans) {
  if (!Present(parent)) return {};
  Ref<GameObject> child = GameObject::Create(std::move(name));
  child->set_layer(parent->layer());
  child->transform()->SetParent(parent->transform(), false);
  ResetLocal(child->transform());  // a new object is at the origin whichever way it was put
  return child;
}

void EngineExtend::Destruct(engine::Object* obj) {
  if (Present(obj)) engine::Destroy(obj);
}
void EngineExtend::Destruct(engine::Object* obj, float delay) {
  if (Present(obj)) engine::Destroy(obj, delay);
}
void EngineExtend::DestructGameObject(Component* cmp) {
  if (Present(cmp) && cmp->gameObject()) engine::Destroy(cmp->gameObject());
}
void EngineExtend::DestructGameObject(Component* cmp, float delay) {
  if (Present(cmp) && cmp->gameObject()) engine::Destroy(cmp->gameObject(), delay);
}

void EngineExtend::DestructIfOnly(Component* cmp) {
  if (!Present(cmp) || !cmp->gameObject()) return;
  GameObject* go = cmp->gameObject();
  // The count includes the Transform. With 3, something besides the Transform and cmp remains, so
  // only cmp goes; with 2, cmp was the last one and the object goes too.
  if (go->componentCount() >= 3) {
    engine::Destroy(cmp);
  } else {
    engine::Destroy(go);
  }
}

void EngineExtend::DestroyAllChild(Transform* trans, Transform* root) {
  if (!Present(trans)) return;
  // A destroyed root counts as none, so the children go to the top of the scene.
  if (!Present(root)) root = nullptr;
  // Moving a child away shifts the indices after it. Counting down leaves the ones still to visit
  // unchanged.
  for (int i = trans->childCount() - 1; i >= 0; --i) {
    Transform* child = trans->GetChild(i);
    if (!Present(child)) continue;
    GameObject* go = child->gameObject();
    // Destruction waits for the end of the frame. Switched off first, the child does not stay
    // active under root until then.
    go->SetActive(false);
    child->SetParent(root, true);
    engine::Destroy(go);
  }
}
void EngineExtend::DestroyChilds(GameObject* x, Transform* root) {
  if (Present(x)) DestroyAllChild(x->transform(), root);
}
void EngineExtend::DestroyChilds(Component* x, Transform* root) {
  if (Present(x) && x->gameObject()) DestroyAllChild(x->transform(), root);
}

void EngineExtend::SetLayer(GameObject* go, int32_t layer) {
  if (!Present(go)) return;
  go->set_layer(layer);
  // Goes through the public method again, so a destroyed child is skipped along with its subtree.
  for (Transform* child : go->transform()->children()) SetLayer(child->gameObject(), layer);
}

void EngineExtend::SetLocalX(Transform* trans, float x) {
  if (!Present(trans)) return;
  Vector3 p = trans->localPosition();
  p.x = x;
  trans->set_localPosition(p);
}
void EngineExtend::SetLocalY(Transform* trans, float y) {
  if (!Present(trans)) return;
  Vector3 p = trans->localPosition();
  p.y = y;
  trans->set_localPosition(p);
}
void EngineExtend::SetLocalZ(Transform* trans, float z) {
  if (!Present(trans)) return;
  Vector3 p = trans->localPosition();
  p.z = z;
  trans->set_localPosition(p);
}

Vector3 EngineExtend::GetMousePosition(const Transform* trans, const engine::Camera* cam) {
  // Declared outside the block because cam is only a raw pointer: this reference holds the main
  // camera until the method returns.
  Ref<engine::Camera> main;
  if (!Present(cam)) {
    main = engine::Camera::main();
    cam = main.Get();
  }
  if (!cam || !Present(trans)) return Vector3::zero;
  Vector3 screen = engine::Input::mousePosition();
  // Only the pointer's x and y take part in the mapping.
  screen.z = 0;
  return trans->InverseTransformPoint(cam->ScreenToWorldPoint(screen));
}

engine::Rect EngineExtend::GetScreenRect(const Transform* trans, const engine::Camera* cam) {
  Ref<engine::Camera> main;
  if (!Present(cam)) {
    main = engine::Camera::main();
    cam = main.Get();
  }
  if (!cam || !Present(trans)) return engine::Rect();
  Vector3 p0 = trans->InverseTransformPoint(cam->ViewportToWorldPoint({0, 0, 0}));
  Vector3 p1 = trans->InverseTransformPoint(cam->ViewportToWorldPoint({1, 1, 1}));
  // The size is a signed difference: corners at (-8, -4.5) and (8, 4.5) give width 16 and height
  // 9, while a trans turned half round about z gives negative sizes.
  return engine::Rect(p0.x, p0.y, p1.x - p0.x, p1.y - p0.y);
}

bool EngineExtend::HasVolume(const engine::Bounds& b) {
  Vector3 s = b.size();
  // A flat box such as (2, 3, 0) has no volume.
  return s.x > 0 && s.y > 0 && s.z > 0;
}

bool EngineExtend::HasGetResError(const engine::WebRequest& www) {
  if (www.error() && !www.error()->empty()) return true;
  std::string status = www.GetResponseHeader("Status");
  // " 20" with its leading space matches the code in "HTTP/1.1 200 OK" or "204" but not in "404
  // Not Found". Without a status line the answer is false, whatever the body holds.
  return !status.empty() && status.find(" 20") == std::string::npos && www.text().starts_with("<!DOCTYPE HTML");
}

bool EngineExtend::Is404NotFound(const engine::WebRequest& www) {
  // The status line is consulted only when there is no error. If it names another status, the last
  // line returns false, as there is no error text to compare.
  if (!www.error()) {
    std::string status = www.GetResponseHeader("Status");
    if (status.empty()) return false;
    if (status.find("404 Not Found") != std::string::npos) return true;
  }
  return www.error() && *www.error() == "404 Not Found";
}

bool EngineExtend::IsBadFileLength(const engine::WebRequest& www) {
  return www.error() && www.error()->starts_with("Bad file length");
}

// A positive quarter turn takes y to z: (0, 1, 0) becomes (0, 0, 1), up to rounding.
Vector3 EngineExtend::RotateX(Vector3 v, float a) {
  float c = std::cos(a), s = std::sin(a);
  return Snap(Vector3{v.x, v.y * c - v.z * s, v.z * c + v.y * s});
}
// Here a positive quarter turn takes x to z, so (1, 0, 0) becomes (0, 0, 1), up to rounding.
Vector3 EngineExtend::RotateY(Vector3 v, float a) {
  float c = std::cos(a), s = std::sin(a);
  return Snap(Vector3{v.x * c - v.z * s, v.y, v.z * c + v.x * s});
}
// A positive quarter turn takes x to y.
Vector3 EngineExtend::RotateZ(Vector3 v, float a) {
  float c = std::cos(a), s = std::sin(a);
  return Snap(Vector3{v.x * c - v.y * s, v.y * c + v.x * s, v.z});
}

// Splits v into a part along n, which stays, and a part across it, which turns. For v = (0, 1, 0),
// n = (2, 0, 0) and a quarter turn, nn is 4, pxn is (0, 0, -2) and s is 1/2, giving (0, 0, -1)
// where RotateX gives (0, 0, 1).
Vector3 EngineExtend::RotateAxis(Vector3 v, Vector3 n, float a) {
  float vv = Vector3::Dot(v, v);
  float nn = Vector3::Dot(n, n);
  // Also keeps the divisions by vv * nn and nn below from dividing by zero.
  if (vv == 0 || nn == 0) return v;
  float vn = Vector3::Dot(v, n);
  // The quotient is the squared cosine of the angle between v and n, so opposite directions count
  // as parallel too.
  if (vn * vn / (vv * nn) == 1) return v;  // parallel
  float t = vn / nn;
  Vector3 u = n * t;  // the part along the axis
  Vector3 p = v - u;
  Vector3 pxn{p.y * n.z - p.z * n.y, p.z * n.x - p.x * n.z, p.x * n.y - p.y * n.x};
  float c = std::cos(a);
  // pxn is as long as p times the length of n; dividing by that length makes the result
  // independent of how long the axis is.
  float s = std::sin(a) / std::sqrt(nn);
  return Snap(u + p * c + pxn * s);
}

}  // namespace orlith
