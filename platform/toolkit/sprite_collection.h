// platform/toolkit/sprite_collection.h
#pragma once
// SpriteCollection: one widget that draws many sprites of one atlas ("mAtlas")
// in a single geometry, for large sets of small icons (map markers, pins) that
// would cost a widget each. Each entry has a key (an engine object or a name), a
// sprite name, a centre and a size in the widget's local space, a colour and a flip;
// entries are added, replaced, removed and found by key and drawn in add order
// (later ones above), each as one quad (BL, TL, TR, BR) of the record's uv rect.
// An entry whose sprite the atlas lacks is kept but not drawn.
//
// Input: the event camera sends OnHover, OnPress, OnClick, OnDrag and OnTooltip to
// the collection's object (give it a collider over the entries); the collection
// picks the topmost drawn entry under the touch and calls its event with the
// entry's key. Main thread only.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/engine/camera.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/value.h"
#include "platform/toolkit/atlas.h"
#include "platform/toolkit/basic_sprite.h"
#include "platform/toolkit/widget.h"

namespace toolkit {

// An entry's key: an engine object (by identity) or a name (by text).
class SpriteKey {
 public:
  SpriteKey() = default;
  SpriteKey(engine::Object* object) : object_(object), isObject_(true) {}
  SpriteKey(engine::Ref<engine::Object> object) : object_(std::move(object)), isObject_(true) {}
  SpriteKey(std::string name) : name_(std::move(name)) {}
  SpriteKey(const char* name) : name_(name ? name : "") {}

  bool isObject() const { return isObject_; }
  // The object while it lives (null for a name key or a destroyed object).
  engine::Object* object() const { return object_.Get(); }
  const std::string& name() const { return name_; }
  // An Object value or a String value, for callbacks that hand the key on.
  engine::Value ToValue() const;

  friend bool operator==(const SpriteKey& a, const SpriteKey& b) {
    return a.isObject_ == b.isObject_ && (a.isObject_ ? a.object_.Raw() == b.object_.Raw() : a.name_ == b.name_);
  }
  struct Hash {
    size_t operator()(const SpriteKey& k) const noexcept;
  };

 private:
  // Held, so the identity stays unique while the entry exists.
  engine::Ref<engine::Object> object_;
  std::string name_;
  bool isObject_ = false;
};

struct SpriteEntry {
  SpriteKey key;
  std::string spriteName;
  engine::Vector2 position{};  // centre, local space of the collection
  engine::Vector2 size{};      // width and height
  engine::Color color = engine::Color::white;
  BasicSprite::Flip flip = BasicSprite::Flip::Nothing;
};

class SpriteCollection : public Widget {
  ENGINE_SCRIPT(SpriteCollection, Widget)

 public:
  SpriteCollection() = default;

  engine::Ref<Atlas> mAtlas;
  const engine::Ref<Atlas>& atlas() const { return mAtlas; }
  void set_atlas(engine::Ref<Atlas> a);

  // Adds an entry, or replaces the one of the same key where it stands.
  void Add(SpriteEntry entry);
  // False when no entry has the key.
  bool Remove(const SpriteKey& key);
  void Clear();
  // The entry of the key, or null; valid until the entries next change.
  const SpriteEntry* Find(const SpriteKey& key) const;
  const std::vector<SpriteEntry>& entries() const { return entries_; }
  size_t size() const { return entries_.size(); }
  // The topmost drawn entry whose rectangle holds the local point, or null.
  const SpriteEntry* EntryAt(engine::Vector2 localPoint) const;

  // Events of the entry under the touch, with its key.
  std::function<void(const SpriteKey& key, bool isOver)> onHover;
  std::function<void(const SpriteKey& key, bool isPressed)> onPress;
  std::function<void(const SpriteKey& key)> onClick;
  std::function<void(const SpriteKey& key, engine::Vector2 delta)> onDrag;
  std::function<void(const SpriteKey& key, bool show)> onTooltip;

  // Messages of the event camera.
  void OnHover(bool isOver);
  void OnPress(bool isPressed);
  void OnClick();
  void OnDrag(engine::Vector2 delta);
  void OnTooltip(bool show);

  // The atlas's material unless one is set.
  engine::Ref<engine::Material> material() const override;
  void OnFill(UIGeometry& geometry) override;

 protected:
  void Update() override;
  void OnDisable() override;

 private:
  const SpriteData* RecordOf(const SpriteEntry& e) const;
  // The entry under a screen point seen through `camera` (null: world units are
  // screen pixels).
  const SpriteEntry* EntryUnder(engine::Vector2 screenPoint, const engine::Camera* camera) const;
  const SpriteEntry* EntryUnderTouch() const;
  // Calls an event, logging a throw.
  template <class F, class... Args>
  void Raise(const F& fn, Args&&... args);
  void MoveHover(const SpriteEntry* now);

  std::vector<SpriteEntry> entries_;
  std::unordered_map<SpriteKey, size_t, SpriteKey::Hash> index_;
  uint64_t atlasVersion_ = 0;
  // Keys of the entries the pointer is over, pressed, just released (for the click
  // after the release) and showing a tooltip on.
  std::optional<SpriteKey> hovered_, pressed_, released_, tooltip_;
  bool hovering_ = false;
  engine::Ref<engine::Camera> hoverCamera_;
};

}  // namespace toolkit
