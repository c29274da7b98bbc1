/*
 * Serves sprite records, material, texture and pixel size to toolkit widgets on behalf of a scene
 * component. Widgets call the Face, which hands each call to its owner; the owner first asks
 * Forward() for a replacement and passes the call on if there is one, else answers from its own
 * fields. Readers convert the legacy list on demand through Upgrade, and name lookups share an
 * index that is checked before its answer is used. The face lives from the component's constructor
 * to OnDestroy, which cuts the link back before destroying it.
 */
#include "widgets/assets/nui_atlas.h"

#include <algorithm>

#include "host/lua/engine_reflect_bind.h"
#include "platform/engine/log.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/name_compare.h"
#include "platform/script/registrar.h"

namespace orlith {

using engine::Ref;
using toolkit::Atlas;
using toolkit::SpriteData;

// The toolkit face: every slot passes to the component while it lives; afterwards
// the face is destroyed with it.
class NUIAtlas::Face final : public Atlas {
  ENGINE_OBJECT(Face, Atlas)

 public:
  // The owner is held as a plain pointer, so it is valid only until Detach; the owner must call
  // that before it goes.
  explicit Face(NUIAtlas* owner) : owner_(owner) {}
  // From here on the slots take their null branch: setters do nothing, and getters give the Atlas
  // defaults, null, false or empty lists.
  void Detach() { owner_ = nullptr; }

  Ref<engine::Material> spriteMaterial() const override {
    return owner_ ? owner_->spriteMaterial() : Atlas::spriteMaterial();
  }
  void set_spriteMaterial(Ref<engine::Material> m) override {
    if (owner_) owner_->set_spriteMaterial(std::move(m));
  }
  Ref<engine::Texture> texture() const override { return owner_ ? owner_->texture() : Atlas::texture(); }
  float pixelSize() const override { return owner_ ? owner_->pixelSize() : Atlas::pixelSize(); }
  void set_pixelSize(float s) override {
    if (owner_) owner_->set_pixelSize(s);
  }
  bool premultipliedAlpha() const override { return owner_ ? owner_->premultipliedAlpha() : false; }
  // Worked out from the material; not set.
  void set_premultipliedAlpha(bool) override {}
  const std::vector<SpriteData>& spriteList() const override {
    return owner_ ? owner_->spriteList() : Atlas::spriteList();
  }
  void set_spriteList(std::vector<SpriteData> list) override {
    if (owner_) owner_->set_spriteList(std::move(list));
  }
  const SpriteData* GetSprite(std::string_view name) const override {
    return owner_ ? owner_->GetSprite(name) : nullptr;
  }
  std::vector<std::string> GetListOfSprites() const override {
    return owner_ ? owner_->GetListOfSprites() : std::vector<std::string>();
  }
  std::vector<std::string> GetListOfSprites(std::string_view match) const override {
    return owner_ ? owner_->GetListOfSprites(match) : std::vector<std::string>();
  }
  void SortAlphabetically() override {
    if (owner_) owner_->SortAlphabetically();
  }
  void MarkAsChanged() override {
    if (owner_) {
      // The owner comes back through face_->Atlas::MarkAsChanged(), a qualified call that skips
      // this override; a plain virtual call there would recurse without end.
      owner_->MarkAsChanged();
    } else {
      Atlas::MarkAsChanged();
    }
  }
  Ref<Atlas> replacement() const override { return owner_ ? owner_->replacement() : Ref<Atlas>(); }
  void set_replacement(Ref<Atlas> atlas) override {
    if (owner_) owner_->set_replacement(std::move(atlas));
  }
  bool References(const Atlas* atlas) const override {
    // A detached face has no chain left to follow, so it refers only to itself.
    return owner_ ? owner_->References(atlas) : atlas == this;
  }
  NUIAtlas* owner() const { return owner_; }

