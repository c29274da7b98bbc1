/*
 * Keeps the transform tree and the placement of each node in it. Setters store local values and
 * then call Changed, which bumps the counters and marks the cached world values stale through the
 * whole subtree; a later read of a world value calls Recompute, which pulls fresh values from the
 * parent upwards. World setters convert into the parent's space first, so the local values remain
 * the single source. Roots have no parent, and their sibling list is the scene's root list.
 * Separate subtree marks let a consumer see with one read that something below has changed.
 */
#include "platform/engine/transform.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "platform/engine/detail/world.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/engine/scene.h"

namespace engine {

ENGINE_DEFINE_TYPE(Transform, "Engine.Transform", "Engine.CoreModule")

// Accessors only: a copy takes the local values through the template code, so
// nothing here is a stored field.
ENGINE_REFLECT(Transform) {
  r.Property("parent", &Transform::parent, &Transform::set_parent);
  // The name is registered twice because a member pointer carries no default arguments: this entry
  // is the form with one argument, the next one takes worldPositionStays as well.
  r.Method("SetParent", &Transform::set_parent);
  r.Method("SetParent", &Transform::SetParent);
  r.Property("root", &Transform::root);
  r.Property("childCount", &Transform::childCount);
  r.Method("GetChild", &Transform::GetChild);
  r.Method("Find", &Transform::Find);
  r.Method("IsChildOf", &Transform::IsChildOf);
  r.Method("GetSiblingIndex", &Transform::GetSiblingIndex);
  r.Method("SetSiblingIndex", &Transform::SetSiblingIndex);
  r.Method("SetAsFirstSibling", &Transform::SetAsFirstSibling);
  r.Method("SetAsLastSibling", &Transform::SetAsLastSibling);
  r.Method("DetachChildren", &Transform::DetachChildren);
  r.Property("localPosition", &Transform::localPosition, &Transform::set_localPosition);
  r.Property("localRotation", &Transform::localRotation, &Transform::set_localRotation);
  r.Property("localScale", &Transform::localScale, &Transform::set_localScale);
  r.Property("localEulerAngles", &Transform::localEulerAngles, &Transform::set_localEulerAngles);
  r.Property("position", &Transform::position, &Transform::set_position);
  r.Property("rotation", &Transform::rotation, &Transform::set_rotation);
  r.Property("eulerAngles", &Transform::eulerAngles, &Transform::set_eulerAngles);
  r.Property("lossyScale", &Transform::lossyScale);
  r.Property("right", &Transform::right);
  r.Property("up", &Transform::up);
  r.Property("forward", &Transform::forward);
  r.Method("TransformPoint", &Transform::TransformPoint);
  r.Method("InverseTransformPoint", &Transform::InverseTransformPoint);
  r.Method("TransformDirection", &Transform::TransformDirection);
  r.Method("InverseTransformDirection", &Transform::InverseTransformDirection);
}

using detail::GameObjectAccess;
using detail::SceneAccess;

namespace {

// Returns the live list, so edits through it reorder the hierarchy itself. It goes by the current
// parent, and for a root the game object must not be null.
std::vector<Transform*>& SiblingsOf(Transform& t) {
  if (Transform* p = t.parent()) return detail::TransformAccess::Children(*p);
  return SceneAccess::Roots(*GameObjectAccess::RawScene(*t.gameObject()));
}

// Used to divide scales: an axis the parent has flattened to 0 gives 0 instead of infinity or NaN.
float SafeDiv(float a, float b) { return b == 0.0f ? 0.0f : a / b; }

// The current round of subtree marks. A transform holding the current round has
// every ancestor holding it too, so a change stops walking up at the first one that
// does: a frame of many changes under one parent walks to the root once. A read of
// a mark of the current round starts a new one, so a later change is never hidden
// behind a mark already read.
std::uint64_t gTreeRound = 1;

}  // namespace

// Callers that change the parent must mark both chains, the old one before the link is cut and the
// new one after it is made.
void Transform::MarkTree() {
  treeMark_ = gTreeRound;
  // From the parent even when this one holds the round already: after a move to
  // another parent the new ancestors may not hold it yet.
  for (Transform* t = parent_; t && t->treeMark_ != gTreeRound; t = t->parent_) t->treeMark_ = gTreeRound;
}

std::uint64_t Transform::treeChangeCount() const {
  // Example: a change in round 1 leaves mark 1 here. This read returns 1 and opens round 2, so the
  // next change below writes 2 and the next read differs. Reads with no change in between leave
  // the round alone and return the same number.
  if (treeMark_ == gTreeRound) ++gTreeRound;
  return treeMark_;
}

void Transform::Changed() {
  hasChanged_ = true;
  // Done even when the transform is stale already, since consumers compare the counts and not the
  // stale flag.
  ++changeCount_;
  dirty_ = true;
  // Marked before the children, so that each child's own walk upwards stops at once at this
  // transform.
  MarkTree();
  for (Transform* child : children_) child->Changed();
}

// The calls on the parent refresh it first if it is stale, so the work climbs to the nearest
// ancestor that is up to date. This relies on Changed reaching the whole subtree: a transform with
// a fresh cache has no stale ancestor.
void Transform::Recompute() const {
  Matrix4x4 local = Matrix4x4::TRS(localPosition_, localRotation_, localScale_);
  if (parent_) {
    localToWorld_ = parent_->localToWorldMatrix() * local;
    // Rotation is carried down the chain by itself, so it need not be extracted from a matrix that
    // also holds scale.
    worldRotation_ = parent_->rotation() * localRotation_;
  } else {
    localToWorld_ = local;
    worldRotation_ = localRotation_;
  }
  dirty_ = false;
}

// ---- hierarchy

void Transform::SetParent(Transform* newParent, bool worldPositionStays) {
  GameObject* go = gameObject();
  // A transform without an object, or one on its way out, stays where it is and nothing is logged.
  if (!go || destroyed() || destroying() || go->destroying()) return;
  if (newParent && (newParent->destroyed() || newParent->destroying() || !newParent->gameObject() ||
                    newParent->gameObject()->destroying())) {
    Log::Error("SetParent: the new parent is destroyed (" + go->name() + ")");
    return;
  }
  // IsChildOf also holds for the transform itself, so this one test refuses both self-parenting
  // and a loop, which would make the walks up the parents endless.
  if (newParent && newParent->IsChildOf(this)) {
    Log::Error("SetParent: " + go->name() + " cannot become a child of itself or of its own descendants");
    return;
  }
  // Setting the same parent again is no change: the sibling place and the counters stay as they
  // are.
  if (newParent == parent_) return;

  Vector3 worldPos;
  Quaternion worldRot;
  Vector3 worldScale;
  // The world values must be read before the links change, because a stale cache would otherwise
  // be rebuilt from the new parent.
  if (worldPositionStays) {
    worldPos = position();
    worldRot = rotation();
    worldScale = lossyScale();
  }
  Scene* oldScene = GameObjectAccess::RawScene(*go);
  // Leaving is a change of the old parent's subtree too.
  if (parent_) parent_->MarkTree();
  // Fetched while parent_ is still the old one, since SiblingsOf chooses the list by it.
  auto& oldList = SiblingsOf(*this);
  oldList.erase(std::remove(oldList.begin(), oldList.end(), this), oldList.end());
  Scene* newScene = oldScene;
  if (newParent) {
    parent_ = newParent;
    newParent->children_.push_back(this);
    newScene = GameObjectAccess::RawScene(*newParent->gameObject());
  } else {
    parent_ = nullptr;
    SceneAccess::Roots(*oldScene).push_back(this);
  }
  detail::SetSceneOfTree(*this, newScene);

  if (worldPositionStays) {
    if (parent_) {
      localPosition_ = parent_->InverseTransformPoint(worldPos);
      localRotation_ = Quaternion::Inverse(parent_->rotation()) * worldRot;
      Vector3 ps = parent_->lossyScale();
      // Per axis, a world scale of 2 under a parent scale of 4 becomes a local scale of 0.5.
      localScale_ = {SafeDiv(worldScale.x, ps.x), SafeDiv(worldScale.y, ps.y), SafeDiv(worldScale.z, ps.z)};
    } else {
      localPosition_ = worldPos;
      localRotation_ = worldRot;
      localScale_ = worldScale;
    }
  }
  // Needed even when the local values were kept, because the world values now come from another
  // parent.
  Changed();
  detail::RefreshActive(*go);
}

Transform* Transform::root() const {
  const Transform* t = this;
  while (t->parent_) t = t->parent_;
  return const_cast<Transform*>(t);
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) throw std::out_of_range("Transform child out of bounds");
  return children_[static_cast<size_t>(index)];
}

