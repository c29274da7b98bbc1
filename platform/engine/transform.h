// platform/engine/transform.h
#pragma once
// Transform: an object's place in the hierarchy and in space. Every scene object
// has exactly one, as its first component. Children are kept in sibling order.
// World values are derived from the local ones; the world matrix is cached and
// marked stale down the subtree when anything above changes. Left-handed, y up;
// Euler angles in degrees, applied about z, then x, then y. Main thread only.

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math/matrix4x4.h"
#include "platform/engine/math/quaternion.h"
#include "platform/engine/math/vector.h"

namespace engine {

enum class Space : int32_t { World = 0, Self = 1 };

namespace detail {
struct TransformAccess;
}

class Transform : public Component {
  ENGINE_OBJECT(Transform, Component)

 public:
  Transform() = default;

  // ---- hierarchy
  Transform* parent() const { return parent_; }
  // Same as SetParent(parent, true).
  void set_parent(Transform* parent) { SetParent(parent, true); }
  // Moves under `parent` (null: to the root of the object's scene), as the last
  // child. worldPositionStays keeps the world position, rotation and scale; false
  // keeps the local values. A parent inside this subtree is refused (logged).
  void SetParent(Transform* parent, bool worldPositionStays = true);
  Transform* root() const;
  int childCount() const { return static_cast<int>(children_.size()); }
  // Throws std::out_of_range for an index outside 0..childCount-1.
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return children_; }
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  // A child by name, or a descendant by a path of names ("a/b"); inactive objects
  // included. Null when nothing matches.
  Transform* Find(std::string_view path) const;
  // True when this is `parent` or below it.
  bool IsChildOf(const Transform* parent) const;
  void DetachChildren();

  // ---- local values
  Vector3 localPosition() const { return localPosition_; }
  void set_localPosition(Vector3 p);
  Quaternion localRotation() const { return localRotation_; }
  void set_localRotation(Quaternion q);
  Vector3 localScale() const { return localScale_; }
  void set_localScale(Vector3 s);
  // 0..360 on each axis.
  Vector3 localEulerAngles() const { return localRotation_.eulerAngles(); }
  void set_localEulerAngles(Vector3 euler) { set_localRotation(Quaternion::Euler(euler)); }

  // ---- world values
  Vector3 position() const;
  void set_position(Vector3 p);
  Quaternion rotation() const;
  void set_rotation(Quaternion q);
  Vector3 eulerAngles() const { return rotation().eulerAngles(); }
  void set_eulerAngles(Vector3 euler) { set_rotation(Quaternion::Euler(euler)); }
  void SetPositionAndRotation(Vector3 p, Quaternion q);
  // The world scale as far as a scale can describe it (skew from rotated, scaled
  // parents is lost).
  Vector3 lossyScale() const;
  const Matrix4x4& localToWorldMatrix() const;
  Matrix4x4 worldToLocalMatrix() const;

  Vector3 right() const { return rotation() * Vector3::right; }
  Vector3 up() const { return rotation() * Vector3::up; }
  Vector3 forward() const { return rotation() * Vector3::forward; }

  // Points: position, rotation and scale. Directions: rotation only. Vectors:
  // rotation and scale.
  Vector3 TransformPoint(Vector3 p) const { return localToWorldMatrix().MultiplyPoint3x4(p); }
  Vector3 InverseTransformPoint(Vector3 p) const;
  Vector3 TransformDirection(Vector3 d) const { return rotation() * d; }
  Vector3 InverseTransformDirection(Vector3 d) const { return Quaternion::Inverse(rotation()) * d; }
  Vector3 TransformVector(Vector3 v) const { return localToWorldMatrix().MultiplyVector(v); }
  Vector3 InverseTransformVector(Vector3 v) const;

  void Translate(Vector3 translation, Space relativeTo = Space::Self);
  void Rotate(Vector3 eulers, Space relativeTo = Space::Self);
  void Rotate(Vector3 axis, float angle, Space relativeTo = Space::Self);
  // Turns forward towards the target, with up as near worldUp as it can be.
  void LookAt(Vector3 worldPosition, Vector3 worldUp = Vector3::up);
  void LookAt(const Transform* target, Vector3 worldUp = Vector3::up);

  // Set whenever this transform or one above it changes (local or world values, the
  // parent, the place among siblings); only users clear it.
  bool hasChanged() const { return hasChanged_; }
  // Setting it true counts as a change for the change count too.
  void set_hasChanged(bool changed) {
    hasChanged_ = changed;
    if (changed) {
      ++changeCount_;
      MarkTree();
    }
  }
  // Bumped wherever hasChanged is set. Several consumers share one transform, so each
  // keeps the count it last saw instead of clearing hasChanged for the others.
  std::uint64_t changeCount() const { return changeCount_; }
  // Moves whenever the change count of this transform or of any below it moves, so a
  // consumer of a whole subtree (a panel and its widgets) sees in one read whether
  // anything in it changed. A read makes the next change anywhere move it again.
  std::uint64_t treeChangeCount() const;

 protected:
  void OnDestroyObject() override;
  void ReleaseHeld() override;

 private:
  friend struct detail::TransformAccess;
  void Changed();
  void MarkTree();
  void Recompute() const;

  Transform* parent_ = nullptr;
  std::vector<Transform*> children_;
  Vector3 localPosition_ = Vector3::zero;
  Quaternion localRotation_ = Quaternion::identity;
  Vector3 localScale_ = Vector3::one;
  mutable Matrix4x4 localToWorld_;
  mutable Quaternion worldRotation_;
  mutable bool dirty_ = true;
  bool hasChanged_ = true;
  std::uint64_t changeCount_ = 1;
  // The mark round of the last change in this subtree (see MarkTree).
  std::uint64_t treeMark_ = 0;
};

namespace detail {
struct TransformAccess {
  static std::vector<Transform*>& Children(Transform& t) { return t.children_; }
  static Transform*& Parent(Transform& t) { return t.parent_; }
  static void MarkChanged(Transform& t) { t.Changed(); }
  static void CopyLocal(Transform& to, const Transform& from) {
    to.localPosition_ = from.localPosition_;
    to.localRotation_ = from.localRotation_;
    to.localScale_ = from.localScale_;
    to.Changed();
  }
};
}  // namespace detail

}  // namespace engine