 private:
  NUIAtlas* owner_;
};

ENGINE_DEFINE_TYPE(NUIAtlas, "Orlith.NUIAtlas", "Orlith.Widgets")
ENGINE_DEFINE_ABSTRACT_TYPE(NUIAtlas::Face, "Orlith.NUIAtlas+Face", "Orlith.Widgets")
ENGINE_DEFINE_ENUM(NUIAtlas::Coordinates, "Orlith.NUIAtlas.Coordinates", "Orlith.Widgets",
                   {"Pixels", NUIAtlas::Coordinates::Pixels}, {"TexCoords", NUIAtlas::Coordinates::TexCoords})

ENGINE_REFLECT_PLAIN(NUIAtlas::Sprite, "Orlith.NUIAtlas+Sprite", "Orlith.Widgets") {
  r.Field("name", &NUIAtlas::Sprite::name);
  r.Field("outer", &NUIAtlas::Sprite::outer);
  r.Field("inner", &NUIAtlas::Sprite::inner);
  r.Field("rotated", &NUIAtlas::Sprite::rotated);
  r.Field("paddingLeft", &NUIAtlas::Sprite::paddingLeft);
  r.Field("paddingRight", &NUIAtlas::Sprite::paddingRight);
  r.Field("paddingTop", &NUIAtlas::Sprite::paddingTop);
  r.Field("paddingBottom", &NUIAtlas::Sprite::paddingBottom);
}

ENGINE_REFLECT(NUIAtlas) {
  r.Field("material", &NUIAtlas::material, engine::Visibility::Private);
  r.Field("mSprites", &NUIAtlas::mSprites, engine::Visibility::Private);
  r.Field("mPixelSize", &NUIAtlas::mPixelSize, engine::Visibility::Private);
  r.Field("mReplacement", &NUIAtlas::mReplacement, engine::Visibility::Private);
  r.Field("mCoordinates", &NUIAtlas::mCoordinates, engine::Visibility::Private);
  r.Field("sprites", &NUIAtlas::sprites, engine::Visibility::Private);
  r.Field("mPMA", &NUIAtlas::mPMA, engine::Visibility::Private);
  r.Property("spriteMaterial", &NUIAtlas::spriteMaterial, &NUIAtlas::set_spriteMaterial);
  // Scripts read a copy of the records, so an edit to it takes effect only when the list is
  // assigned back.
  r.Property("spriteList", &NUIAtlas::spriteListCopy, &NUIAtlas::set_spriteList);
  r.Property("pixelSize", &NUIAtlas::pixelSize, &NUIAtlas::set_pixelSize);
  // Typed as a plain object so that a script can assign either a toolkit Atlas or an NUIAtlas
  // component; AsAtlas sorts out which.
  r.Property("replacement", &NUIAtlas::replacementObject, &NUIAtlas::set_replacementObject);
  r.Property("premultipliedAlpha", &NUIAtlas::premultipliedAlpha);
  r.Property("texture", &NUIAtlas::texture);
  r.Method("GetSprite", &NUIAtlas::GetSpriteValue);
  r.Method("MarkSpriteListAsChanged", &NUIAtlas::MarkSpriteListAsChanged);
  r.Method("SortAlphabetically", &NUIAtlas::SortAlphabetically);
  // Two overloads share this script name: one without arguments, one with a match string.
  r.Method("GetListOfSprites", &NUIAtlas::GetAllSprites);
  r.Method("GetListOfSprites", &NUIAtlas::GetMatchingSprites);
  r.Method("References", &NUIAtlas::ReferencesObject);
  r.Method("MarkAsChanged", &NUIAtlas::MarkAsChanged);
}

NUIAtlas::NUIAtlas() : face_(new Face(this)) {}

Ref<Atlas> NUIAtlas::AsAtlas(const engine::Object* o) { return Ref<Atlas>(AsAtlasRaw(o)); }

// Gives null for null, destroyed and unrelated objects. An Atlas, faces included, is returned as
// it is, and an NUIAtlas is swapped for its face, so that later pointer comparisons are between
// faces.
Atlas* NUIAtlas::AsAtlasRaw(const engine::Object* o) {
  if (!o || o->destroyed()) return nullptr;
  if (const auto* a = dynamic_cast<const Atlas*>(o)) return const_cast<Atlas*>(a);
  if (const auto* n = dynamic_cast<const NUIAtlas*>(o)) return n->face_.Raw();
  return nullptr;
}

Ref<Atlas> NUIAtlas::replacement() const { return Ref<Atlas>(Forward()); }

// Looked up afresh at each call, so a replacement destroyed meanwhile reads as null and this atlas
// answers for itself again.
Atlas* NUIAtlas::Forward() const { return AsAtlasRaw(mReplacement.Raw()); }

void NUIAtlas::set_replacement(Ref<Atlas> value) {
  // This atlas's own face and a dead atlas both mean no replacement.
  if (value.Raw() == face_.Raw() || !value.Live()) value = {};
  if (value.Raw() == replacement().Raw()) return;
  if (value.Live()) {
    // No two-atlas loop: the new atlas stops passing to this one.
    if (Ref<Atlas> back = value->replacement(); back.Raw() == face_.Raw()) value->set_replacement({});
    // A longer chain back to this atlas would pass calls round for ever.
    if (value->References(face_.Get())) {
      engine::Log::Error("NUIAtlas " + name() + ": replacement " + value->name() +
                         " leads back to this atlas; not set");
      return;
    }
  }
  // Marked while the old link still stands, so the call reaches the old replacement too; the mark
  // at the end reaches the new one.
  if (replacement().Live()) MarkAsChanged();
  mReplacement = value;
  // A forwarding atlas keeps no material of its own, so clearing the replacement later leaves it
  // without one until a material is set.
  if (value.Live()) material = {};
  MarkAsChanged();
}

Ref<engine::Object> NUIAtlas::replacementObject() const { return replacement(); }
void NUIAtlas::set_replacementObject(Ref<engine::Object> atlas) { set_replacement(AsAtlas(atlas.Raw())); }

Ref<engine::Material> NUIAtlas::spriteMaterial() const {
  if (Atlas* r = Forward()) return r->spriteMaterial();
  return material;
}

void NUIAtlas::set_spriteMaterial(Ref<engine::Material> m) {
  if (Atlas* r = Forward()) return r->set_spriteMaterial(std::move(m));
  if (!material.Live()) {
    mPMA = 0;
    material = std::move(m);
    return;
  }
  MarkAsChanged();
  // Forgets the cached answer, so the next premultipliedAlpha() asks the new material's shader.
  mPMA = -1;
  material = std::move(m);
  MarkAsChanged();
}

// mPMA caches the answer: -1 not worked out yet, 0 no, 1 yes. Filling it is why this getter is not
// const.
bool NUIAtlas::premultipliedAlpha() {
  if (Atlas* r = Forward()) return r->premultipliedAlpha();
  if (mPMA == -1) {
    mPMA = material.Live() && material->premultipliedShader() ? 1 : 0;
  }
  return mPMA == 1;
}

// The reference is to the live records, of this atlas or its replacement, so it must not be kept
// across a call that writes or converts them.
const std::vector<SpriteData>& NUIAtlas::spriteList() {
  if (Atlas* r = Forward()) return r->spriteList();
  if (mSprites.empty()) Upgrade();
  return mSprites;
}

void NUIAtlas::set_spriteList(std::vector<SpriteData> list) {
  if (Atlas* r = Forward()) return r->set_spriteList(std::move(list));
  mSprites = std::move(list);
  // The index would name other records now, even at the same length.
  MarkSpriteListAsChanged();
}

// Null when there is no live material.
Ref<engine::Texture> NUIAtlas::texture() const {
  if (Atlas* r = Forward()) return r->texture();
  return material.Live() ? material->mainTexture() : Ref<engine::Texture>();
}

float NUIAtlas::pixelSize() const {
  if (Atlas* r = Forward()) return r->pixelSize();
  return mPixelSize;
}

void NUIAtlas::set_pixelSize(float s) {
  if (Atlas* r = Forward()) return r->set_pixelSize(s);
  // Clamped before the comparison: setting 10 stores 4, and setting 10 again finds 4 equal to 4
  // and marks nothing.
  s = std::clamp(s, 0.25f, 4.0f);
  if (s == mPixelSize) return;
  mPixelSize = s;
  MarkAsChanged();
}

// The result points into the record vector, so it lasts only until the records are next written,
// sorted or converted. Null means an empty or unknown name.
const SpriteData* NUIAtlas::GetSprite(std::string_view name) {
  if (Atlas* r = Forward()) return r->GetSprite(name);
  if (name.empty()) return nullptr;
  if (mSprites.empty()) Upgrade();
  if (mSprites.empty()) return nullptr;
  // A few records: a scan from the end gives what a fresh index gives (the last
  // record of the name) for less than hashing the name.
  if (mSprites.size() <= kScanned) {
    for (size_t i = mSprites.size(); i-- > 0;) {
      if (mSprites[i].name == name) return &mSprites[i];
    }
    return nullptr;
  }
  // Differing sizes show that the index was not built for these records, as after Upgrade, which
  // fills the records without touching it.
  if (mSpriteIndices.size() != mSprites.size()) MarkSpriteListAsChanged();
  auto lookUp = [&]() -> const SpriteData* {
    auto it = mSpriteIndices.find(name);
    if (it == mSpriteIndices.end()) return nullptr;
    const auto at = static_cast<size_t>(it->second);
    // The records are a public field and can change without the index being rebuilt, so the
    // position must be in range and the record there must still bear the name.
    return it->second >= 0 && at < mSprites.size() && mSprites[at].name == name ? &mSprites[at] : nullptr;
  };
  if (const SpriteData* s = lookUp()) return s;
  // A failed lookup does not prove the name absent, so the records themselves decide.
  for (const SpriteData& s : mSprites) {
    if (!s.name.empty() && s.name == name) {
      // The index was stale: a record of that name is there.
      MarkSpriteListAsChanged();
      // Looked up again rather than returning s, because the scan meets the first record of a name
      // and the index holds the last. With the name at 2 and 9, the scan stops at 2 and this
      // returns 9.
      return lookUp();
    }
  }
  return nullptr;
}

void NUIAtlas::MarkSpriteListAsChanged() {
  mSpriteIndices.clear();
  // A later record overwrites an earlier one of the same name, which agrees with the backward scan
  // GetSprite makes on short lists.
  for (size_t i = 0; i < mSprites.size(); ++i) mSpriteIndices[mSprites[i].name] = static_cast<int32_t>(i);
}

void NUIAtlas::SortAlphabetically() {
  if (Atlas* r = Forward()) return r->SortAlphabetically();
  // The stable sort keeps records of the same name in their old order, so the last one, which
  // GetSprite returns, stays last. The positions in the index are all in doubt afterwards, hence
  // the rebuild.
  std::stable_sort(mSprites.begin(), mSprites.end(),
                   [](const SpriteData& a, const SpriteData& b) { return engine::NameLess(a.name, b.name); });
  MarkSpriteListAsChanged();
}

std::vector<std::string> NUIAtlas::GetListOfSprites() { return GetListOfSprites(std::string_view()); }

std::vector<std::string> NUIAtlas::GetListOfSprites(std::string_view match) {
  if (Atlas* r = Forward()) return r->GetListOfSprites(match);
  if (mSprites.empty()) Upgrade();
  return Atlas::MatchNames(mSprites, match);
}

// Follows the chain one atlas at a time, and relies on it having no loop, which set_replacement
// sees to.
bool NUIAtlas::References(const Atlas* atlas) const {
  if (!atlas) return false;
  if (atlas == face_.Raw()) return true;
  const Atlas* r = Forward();
  return r && r->References(atlas);
}

bool NUIAtlas::ReferencesObject(engine::Object* atlas) const { return References(AsAtlas(atlas).Get()); }

void NUIAtlas::MarkAsChanged() {
  if (Atlas* r = Forward()) r->MarkAsChanged();
  // Sprites of this atlas, or of one that passes to it, see the count move (the
  // face's count sums its replacement chain) and refill.
  face_->Atlas::MarkAsChanged();
}

// Walks to the last NUIAtlas of the chain and converts the list there, not on the atlas called.
bool NUIAtlas::Upgrade() {
  NUIAtlas* at = this;
  for (int steps = 0; steps < Atlas::kMaxChain; ++steps) {
    // Only a Face with an owner leads on; a plain toolkit atlas ends the walk at the component
    // before it.
    auto* next = dynamic_cast<Face*>(at->replacement().Get());
    if (!next || !next->owner()) break;
    at = next->owner();
  }
  // Existing records are never overwritten, and without a material there is no texture to take a
  // size from, so the legacy list is kept for a later call.
  if (!at->mSprites.empty() || at->sprites.empty() || !at->material.Live()) return false;
  Ref<engine::Texture> tex = at->material->mainTexture();
  // A material without a texture is taken as 512 by 512.
  const int32_t tw = tex.Live() ? tex->width() : 512, th = tex.Live() ? tex->height() : 512;
  auto round = [](float v) { return engine::Mathf::RoundToInt(v); };
  for (const Sprite& legacy : at->sprites) {
    engine::Rect o = legacy.outer, in = legacy.inner;
    if (at->mCoordinates == Coordinates::TexCoords) {
      // Brought to pixels first, so the sums below are the same for both coordinate kinds.
      o = toolkit::UVToPixelRect(o, tw, th);
      in = toolkit::UVToPixelRect(in, tw, th);
    }
    SpriteData s;
    s.name = legacy.name;
    s.x = round(o.x);
    s.y = round(o.y);
    s.width = round(o.width);
    s.height = round(o.height);
    // Fractions become pixels of the outer size: a width of 40 with 0.25 gives 10.
    s.paddingLeft = round(o.width * legacy.paddingLeft);
    s.paddingRight = round(o.width * legacy.paddingRight);
    s.paddingBottom = round(o.height * legacy.paddingBottom);
    s.paddingTop = round(o.height * legacy.paddingTop);
    // Borders are the gaps between the outer and inner edges. With outer x 10, width 40 and inner
    // x 14, width 30, the left is 14 - 10 = 4 and the right is 50 - 44 = 6.
    s.borderLeft = round(in.x - o.x);
    s.borderRight = round((o.x + o.width) - (in.x + in.width));
    s.borderBottom = round((o.y + o.height) - (in.y + in.height));
    s.borderTop = round(in.y - o.y);
    at->mSprites.push_back(std::move(s));
  }
  at->sprites.clear();
  return true;
}

engine::Value NUIAtlas::GetSpriteValue(std::string name) {
  // An unknown name gives the script an empty value.
  const SpriteData* s = GetSprite(name);
  return s ? engine::Value(*s) : engine::Value();
}

void NUIAtlas::Register(lua_State* L) {
  script::Registrar r(L);
  BeginReflectedClass(r, StaticType(), &engine::Behaviour::StaticType());
  r.EndClass();
}

void NUIAtlas::OnDestroy() {
  // Widgets holding the face see it gone rather than an empty atlas.
  if (auto* f = static_cast<Face*>(face_.Raw())) {
    // Detached first, so nothing that runs during or after the face's destruction calls into this
    // component.
    f->Detach();
    f->DestroyImmediate();
  }
  engine::ScriptBehaviour::OnDestroy();
}

void NUIAtlas::ReleaseHeld() {
  material = {};
  mReplacement = {};
  engine::ScriptBehaviour::ReleaseHeld();
}

}  // namespace orlith
