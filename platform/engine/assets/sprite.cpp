#include "platform/engine/assets/sprite.h"

#include <fmt/format.h>

#include "platform/engine/log.h"

namespace engine {

ENGINE_DEFINE_TYPE(Sprite, "Engine.Sprite", "Engine.CoreModule")
ENGINE_DEFINE_TYPE(SpriteAtlas, "Engine.U2D.SpriteAtlas", "Engine.CoreModule")

Ref<Sprite> Sprite::Create(Ref<Texture2D> texture, Rect rect, Vector2 pivot, float pixelsPerUnit, Vector4 border) {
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
  if (!(pixelsPerUnit > 0)) pixelsPerUnit = 100.0f;
  Ref<Sprite> s(new Sprite());
  s->texture_ = std::move(texture);
  s->rect_ = rect;
  s->pivot_ = pivot;
  s->pixelsPerUnit_ = pixelsPerUnit;
  s->border_ = border;
  return s;
}

Rect Sprite::uvRect() const {
  if (!texture_.Live() || texture_->width() == 0 || texture_->height() == 0) return Rect::zero;
  const float w = static_cast<float>(texture_->width()), h = static_cast<float>(texture_->height());
  return {rect_.x / w, rect_.y / h, rect_.width / w, rect_.height / h};
}

void Sprite::ReleaseHeld() {
  texture_ = nullptr;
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

void SpriteAtlas::ReleaseHeld() {
  sprites_.clear();
  Object::ReleaseHeld();
}

}  // namespace engine