int Transform::GetSiblingIndex() const {
  // 0 also stands for a transform without an object or one absent from its list, so it does not
  // prove a first place.
  if (!gameObject()) return 0;
  auto& list = SiblingsOf(const_cast<Transform&>(*this));
  auto it = std::find(list.begin(), list.end(), this);
  return it == list.end() ? 0 : static_cast<int>(it - list.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!gameObject()) return;
  auto& list = SiblingsOf(*this);
  auto it = std::find(list.begin(), list.end(), this);
  if (it == list.end()) return;
  const auto from = it - list.begin();
  list.erase(it);
  // Clamped after the removal, so the index is the final place in the list: moving A to 1 in A, B,
  // C gives B, A, C, and 2 is the highest place for three siblings.
  index = std::clamp(index, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + index, this);
  // A new place among siblings changes draw and layout order, which consumers of
  // the change count must see; staying put is no change.
  if (index != from) Changed();
}

// Larger than any real list; the clamp in SetSiblingIndex turns it into the last place.
void Transform::SetAsLastSibling() { SetSiblingIndex(1 << 30); }

// Descends one name per round. For "a/b" it finds child "a", cuts the path to "b" and searches
// there. Among siblings with equal names the first one is taken, and the search does not return to
// try the others.
Transform* Transform::Find(std::string_view path) const {
  const Transform* at = this;
  while (true) {
    size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    for (Transform* child : at->children_) {
      if (child->gameObject() && child->gameObject()->name() == part) {
        next = child;
        break;
      }
    }
    if (!next) return nullptr;
    if (slash == std::string_view::npos) return const_cast<Transform*>(next);
    at = next;
    path.remove_prefix(slash + 1);
  }
}

