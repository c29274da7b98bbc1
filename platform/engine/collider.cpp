/*
 * Answers ray queries against box-shaped colliders and computes their world bounds. Colliders add
 * themselves to one shared list when enabled and leave it when disabled; RaycastAll walks that
 * list, filters by layer, asks each collider for its hit and sorts the results. A box test moves
 * the ray into the object's local space, where the box is axis-aligned, solves for the distance
 * there and uses that distance on the world ray. Only the normal has to be mapped back to world
 * space.
 */
#include "platform/engine/collider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/engine/transform.h"

namespace engine {

ENGINE_DEFINE_ABSTRACT_TYPE(RayCollider, "Engine.RayCollider", "Engine.CoreModule")
ENGINE_DEFINE_ABSTRACT_TYPE(Collider, "Engine.Collider", "Engine.CoreModule")
ENGINE_DEFINE_TYPE(BoxCollider, "Engine.BoxCollider", "Engine.CoreModule")
ENGINE_DEFINE_ABSTRACT_TYPE(Collider2D, "Engine.Collider2D", "Engine.CoreModule")
ENGINE_DEFINE_TYPE(BoxCollider2D, "Engine.BoxCollider2D", "Engine.CoreModule")

ENGINE_REFLECT(RayCollider) { r.Property("bounds", &RayCollider::bounds); }

ENGINE_REFLECT(BoxCollider) {
  r.Field("center", &BoxCollider::center_);
  r.Field("size", &BoxCollider::size_);
}

ENGINE_REFLECT(BoxCollider2D) {
  r.Field("center", &BoxCollider2D::center_);
  r.Field("size", &BoxCollider2D::size_);
}

namespace {

// Enabled colliders in enable order; OnDisable also runs before destruction.
std::vector<RayCollider*>& Enabled() {
  // Allocated once and never freed, so code that runs during static destruction can still reach
  // the list.
  static auto* list = new std::vector<RayCollider*>();
  return *list;
}

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Vector3 Abs(Vector3 v) { return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)}; }

// A local normal to world: through the inverse transpose, i.e. the transpose of the
// world-to-local matrix.
Vector3 NormalToWorld(const Matrix4x4& worldToLocal, Vector3 n) {
  // Multiplying by columns instead of rows is the transpose. It keeps a normal perpendicular to
  // its face under uneven scale or shear, where the plain local-to-world matrix would tilt it.
  // Scale changes the length, hence the normalising: with x scaled by 2, (1, 0, 0) becomes (0.5,
  // 0, 0) and then (1, 0, 0) again.
  const Matrix4x4& w = worldToLocal;
  return Vector3(w.m00 * n.x + w.m10 * n.y + w.m20 * n.z, w.m01 * n.x + w.m11 * n.y + w.m21 * n.z,
                 w.m02 * n.x + w.m12 * n.y + w.m22 * n.z)
      .normalized();
}

// The world box around a local box through the transform's matrix.
Bounds WorldBounds(const Transform& t, Vector3 center, Vector3 half) {
  const Matrix4x4& m = t.localToWorldMatrix();
  Bounds b(m.MultiplyPoint3x4(center), Vector3::zero);
  // Each world extent sums what the three local half sizes add along that axis; the absolute
  // values stop negative entries from cancelling others. A half size of (1, 2, 0.5) turned 90
  // degrees about z gives extents (2, 1, 0.5).
  b.extents = {std::fabs(m.m00) * half.x + std::fabs(m.m01) * half.y + std::fabs(m.m02) * half.z,
               std::fabs(m.m10) * half.x + std::fabs(m.m11) * half.y + std::fabs(m.m12) * half.z,
               std::fabs(m.m20) * half.x + std::fabs(m.m21) * half.y + std::fabs(m.m22) * half.z};
  return b;
}

// An infinite maxDistance is allowed. NaN needs its own check, because every ordered comparison
// with it is false and a later `distance > maxDistance` would let any hit through.
bool Usable(const RayCollider& c, const Ray& ray, float maxDistance) {
  return c.isActiveAndEnabled() && c.transform() && Finite(ray.origin()) && Finite(ray.direction()) &&
         ray.direction() != Vector3::zero && !(maxDistance < 0) && !std::isnan(maxDistance);
}

}  // namespace

// EnableComponent calls this only on a change to enabled, so a collider is not listed twice.
void RayCollider::OnEnable() { Enabled().push_back(this); }

void RayCollider::OnDisable() {
  auto& list = Enabled();
  // Erasing this way keeps the others in enable order, which RaycastAll relies on for ties.
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
}

void RayCollider::RaycastAll(const Ray& ray, float maxDistance, int32_t layerMask, std::vector<RaycastHit>& out) {
  out.clear();
  // Raycast must not enable or disable colliders, since that would change the list under this
  // loop.
  for (const RayCollider* c : Enabled()) {
    const GameObject* go = c->gameObject();
    // The range check comes before the shift, which is undefined for counts outside 0..31. Layer 5
    // tests bit 32 of the mask, and a mask of -1 accepts all 32 layers.
    if (!go || go->layer() < 0 || go->layer() > 31 || ((uint32_t{1} << go->layer()) & static_cast<uint32_t>(layerMask)) == 0) {
      continue;
    }
    RaycastHit hit;
    if (c->Raycast(ray, hit, maxDistance)) out.push_back(std::move(hit));
  }
  std::stable_sort(out.begin(), out.end(), [](const RaycastHit& a, const RaycastHit& b) { return a.distance < b.distance; });
}

// ---- box

