// platform/engine/collider.h
#pragma once
// Colliders as ray targets, no physics: a box in the object's space (BoxCollider)
// and a rectangle on the object's local z = 0 plane (BoxCollider2D). Both follow
// the transform (position, rotation, scale). Only enabled colliders on objects
// active in the hierarchy are hit. The 3-D kinds derive from Collider and the 2-D
// ones from Collider2D, apart, so a search for one kind never finds the other;
// both stand on RayCollider, which holds what they share. Main thread only.

#include <cstdint>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/math/bounds.h"
#include "platform/engine/math/ray.h"
#include "platform/engine/math/vector.h"

namespace engine {

struct RaycastHit;

class RayCollider : public Behaviour {
  ENGINE_OBJECT(RayCollider, Behaviour)

 public:
  // Where the ray first meets this collider within maxDistance. A ray that starts
  // inside hits at distance 0. Non-finite inputs and flattened transforms miss.
  virtual bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const = 0;
  // The world axis-aligned box around the collider; empty at the object's position
  // for a collider that is switched off.
  virtual Bounds bounds() const = 0;

  // Every hit of the ray on enabled colliders of both kinds on objects in
  // layerMask, nearest first (equal distances in enable order); `out` is replaced.
  static void RaycastAll(const Ray& ray, float maxDistance, int32_t layerMask, std::vector<RaycastHit>& out);

 protected:
  RayCollider() = default;
  void OnEnable() override;
  void OnDisable() override;
};

struct RaycastHit {
  Vector3 point;
  Vector3 normal;  // unit, facing the ray
  float distance = 0;
  Ref<RayCollider> collider;  // a Collider or a Collider2D
};

// The 3-D colliders.
class Collider : public RayCollider {
  ENGINE_OBJECT(Collider, RayCollider)

 protected:
  Collider() = default;
};

class BoxCollider final : public Collider {
  ENGINE_OBJECT(BoxCollider, Collider)

 public:
  BoxCollider() = default;
  // In the object's local space; a negative size counts as its magnitude.
  Vector3 center() const { return center_; }
  void set_center(Vector3 c) { center_ = c; }
  Vector3 size() const { return size_; }
  void set_size(Vector3 s) { size_ = s; }

  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const override;
  Bounds bounds() const override;

 private:
  Vector3 center_;
  Vector3 size_ = Vector3::one;
};

// The 2-D colliders.
class Collider2D : public RayCollider {
  ENGINE_OBJECT(Collider2D, RayCollider)

 protected:
  Collider2D() = default;
};

class BoxCollider2D final : public Collider2D {
  ENGINE_OBJECT(BoxCollider2D, Collider2D)

 public:
  BoxCollider2D() = default;
  // On the local z = 0 plane; a negative size counts as its magnitude.
  Vector2 center() const { return center_; }
  void set_center(Vector2 c) { center_ = c; }
  Vector2 size() const { return size_; }
  void set_size(Vector2 s) { size_ = s; }

  // Hits the rectangle from either side; a ray along the plane misses.
  bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const override;
  Bounds bounds() const override;

 private:
  Vector2 center_;
  Vector2 size_ = Vector2::one;
};

}  // namespace engine