bool Transform::IsChildOf(const Transform* parent) const {
  if (!parent) return false;
  for (const Transform* t = this; t; t = t->parent_) {
    if (t == parent) return true;
  }
  return false;
}

void Transform::DetachChildren() {
  // A copy, because each SetParent call removes the child from children_ while this loop runs.
  std::vector<Transform*> kids = children_;
  for (Transform* child : kids) child->SetParent(nullptr, true);
}

// ---- local values

void Transform::set_localPosition(Vector3 p) {
  localPosition_ = p;
  Changed();
}

void Transform::set_localRotation(Quaternion q) {
  // Kept at unit length, since the world rotations are products of these values and a wrong length
  // would build up down the chain.
  localRotation_ = q.normalized();
  Changed();
}

void Transform::set_localScale(Vector3 s) {
  localScale_ = s;
  Changed();
}

// ---- world values

const Matrix4x4& Transform::localToWorldMatrix() const {
  if (dirty_) Recompute();
  // A reference into the cache: the next recompute overwrites it, so copy the matrix to keep it
  // across a change.
  return localToWorld_;
}

Matrix4x4 Transform::worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

Vector3 Transform::position() const {
  const Matrix4x4& m = localToWorldMatrix();
  return {m.m03, m.m13, m.m23};
}

