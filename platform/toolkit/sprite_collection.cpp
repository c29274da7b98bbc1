/*
 * Draws a list of keyed sprites as quads of one widget and turns pointer messages into events of
 * single entries. entries_ holds the sprites in draw order and index_ maps each key to its
 * position there, so the two change together. OnFill and EntryAt both go through RecordOf, so an
 * entry that isn't drawn can't be hit. Between messages the input handlers keep keys, not
 * pointers; a press must find an entry before a drag, release or click can reach it.
 */
#include "platform/toolkit/sprite_collection.h"

#include <exception>
#include <utility>

#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/math/plane.h"
#include "platform/engine/reflection.h"
#include "platform/engine/transform.h"
#include "platform/engine/type.h"
#include "platform/toolkit/current_input.h"

namespace toolkit {

using engine::Ref;
using engine::Vector2;
using engine::Vector3;

ENGINE_DEFINE_TYPE(SpriteCollection, "Toolkit.SpriteCollection", "Toolkit")

ENGINE_REFLECT(SpriteCollection) {
  r.Method("OnHover", &SpriteCollection::OnHover);
  r.Method("OnPress", &SpriteCollection::OnPress);
  r.Method("OnClick", &SpriteCollection::OnClick);
  r.Method("OnDrag", &SpriteCollection::OnDrag);
  r.Method("OnTooltip", &SpriteCollection::OnTooltip);
  r.Field("mAtlas", &SpriteCollection::mAtlas, kLinkField);
}

// ---- keys

engine::Value SpriteKey::ToValue() const {
  if (isObject_) return engine::Value(object_);
  return engine::Value(name_);
}

// Uses Raw, as operator== does, so equal keys hash alike and an entry can still be found after its
// object is destroyed, when Get gives null. The xor applies to name keys only, because ?: binds
// more loosely than ^.
size_t SpriteKey::Hash::operator()(const SpriteKey& k) const noexcept {
  return k.isObject_ ? std::hash<const void*>()(k.object_.Raw()) : std::hash<std::string>()(k.name_) ^ 0x9e3779b9u;
}

// ---- entries

void SpriteCollection::set_atlas(Ref<Atlas> a) {
  if (a == mAtlas) return;
  mAtlas = std::move(a);
  atlasVersion_ = mAtlas.Live() ? mAtlas->version() : 0;
  Rebatch();
}

void SpriteCollection::Add(SpriteEntry entry) {
  auto it = index_.find(entry.key);
  if (it != index_.end()) {
    entries_[it->second] = std::move(entry);
  } else {
    // The key is copied into the index before the entry is moved from; the other order would index
    // an emptied key.
    index_.emplace(entry.key, entries_.size());
    entries_.push_back(std::move(entry));
  }
  MarkAsChanged();
}

bool SpriteCollection::Remove(const SpriteKey& key) {
  auto it = index_.find(key);
  if (it == index_.end()) return false;
  const size_t at = it->second;
  index_.erase(it);
  entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
  // Entries behind the gap moved down by one, so their index follows: removing position 1 of four
  // turns 2 and 3 into 1 and 2.
  for (size_t i = at; i < entries_.size(); ++i) index_[entries_[i].key] = i;
  // A removed entry gets no more events, not even the closing ones.
  for (std::optional<SpriteKey>* held : {&hovered_, &pressed_, &released_, &tooltip_}) {
    if (*held && **held == key) held->reset();
  }
  MarkAsChanged();
  return true;
}

void SpriteCollection::Clear() {
  if (entries_.empty()) return;
  entries_.clear();
  index_.clear();
  // No closing events are sent. hovering_ stays set, so entries added later under a resting mouse
  // can be hovered from the next Update.
  hovered_.reset();
  pressed_.reset();
  released_.reset();
  tooltip_.reset();
  MarkAsChanged();
}

const SpriteEntry* SpriteCollection::Find(const SpriteKey& key) const {
  auto it = index_.find(key);
  return it == index_.end() ? nullptr : &entries_[it->second];
}

const SpriteData* SpriteCollection::RecordOf(const SpriteEntry& e) const {
  return mAtlas.Live() ? mAtlas->GetSprite(e.spriteName) : nullptr;
}

const SpriteEntry* SpriteCollection::EntryAt(Vector2 p) const {
  // Backwards, since later entries are drawn above earlier ones. Edges count as inside: a centre
  // at 10 and a width of 4 cover 8 to 12.
  for (size_t i = entries_.size(); i-- > 0;) {
    const SpriteEntry& e = entries_[i];
    if (!RecordOf(e)) continue;
    const float hw = e.size.x * 0.5f, hh = e.size.y * 0.5f;
    if (p.x >= e.position.x - hw && p.x <= e.position.x + hw && p.y >= e.position.y - hh &&
        p.y <= e.position.y + hh) {
      return &e;
    }
  }
  return nullptr;
}

// ---- drawing

Ref<engine::Material> SpriteCollection::material() const {
  if (mMat.Live()) return mMat;
  if (mAtlas.Live()) return mAtlas->spriteMaterial();
  return Widget::material();
}

void SpriteCollection::OnFill(UIGeometry& g) {
  FillStart s = BeginFill(g);
  const Ref<engine::Texture> t = mAtlas.Live() ? mAtlas->texture() : Ref<engine::Texture>();
  const int32_t tw = t.Live() ? t->width() : 0, th = t.Live() ? t->height() : 0;
  const engine::Color base = drawingColor();
  for (const SpriteEntry& e : entries_) {
    const SpriteData* d = RecordOf(e);
    if (!d) continue;
    const engine::Rect uv = PixelRectToUV(d->x, d->y, d->width, d->height, tw, th);
    float u0 = uv.x, v0 = uv.y, u1 = uv.x + uv.width, v1 = uv.y + uv.height;
    // Flipping swaps texture coordinates and leaves the corners in place; Both passes each of the
    // two tests.
    if (e.flip == BasicSprite::Flip::Horizontally || e.flip == BasicSprite::Flip::Both) std::swap(u0, u1);
    if (e.flip == BasicSprite::Flip::Vertically || e.flip == BasicSprite::Flip::Both) std::swap(v0, v1);
    const float x0 = e.position.x - e.size.x * 0.5f, x1 = e.position.x + e.size.x * 0.5f;
    const float y0 = e.position.y - e.size.y * 0.5f, y1 = e.position.y + e.size.y * 0.5f;
    const engine::Color32 c(base * e.color);
    const int32_t first = g.currentVertCount();
    g.AddRichVert({x0, y0, 0}, c, u0, v0);
    g.AddRichVert({x0, y1, 0}, c, u0, v1);
    g.AddRichVert({x1, y1, 0}, c, u1, v1);
    g.AddRichVert({x1, y0, 0}, c, u1, v0);
    g.GenerateQuardIndices(first);
  }
  EndFill(g, s);
}

void SpriteCollection::Update() {
  Widget::Update();
  // The atlas changed (records or material): refill and batch anew.
  if (mAtlas.Live() && mAtlas->version() != atlasVersion_) {
    atlasVersion_ = mAtlas->version();
    Rebatch();
  }
  // The event camera reports entering and leaving the object; moving from entry to
  // entry inside it is seen here. Hover is the mouse's, while no button is held.
  if (hovering_ && !engine::Input::GetMouseButton(0) && !engine::Input::GetMouseButton(1) &&
      !engine::Input::GetMouseButton(2)) {
    const Vector3 m = engine::Input::mousePosition();
    MoveHover(EntryUnder({m.x, m.y}, hoverCamera_.Get()));
  }
}

void SpriteCollection::OnDisable() {
  // The keys are dropped without closing events, so a handler told of a hover, press or tooltip
  // gets no false for it here.
  hovering_ = false;
  hoverCamera_ = nullptr;
  hovered_.reset();
  pressed_.reset();
  released_.reset();
  tooltip_.reset();
  Widget::OnDisable();
}

// ---- input

const SpriteEntry* SpriteCollection::EntryUnder(Vector2 screen, const engine::Camera* camera) const {
  const engine::Transform* t = transform();
  // Without a camera the point is taken as world units at the widget's own depth. With one, the
  // ray through the screen point is cut with the widget's plane, so a turned or tilted widget is
  // hit where it is seen.
  Vector3 world{screen.x, screen.y, t->position().z};
  if (camera) {
    const engine::Ray ray = camera->ScreenPointToRay({screen.x, screen.y, 0});
    const engine::Plane plane(t->rotation() * Vector3::back, t->position());
    float enter = 0;
    if (!plane.Raycast(ray, enter)) return nullptr;  // edge-on, or behind the camera
    world = ray.GetPoint(enter);
  }
  const Vector3 local = t->InverseTransformPoint(world);
  return EntryAt({local.x, local.y});
}

const SpriteEntry* SpriteCollection::EntryUnderTouch() const {
  if (!CurrentInput::touch) return nullptr;
  return EntryUnder(CurrentInput::touch->pos, CurrentInput::camera);
}

template <class F, class... Args>
void SpriteCollection::Raise(const F& fn, Args&&... args) {
  if (!fn) return;
  try {
    fn(std::forward<Args>(args)...);
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  } catch (...) {
    engine::Log::Exception("unknown exception in a sprite collection event");
  }
}

void SpriteCollection::MoveHover(const SpriteEntry* now) {
  std::optional<SpriteKey> next;
  if (now) next = now->key;
  if (next == hovered_) return;
  // hovered_ is updated before the handlers run, so a handler that leads back here compares
  // against the new state. From this point only the copied key is used, as a handler may
  // invalidate the pointer.
  std::optional<SpriteKey> old = std::exchange(hovered_, next);
  // Copies: a handler may change the entries.
  if (old) Raise(onHover, SpriteKey(*old), false);
  // Asked again because the leaving handler may have changed the hover. Going from A to B, if the
  // handler for A removes B, hovered_ is empty and B gets no true.
  if (next && hovered_ == next) Raise(onHover, SpriteKey(*next), true);
}

void SpriteCollection::OnHover(bool isOver) {
  if (!enabled()) return;
  hovering_ = isOver;
  hoverCamera_ = Ref<engine::Camera>(isOver ? CurrentInput::camera : nullptr);
  MoveHover(isOver ? EntryUnderTouch() : nullptr);
}

void SpriteCollection::OnPress(bool isPressed) {
  if (!enabled()) return;
  if (isPressed) {
    const SpriteEntry* e = EntryUnderTouch();
    // A press beside all entries also forgets the earlier ones, so the drag, release and click
    // after it reach no entry.
    pressed_.reset();
    released_.reset();
    if (!e) return;
    pressed_ = e->key;
    Raise(onPress, SpriteKey(*pressed_), true);
  } else if (std::optional<SpriteKey> was = std::exchange(pressed_, std::nullopt)) {
    // Kept for the click that follows this release.
    released_ = was;
    // The release goes to the pressed entry even when the touch has left it. released_ is set
    // before the call, so a handler that removes the entry also cancels its click.
    Raise(onPress, SpriteKey(*was), false);
  }
}

void SpriteCollection::OnClick() {
  if (!enabled()) return;
  // Taken out before the tests, so one release gives at most one click, and a click that misses
  // uses it up too.
  std::optional<SpriteKey> was = std::exchange(released_, std::nullopt);
  const SpriteEntry* e = EntryUnderTouch();
  // A click belongs to the entry pressed, released over it.
  if (!was || !e || !(e->key == *was)) return;
  Raise(onClick, SpriteKey(*was));
}

void SpriteCollection::OnDrag(Vector2 delta) {
  if (!enabled() || !pressed_) return;
  Raise(onDrag, SpriteKey(*pressed_), delta);
}

void SpriteCollection::OnTooltip(bool show) {
  if (!enabled()) return;
  if (show) {
    const SpriteEntry* e = EntryUnderTouch();
    if (!e) return;
    if (tooltip_ && !(*tooltip_ == e->key)) Raise(onTooltip, SpriteKey(*tooltip_), false);
    tooltip_ = e->key;
    Raise(onTooltip, SpriteKey(*tooltip_), true);
  } else if (std::optional<SpriteKey> was = std::exchange(tooltip_, std::nullopt)) {
    // Sent to the entry whose tooltip is open, without looking under the touch; a second hide in a
    // row finds no key and does nothing.
    Raise(onTooltip, SpriteKey(*was), false);
  }
}

}  // namespace toolkit