bool BoxCollider::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  if (!Usable(*this, ray, maxDistance) || !Finite(center_) || !Finite(size_)) return false;
  const Transform& t = *transform();
  const Matrix4x4 toLocal = t.worldToLocalMatrix();
  // An affine map keeps the ray's parameter, so distances found locally are world
  // distances along the unit world direction.
  const Vector3 o = toLocal.MultiplyPoint3x4(ray.origin());
  const Vector3 d = toLocal.MultiplyVector(ray.direction());
  // A flattened transform has no inverse (the matrix comes back zero), and no
  // invertible map sends a direction to zero.
  if (!Finite(o) || !Finite(d) || (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)) return false;
  // The absolute value keeps lo at or below hi on each axis when a size is negative.
  const Vector3 half = Abs(size_) * 0.5f;
  const float lo[3] = {center_.x - half.x, center_.y - half.y, center_.z - half.z};
  const float hi[3] = {center_.x + half.x, center_.y + half.y, center_.z + half.z};
  const float os[3] = {o.x, o.y, o.z}, ds[3] = {d.x, d.y, d.z};
  // Slab test: the ray is inside the box while it is between both faces on all three axes, so the
  // latest entry and the earliest exit bound the hit. axis and side remember which face gave the
  // latest entry.
  float enter = -INFINITY, leave = INFINITY;
  int axis = -1;
  float side = 0;
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to this pair of faces never crosses them, and dividing by zero could give
    // NaN. It misses if it starts outside the pair; otherwise this axis sets no limit.
    if (ds[i] == 0.0f) {
      if (os[i] < lo[i] || os[i] > hi[i]) return false;
      continue;
    }
    // With x scaled by 2, a unit box and a ray from world x = -10 along +x: the local origin is -5
    // and the direction 0.5, so t0 = (-0.5 + 5) / 0.5 = 9, the world distance to the face at x =
    // -1.
    float t0 = (lo[i] - os[i]) / ds[i], t1 = (hi[i] - os[i]) / ds[i];
    float s = -1;  // entering through the low face
    // Travelling towards negative values meets the high face first, so the two distances swap and
    // the normal points the positive way.
    if (t0 > t1) std::swap(t0, t1), s = 1;
    if (t0 > enter) enter = t0, axis = i, side = s;
    leave = std::min(leave, t1);
    if (enter > leave) return false;
  }
  if (leave < 0) return false;  // behind the ray
  // An entry at or below zero means the ray starts inside the box or on its surface.
  float distance = enter > 0 ? enter : 0.0f;
  if (distance > maxDistance) return false;
  hit.distance = distance;
  hit.point = ray.GetPoint(distance);
  if (enter > 0 && axis >= 0) {
    Vector3 n;
    (axis == 0 ? n.x : axis == 1 ? n.y : n.z) = side;
    hit.normal = NormalToWorld(toLocal, n);
  } else {
    // No face was crossed from outside, so the normal simply points back along the ray.
    hit.normal = -ray.direction();
  }
  hit.collider = Ref<RayCollider>(const_cast<BoxCollider*>(this));
  return true;
}

Bounds BoxCollider::bounds() const {
  const Transform* t = transform();
  if (!t) return {};
  if (!isActiveAndEnabled()) return Bounds(t->position(), Vector3::zero);
  return WorldBounds(*t, center_, Abs(size_) * 0.5f);
}

// ---- 2-D box

bool BoxCollider2D::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance) const {
  if (!Usable(*this, ray, maxDistance) || !std::isfinite(center_.x) || !std::isfinite(center_.y) ||
      !std::isfinite(size_.x) || !std::isfinite(size_.y)) {
    return false;
  }
  const Transform& t = *transform();
  const Matrix4x4 toLocal = t.worldToLocalMatrix();
  const Vector3 o = toLocal.MultiplyPoint3x4(ray.origin());
  const Vector3 d = toLocal.MultiplyVector(ray.direction());
  // Rejects rays parallel to the plane and also flattened transforms, whose zero matrix makes d.z
  // zero.
  if (!Finite(o) || !Finite(d) || d.z == 0.0f) return false;
  // Solves o.z + d.z * distance = 0: from o.z = -3 with d.z = 1 the plane is 3 away. A negative
  // result lies behind the ray.
  const float distance = -o.z / d.z;
  if (distance < 0 || distance > maxDistance) return false;
  const float x = o.x + d.x * distance, y = o.y + d.y * distance;
  const float hw = std::fabs(size_.x) * 0.5f, hh = std::fabs(size_.y) * 0.5f;
  if (x < center_.x - hw || x > center_.x + hw || y < center_.y - hh || y > center_.y + hh) return false;
  hit.distance = distance;
  hit.point = ray.GetPoint(distance);
  // The local z sign is opposite to the ray's travel, so the normal faces the side it came from.
  hit.normal = NormalToWorld(toLocal, Vector3(0, 0, d.z > 0 ? -1.0f : 1.0f));
  hit.collider = Ref<RayCollider>(const_cast<BoxCollider2D*>(this));
  return true;
}

Bounds BoxCollider2D::bounds() const {
  const Transform* t = transform();
  if (!t) return {};
  if (!isActiveAndEnabled()) return Bounds(t->position(), Vector3::zero);
  // The local box has no depth, but a rotated rectangle still gets world extent along z through
  // the matrix.
  return WorldBounds(*t, Vector3(center_.x, center_.y, 0),
                     Vector3(std::fabs(size_.x) * 0.5f, std::fabs(size_.y) * 0.5f, 0));
}

}  // namespace engine