void Transform::set_position(Vector3 p) {
  // Stored relative to the parent, so the parent's rotation and scale are undone here and applied
  // again on reading.
  localPosition_ = parent_ ? parent_->InverseTransformPoint(p) : p;
  Changed();
}

Quaternion Transform::rotation() const {
  if (dirty_) Recompute();
  return worldRotation_;
}

void Transform::set_rotation(Quaternion q) {
  q = q.normalized();
  localRotation_ = parent_ ? Quaternion::Inverse(parent_->rotation()) * q : q;
  Changed();
}

// Converts both values before a single Changed, so the subtree is walked once and the count moves
// by one, where two separate setters would do it twice.
void Transform::SetPositionAndRotation(Vector3 p, Quaternion q) {
  q = q.normalized();
  if (parent_) {
    localPosition_ = parent_->InverseTransformPoint(p);
    localRotation_ = Quaternion::Inverse(parent_->rotation()) * q;
  } else {
    localPosition_ = p;
    localRotation_ = q;
  }
  Changed();
}

Vector3 Transform::lossyScale() const {
  // The world matrix with the world rotation taken out; its diagonal is the scale.
  Matrix4x4 m = Matrix4x4::Rotate(Quaternion::Inverse(rotation())) * localToWorldMatrix();
  return {m.m00, m.m11, m.m22};
}

Vector3 Transform::InverseTransformPoint(Vector3 p) const { return worldToLocalMatrix().MultiplyPoint3x4(p); }

Vector3 Transform::InverseTransformVector(Vector3 v) const { return worldToLocalMatrix().MultiplyVector(v); }

void Transform::Translate(Vector3 translation, Space relativeTo) {
  // TransformDirection applies rotation without scale, so a step of 2 covers 2 world units even
  // when this transform is scaled by 3.
  set_position(position() + (relativeTo == Space::Self ? TransformDirection(translation) : translation));
}

void Transform::Rotate(Vector3 eulers, Space relativeTo) {
  Quaternion e = Quaternion::Euler(eulers);
  if (relativeTo == Space::Self) {
    set_localRotation(localRotation_ * e);
  } else {
    Quaternion r = rotation();
    // The product reduces to e * r, the turn applied after the present rotation and thus about the
    // world axes. The self case multiplies on the right instead, which turns about the transform's
    // own axes.
    set_rotation(r * (Quaternion::Inverse(r) * e * r));
  }
}

void Transform::Rotate(Vector3 axis, float angle, Space relativeTo) {
  // A local axis is first brought into world space, so both cases can share the multiplication on
  // the left.
  Vector3 worldAxis = relativeTo == Space::Self ? TransformDirection(axis) : axis;
  set_rotation(Quaternion::AngleAxis(angle, worldAxis) * rotation());
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp) {
  Vector3 forward = worldPosition - position();
  // The limit is on the squared length, so a target nearer than about 0.00001 units gives no
  // usable direction and the rotation is kept.
  if (forward.sqrMagnitude() < 1e-10f) return;
  set_rotation(Quaternion::LookRotation(forward, worldUp));
}

void Transform::LookAt(const Transform* target, Vector3 worldUp) {
  if (target && !target->destroyed()) LookAt(target->position(), worldUp);
}

void Transform::OnDestroyObject() {
  // Destroying the transform directly takes its object with it: an object cannot
  // be without one.
  GameObject* go = gameObject();
  // When the object is already being destroyed it is not asked again, which keeps the two
  // destructions from calling each other in a circle.
  if (go && !go->destroying() && !go->destroyed()) {
    // Holds a reference to the object while DestroyImmediate runs.
    Ref<GameObject> hold(go);
    go->DestroyImmediate();
  }
  Component::OnDestroyObject();
}

void Transform::ReleaseHeld() {
  // Drops this side's pointers without destroying the children or editing the parent's list.
  children_.clear();
  parent_ = nullptr;
  Component::ReleaseHeld();
}

}  // namespace engine
