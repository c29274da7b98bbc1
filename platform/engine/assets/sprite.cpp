/*
 * Builds sprites from a rect of a texture and groups them in atlases that are searched by name.
 * Sprite creation checks its input, stores the fields and then derives the mesh from them; a later
 * mesh override goes through the same derivation after its own checks. Texture coordinates for the
 * rect are worked out on request from the texture's current size, while those of the mesh are
 * stored when it is built. An atlas is a plain list in insertion order, and registering one only
 * raises an event: nothing here keeps a list of registered atlases.
 */
#include "platform/engine/assets/sprite.h"

#include <fmt/format.h>

#include <cmath>
#include <exception>

#include "platform/engine/log.h"

namespace engine {

ENGINE_DEFINE_TYPE(Sprite, "Engine.Sprite", "Engine.CoreModule")
ENGINE_DEFINE_TYPE(SpriteAtlas, "Engine.U2D.SpriteAtlas", "Engine.CoreModule")

Ref<Sprite> Sprite::Create(Ref<Texture2D> texture, Rect rect, Vector2 pivot, float pixelsPerUnit, Vector4 border,
                           Vector4 padding) {
  if (!texture.Live()) {
    Log::Error("Sprite.Create: no texture");
    return {};
  }
  const float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
  // Written so that NaN fails too.
  if (!(rect.x >= 0 && rect.y >= 0 && rect.width >= 0 && rect.height >= 0 && rect.xMax() <= w &&
        rect.yMax() <= h)) {
    Log::Error(fmt::format("Sprite.Create: rect {} is outside texture '{}' of {}x{}", rect.ToString(),
                           texture->name(), texture->width(), texture->height()));
    return {};
  }
  // Zero, negative and NaN all fail this test and fall back to 100 without a message, because
  // SetMesh divides by the value.
  if (!(pixelsPerUnit > 0)) pixelsPerUnit = 100.0f;
  Ref<Sprite> s(new Sprite());
  s->texture_ = std::move(texture);
  s->rect_ = rect;
  s->pivot_ = pivot;
  s->pixelsPerUnit_ = pixelsPerUnit;
  s->border_ = border;
  s->padding_ = padding;
  const Vector2 quad[] = {{0, 0}, {0, rect.height}, {rect.width, rect.height}, {rect.width, 0}};
  // SetMesh reads the texture, rect, pivot and scale from the fields, so they have to be stored
  // before this call.
  s->SetMesh(quad);
  // Two triangles that share the diagonal from corner 0 to corner 2, both clockwise with y up.
  s->triangles_ = {0, 1, 2, 2, 3, 0};
  return s;
}

// Takes pixels from the rect's corner and leaves triangles_ to the caller. For a 100x50 rect at
// (20, 10) in a 200x100 texture, with a centred pivot and 100 pixels per unit, the pivot lies at
// (50, 25): pixel (0, 0) becomes vertex (-0.5, -0.25) with uv (0.1, 0.1).
void Sprite::SetMesh(std::span<const Vector2> pixels) {
  const float w = texture_.Live() ? static_cast<float>(texture_->width()) : 0.0f;
  const float h = texture_.Live() ? static_cast<float>(texture_->height()) : 0.0f;
  const Vector2 origin{pivot_.x * rect_.width, pivot_.y * rect_.height};
  vertices_.clear();
  uv_.clear();
  Vector3 lo, hi;
  for (size_t i = 0; i < pixels.size(); ++i) {
    const Vector2 p = pixels[i];
    const Vector2 v{(p.x - origin.x) / pixelsPerUnit_, (p.y - origin.y) / pixelsPerUnit_};
    vertices_.push_back(v);
    uv_.emplace_back(w > 0 ? (rect_.x + p.x) / w : 0.0f, h > 0 ? (rect_.y + p.y) / h : 0.0f);
    // The first vertex seeds both corners; starting from a fixed point would stretch the box for a
    // mesh that does not cover that point.
    lo = i == 0 ? Vector3(v) : Vector3::Min(lo, v);
    hi = i == 0 ? Vector3(v) : Vector3::Max(hi, v);
  }
  bounds_ = Bounds();
  if (!pixels.empty()) bounds_.SetMinMax(lo, hi);
}

bool Sprite::OverrideGeometry(std::span<const Vector2> pixels, std::span<const uint16_t> triangles) {
  if (pixels.empty()) {
    Log::Error(fmt::format("Sprite '{}': a mesh needs vertices", name()));
    return false;
  }
  for (const Vector2& p : pixels) {
    // Written so that NaN fails too.
    if (!(p.x >= 0 && p.y >= 0 && p.x <= rect_.width && p.y <= rect_.height)) {
      Log::Error(fmt::format("Sprite '{}': vertex {} is outside its {}x{} rect", name(), p.ToString(), rect_.width,
                             rect_.height));
      return false;
    }
  }
  // An empty index list passes, which gives a mesh with vertices but no triangles.
  if (triangles.size() % 3 != 0) {
    Log::Error(fmt::format("Sprite '{}': {} triangle indices is not a multiple of 3", name(), triangles.size()));
    return false;
  }
  for (uint16_t i : triangles) {
    if (i >= pixels.size()) {
      Log::Error(fmt::format("Sprite '{}': triangle index {} is outside the {} vertices", name(), i, pixels.size()));
      return false;
    }
  }
  // Nothing is stored until all the checks have passed, so a refused call keeps the old mesh
  // whole.
  SetMesh(pixels);
  triangles_.assign(triangles.begin(), triangles.end());
  return true;
}

Rect Sprite::uvRect() const {
  const Texture2D* texture = texture_.Raw();  // read once: images ask on every rebuild
  if (!texture || texture->destroyed() || texture->width() == 0 || texture->height() == 0) return Rect::zero;
  const float w = static_cast<float>(texture->width()), h = static_cast<float>(texture->height());
  return {rect_.x / w, rect_.y / h, rect_.width / w, rect_.height / h};
}

Vector4 Sprite::outerUV() const {
  const Rect r = uvRect();
  return {r.x, r.y, r.x + r.width, r.y + r.height};
}

// The border is cut off in pixels before dividing. With rect (20, 10, 100, 50), border (10, 5, 10,
// 5) and a 200x100 texture the result is (0.15, 0.15, 0.55, 0.55).
Vector4 Sprite::innerUV() const {
  if (!texture_.Live() || texture_->width() == 0 || texture_->height() == 0) return Vector4::zero;
  const float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
  return {(rect_.x + border_.x) / w, (rect_.y + border_.y) / h, (rect_.xMax() - border_.z) / w,
          (rect_.yMax() - border_.w) / h};
}

void Sprite::ReleaseHeld() {
  texture_ = nullptr;
  alphaSplit_ = nullptr;
  vertices_.clear();
  uv_.clear();
  triangles_.clear();
  Object::ReleaseHeld();
}

Ref<SpriteAtlas> SpriteAtlas::Create(std::string name) {
  Ref<SpriteAtlas> a(new SpriteAtlas());
  a->set_name(std::move(name));
  return a;
}

void SpriteAtlas::Add(Ref<Sprite> sprite) {
  if (!sprite.Live()) return;
  for (Ref<Sprite>& s : sprites_) {
    // The test is Raw, not Live, so the slot of a destroyed sprite can be matched too. Replacing
    // in place keeps the sprite's position in the order.
    if (s.Raw() && s->name() == sprite->name()) {
      s = std::move(sprite);
      return;
    }
  }
  sprites_.push_back(std::move(sprite));
}

Ref<Sprite> SpriteAtlas::GetSprite(std::string_view name) const {
  for (const Ref<Sprite>& s : sprites_) {
    if (s.Live() && s->name() == name) return s;
  }
  return {};
}

bool SpriteAtlas::CanBindTo(const Sprite* sprite) const {
  if (!sprite || sprite->destroyed()) return false;
  for (const Ref<Sprite>& s : sprites_) {
    // Compares identity, not names: a sprite that was replaced by another of its name no longer
    // belongs.
    if (s.Raw() == sprite) return true;
  }
  return false;
}

Event<Ref<SpriteAtlas>>& SpriteAtlas::atlasRegistered() {
  // Allocated once and never deleted, so listeners can still reach it while other statics are
  // being destroyed.
  static auto* event = new Event<Ref<SpriteAtlas>>();
  return *event;
}

void SpriteAtlas::Register(const Ref<SpriteAtlas>& atlas) {
  if (!atlas.Live()) return;
  atlasRegistered().RaiseEach(
      [](std::exception_ptr failure) {
        // Rethrowing is how the stored exception's type is recovered, so that a standard exception
        // is logged with its own details.
        try {
          std::rethrow_exception(failure);
        } catch (const std::exception& e) {
          Log::Exception(e, "  at SpriteAtlas.atlasRegistered");
        } catch (...) {
          Log::Exception("unknown exception", "  at SpriteAtlas.atlasRegistered");
        }
      },
      atlas);
}

void SpriteAtlas::ReleaseHeld() {
  sprites_.clear();
  Object::ReleaseHeld();
}

}  // namespace engine
