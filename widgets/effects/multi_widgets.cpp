/*
 * Draws many copies of one quad, called units, in a single widget, each with its own position,
 * scale, turn and colour. The base class owns the unit list and the fill; subclasses supply uvs
 * through OnGetUV or UnitUVs and keep a parallel list of sprite names or uv rectangles. Edits to
 * the number of units go through OnUnitsEdited, which is how those lists follow along. With an
 * animation time set, Update runs a clock and the fill draws just the unit that the clock selects.
 */
#include "widgets/effects/multi_widgets.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "host/lua/engine_reflect_bind.h"
#include "platform/engine/log.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/time.h"
#include "platform/script/registrar.h"
#include "platform/toolkit/ui_geometry.h"
#include "widgets/effects/rich_services.h"
#include "widgets/effects/sprite_widgets.h"
#include "widgets/effects/texture_look.h"

namespace orlith {

using engine::Color;
using engine::Ref;
using engine::Vector3;

ENGINE_DEFINE_TYPE(NUIMultiUnit, "Orlith.NUIMultiWidget.Unit", "Orlith.Widgets")
ENGINE_DEFINE_ABSTRACT_TYPE(NUIMultiWidget, "Orlith.NUIMultiWidget", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(NUIMultiSprite, "Orlith.NUIMultiSprite", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(NUIMultiTexture, "Orlith.NUIMultiTexture", "Orlith.Widgets")

ENGINE_REFLECT(NUIMultiUnit) {
  r.Constructor();
  r.Field("pos", &NUIMultiUnit::pos);
  r.Field("scale", &NUIMultiUnit::scale);
  r.Field("rotate", &NUIMultiUnit::rotate);
  r.Field("color", &NUIMultiUnit::color);
  r.Method("SetPos", &NUIMultiUnit::SetPos);
  r.Method("SetScale", &NUIMultiUnit::SetScale);
  // The casts choose one overload each; the bare address of an overloaded method would be
  // ambiguous.
  r.Method("SetColor", static_cast<void (NUIMultiUnit::*)(float, float, float)>(&NUIMultiUnit::SetColor));
  r.Method("SetColor", static_cast<void (NUIMultiUnit::*)(float, float, float, float)>(&NUIMultiUnit::SetColor));
  r.Method("SetAlpha", &NUIMultiUnit::SetAlpha);
}

ENGINE_REFLECT(NUIMultiWidget) {
  using W = NUIMultiWidget;
  using U = W::UnitRef;
  // Units are shared records (scripts hold them): neither scene files nor copies carry them.
  r.Field("mUnits", &W::mUnits, toolkit::kLinkField);
  r.Field("mActualBounds", &W::mActualBounds, engine::Visibility::Private);
  r.Field("mAnimTime", &W::mAnimTime, engine::Visibility::Private);
  r.Field("mAnimIgnoreTimeScale", &W::mAnimIgnoreTimeScale, engine::Visibility::Private);
  r.Field("mAnimCurve", &W::mAnimCurve, engine::Visibility::Private);
  r.Property("unitCount", &W::unitCount, &W::set_unitCount);
  r.Property("isActualBounds", &W::isActualBounds, &W::set_isActualBounds);
  r.Property("isAnima", &W::isAnima, &W::set_isAnima);
  r.Property("animTime", &W::animTime, &W::set_animTime);
  r.Property("animIgnoreTimeScale", &W::animIgnoreTimeScale, &W::set_animIgnoreTimeScale);
  r.Property("AnimationCurve", &W::AnimationCurve, &W::set_AnimationCurve);
  r.Property("premultipliedAlpha", &W::premultipliedAlpha);
  r.Method("AddUnit", static_cast<U (W::*)(Vector3, Vector3, Color, float)>(&W::AddUnit));
  r.Method("AddUnit", static_cast<U (W::*)(Vector3, Vector3)>(&W::AddUnit));
  r.Method("AddUnit", static_cast<U (W::*)(Vector3)>(&W::AddUnit));
  r.Method("AddUnit", static_cast<U (W::*)()>(&W::AddUnit));
  r.Method("RemoveUnit", &W::RemoveUnit);
  r.Method("ClearUnit", &W::ClearUnit);
  r.Method("GetUnit", &W::GetUnit);
  r.Method("SetUnit", static_cast<void (W::*)(int32_t, Vector3, Vector3, Color, float)>(&W::SetUnit));
  r.Method("SetUnit", static_cast<void (W::*)(int32_t, Vector3, Vector3, Color)>(&W::SetUnit));
  r.Method("SetUnit", static_cast<void (W::*)(int32_t, Vector3, Vector3, float)>(&W::SetUnit));
  r.Method("SetUnit", static_cast<void (W::*)(int32_t, Vector3, Vector3)>(&W::SetUnit));
  r.Method("SetUnit", static_cast<void (W::*)(int32_t, Vector3, Color)>(&W::SetUnit));
  r.Method("SetUnit", static_cast<void (W::*)(int32_t, Vector3, float)>(&W::SetUnit));
  r.Method("SetUnit", static_cast<void (W::*)(int32_t, Vector3)>(&W::SetUnit));
  r.Method("SetUnit", static_cast<void (W::*)(int32_t, Color)>(&W::SetUnit));
  r.Method("SetUnit", static_cast<void (W::*)(int32_t, float)>(&W::SetUnit));
  r.Method("SetUnitPos", &W::SetUnitPos);
  r.Method("SetUnitScale", static_cast<void (W::*)(int32_t, Vector3)>(&W::SetUnitScale));
  r.Method("SetUnitScale", static_cast<void (W::*)(int32_t, Vector3, Color)>(&W::SetUnitScale));
  r.Method("SetUnitScale", static_cast<void (W::*)(int32_t, Vector3, float)>(&W::SetUnitScale));
  r.Method("SetUnitScale", static_cast<void (W::*)(int32_t, Vector3, Color, float)>(&W::SetUnitScale));
  r.Method("SetUnitAlpha", &W::SetUnitAlpha);
  r.Method("SetUnitColor", static_cast<void (W::*)(int32_t, Color)>(&W::SetUnitColor));
  r.Method("SetUnitColor", static_cast<void (W::*)(int32_t, Color, float)>(&W::SetUnitColor));
  r.Method("SetUnitRotate", &W::SetUnitRotate);
  r.Method("GetUnitPos", &W::GetUnitPos);
  r.Method("GetUnitScale", &W::GetUnitScale);
  r.Method("GetUnitColor", &W::GetUnitColor);
  r.Method("GetUnitRotate", &W::GetUnitRotate);
}

ENGINE_REFLECT(NUIMultiSprite) {
  using W = NUIMultiSprite;
  r.Field("mAtlas", &W::mAtlas, toolkit::kLinkField);
  r.Field("mMulti", &W::mMulti, engine::Visibility::Private);
  r.Field("mSpriteNames", &W::mSpriteNames, engine::Visibility::Private);
  r.Property("atlas", &W::atlas, &W::set_atlas);
  r.Property("isMulti", &W::isMulti, &W::set_isMulti);
  // Scripts get ScriptSprite under this name, since it turns the optional string of the C++
  // GetSprite into an engine::Value.
  r.Method("GetSprite", &W::ScriptSprite);
  r.Method("SetSprite", &W::SetSprite);
  r.Method("AddSprite", &W::AddSprite);
  r.Method("RemoveSprite", &W::RemoveSprite);
  r.Method("ClearCache", static_cast<void (W::*)()>(&W::ClearCache));
  r.Method("ClearCache", static_cast<void (W::*)(int32_t)>(&W::ClearCache));
}

ENGINE_REFLECT(NUIMultiTexture) {
  using W = NUIMultiTexture;
  r.Field("mTexture", &W::mTexture, toolkit::kLinkField);
  r.Field("mShader", &W::mShader, toolkit::kLinkField);
  r.Field("mUVs", &W::mUVs, engine::Visibility::Private);
  r.Field("mMulti", &W::mMulti, engine::Visibility::Private);
  r.Property("isMulti", &W::isMulti, &W::set_isMulti);
  r.Property("texture", &W::texture);
  r.Method("GetUV", &W::GetUV);
  r.Method("SetUV", &W::SetUV);
  r.Method("AddUV", &W::AddUV);
  r.Method("RemoveUV", &W::RemoveUV);
}

// The whole texture, used by NUIMultiTexture while it has no uv rectangles.
engine::Rect NUIMultiWidget::_DefUV{0, 0, 1, 1};

void NUIMultiWidget::Register(lua_State* L) {
  script::Registrar r(L);
  // Bound first because the sprite and texture classes below name it as their script base.
  BeginReflectedClass(r, StaticType(), &toolkit::RichWidget::StaticType(), "UIMultiWidget", "NUIRichWidget");
  r.EndClass();
  BeginReflectedClass(r, NUIMultiUnit::StaticType(), nullptr, "UIMultiWidget.Unit", "");
  r.EndClass();
  BeginReflectedClass(r, NUIMultiSprite::StaticType(), &StaticType(), "UIMultiSprite", "UIMultiWidget");
  r.EndClass();
  BeginReflectedClass(r, NUIMultiTexture::StaticType(), &StaticType(), "UIMultiTexture", "UIMultiWidget");
  r.EndClass();
}

void NUIMultiWidget::set_unitCount(int32_t n) {
  // A negative count empties the list. The hook below runs even when the size is unchanged and
  // receives n as given, so subclasses handle zero and negative values themselves.
  if (n != unitCount()) mUnits.resize(static_cast<size_t>(std::max(n, 0)));  // larger: empty entries
  OnUnitsEdited(UnitEdit::Count, n);
}

NUIMultiWidget::UnitRef NUIMultiWidget::AddUnit(Vector3 pos, Vector3 scale, Color color, float rotate) {
  // The list and the caller hold the same unit, so later edits through the returned reference
  // reach what is drawn.
  UnitRef u = engine::New<Unit>(pos, scale, color, rotate);
  mUnits.push_back(u);
  mChanged = true;
  OnUnitsEdited(UnitEdit::Added, 0);
  return u;
}

void NUIMultiWidget::RemoveUnit(int32_t idx) {
  if (InRange(idx)) {
    mUnits.erase(mUnits.begin() + idx);
    mChanged = true;
  }
  // Told about an index outside the list as well; the subclasses check it against the size of
  // their own lists.
  OnUnitsEdited(UnitEdit::Removed, idx);
}

void NUIMultiWidget::ClearUnit() {
  mUnits.clear();
  mChanged = true;
  OnUnitsEdited(UnitEdit::Cleared, 0);
}

NUIMultiWidget::UnitRef NUIMultiWidget::GetUnit(int32_t idx) {
  if (!InRange(idx)) return {};
  // Taken by reference so that a unit made for an empty entry, such as set_unitCount leaves
  // behind, is stored in the list and not just returned.
  UnitRef& u = mUnits[static_cast<size_t>(idx)];
  if (!u.Live()) u = engine::New<Unit>();
  return u;
}

template <class F>
bool NUIMultiWidget::WriteUnit(int32_t idx, F&& write) {
  // Fails for an index out of range, in which case the setters leave the changed flag as it was.
  // An empty entry within range gets a default unit first, and the write then lands on that.
  UnitRef u = GetUnit(idx);
  if (!u.Live()) return false;
  write(*u);
  return true;
}

// The set family: write through GetUnit, then raise the changed flag.
#define ORLITH_UNIT_SETTER(PARAMS, BODY)                                  \
  void NUIMultiWidget::PARAMS {                                           \
    if (WriteUnit(idx, [&](Unit& u) { BODY; })) mChanged = true;          \
  }
// The index parameter has to be called idx, because the macro body uses that name. Commas inside
// the parameter list are protected by its parentheses; the assignments are joined with semicolons,
// since a bare comma would end the macro argument.
ORLITH_UNIT_SETTER(SetUnit(int32_t idx, Vector3 pos, Vector3 scale, Color color, float rotate),
                   u.pos = pos; u.scale = scale; u.color = color; u.rotate = rotate)
ORLITH_UNIT_SETTER(SetUnit(int32_t idx, Vector3 pos, Vector3 scale, Color color), u.pos = pos; u.scale = scale;
                   u.color = color)
ORLITH_UNIT_SETTER(SetUnit(int32_t idx, Vector3 pos, Vector3 scale, float rotate), u.pos = pos; u.scale = scale;
                   u.rotate = rotate)
ORLITH_UNIT_SETTER(SetUnit(int32_t idx, Vector3 pos, Vector3 scale), u.pos = pos; u.scale = scale)
ORLITH_UNIT_SETTER(SetUnit(int32_t idx, Vector3 pos, Color color), u.pos = pos; u.color = color)
ORLITH_UNIT_SETTER(SetUnit(int32_t idx, Vector3 pos, float rotate), u.pos = pos; u.rotate = rotate)
ORLITH_UNIT_SETTER(SetUnit(int32_t idx, Vector3 pos), u.pos = pos)
ORLITH_UNIT_SETTER(SetUnit(int32_t idx, Color color), u.color = color)
ORLITH_UNIT_SETTER(SetUnit(int32_t idx, float rotate), u.rotate = rotate)
ORLITH_UNIT_SETTER(SetUnitPos(int32_t idx, Vector3 pos), u.pos = pos)
ORLITH_UNIT_SETTER(SetUnitScale(int32_t idx, Vector3 scale, Color color), u.scale = scale; u.color = color)
ORLITH_UNIT_SETTER(SetUnitScale(int32_t idx, Vector3 scale, float rotate), u.scale = scale; u.rotate = rotate)
ORLITH_UNIT_SETTER(SetUnitScale(int32_t idx, Vector3 scale, Color color, float rotate), u.scale = scale;
                   u.color = color; u.rotate = rotate)
ORLITH_UNIT_SETTER(SetUnitAlpha(int32_t idx, float alpha), u.color.a = alpha)
ORLITH_UNIT_SETTER(SetUnitColor(int32_t idx, Color color), u.color = color)
ORLITH_UNIT_SETTER(SetUnitColor(int32_t idx, Color color, float rotate), u.color = color; u.rotate = rotate)
ORLITH_UNIT_SETTER(SetUnitRotate(int32_t idx, float rotate), u.rotate = rotate)
#undef ORLITH_UNIT_SETTER

void NUIMultiWidget::SetUnitScale(int32_t idx, Vector3 scale) {
  // Kept apart from the macro family because it calls MarkAsChanged instead of raising mChanged
  // directly.
  if (WriteUnit(idx, [&](Unit& u) { u.scale = scale; })) MarkAsChanged();
}

Vector3 NUIMultiWidget::GetUnitPos(int32_t idx) const {
  // The getters answer for a missing unit with fixed defaults, without reporting that it was
  // missing.
  const Unit* u = UnitAt(idx);
  return u ? u->pos : Vector3{0, 0, 0};
}
Vector3 NUIMultiWidget::GetUnitScale(int32_t idx) const {
  const Unit* u = UnitAt(idx);
  // The fallback scale is zero, not one, so it cannot stand in for an unscaled unit.
  return u ? u->scale : Vector3{0, 0, 0};
}
Color NUIMultiWidget::GetUnitColor(int32_t idx) const {
  const Unit* u = UnitAt(idx);
  return u ? u->color : Color::white;
}
float NUIMultiWidget::GetUnitRotate(int32_t idx) const {
  const Unit* u = UnitAt(idx);
  return u ? u->rotate : 0.0f;
}

void NUIMultiWidget::set_isActualBounds(bool on) {
  mActualBounds = on;
  // The reported corners come from positions measured during a fill, and OnFill measures them just
  // while this flag is on.
  MarkAsChanged();
}

void NUIMultiWidget::Update() {
  RichWidget::Update();
  if (mAnimTime > 0) {
    mAnimCurTime += mAnimIgnoreTimeScale ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
    // The selected unit depends on the clock, so the widget is marked on every update while
    // animating, even if the index comes out the same.
    mChanged = true;
  }
}

int32_t NUIMultiWidget::AnimUnitIndex() const {
  const int32_t count = unitCount();
  // Written as a negated comparison so that a NaN time also counts as not animating.
  if (!(mAnimTime > 0) || count <= 0) return -1;
  const float x = mAnimCurTime / mAnimTime;
  // Keeps the part of the current cycle: with a time of 2 and a clock at 5, x is 2.5 and frac 0.5.
  const float frac = x - std::trunc(x);
  const float c = mAnimCurve ? engine::Mathf::Clamp01(mAnimCurve->Evaluate(frac)) : frac;
  // Of 4 units, 0.5 selects index 2. A curve value of exactly 1 would give 4, one past the end,
  // and is held to 3.
  return std::clamp(engine::Mathf::FloorToInt(c * static_cast<float>(count)), 0, count - 1);
}

const toolkit::RectBase::Corners& NUIMultiWidget::localCorners() const {
  if (!mActualBounds) return RichWidget::localCorners();
  // Corners run from low x, low y through low x, high y and round to high x, low y. They live in a
  // member because the method returns a reference; the next call overwrites them.
  boundsCorners_ = {Vector3{mPosMin.x, mPosMin.y, 0}, Vector3{mPosMin.x, mPosMax.y, 0},
                    Vector3{mPosMax.x, mPosMax.y, 0}, Vector3{mPosMax.x, mPosMin.y, 0}};
  return boundsCorners_;
}

void NUIMultiWidget::DrawUnit(toolkit::UIGeometry& g, const std::array<engine::Vector2, 4>& uv, const Unit& u, Color base,
                              engine::Vector4 d) {
  const engine::Color32 c(base * u.color);
  // mMatrix is scratch, rewritten for each unit. The widget's rectangle is scaled and turned about
  // the local origin and then moved: x from -50 to 50 at scale 0.5 and position 100 covers 75 to
  // 125.
  mMatrix.SetTRS(u.pos.x, u.pos.y, u.scale.x, u.scale.y, u.rotate);
  auto at = [&](float x, float y) {
    const engine::Vector2 p = mMatrix.MultiplyPoint2x3(x, y);
    return Vector3{p.x, p.y, 0};
  };
  // This corner order must match the uv order of UnitUVs, or the picture would be turned or
  // mirrored.
  g.AddRichVert(at(d.x, d.y), c, uv[0]);
  g.AddRichVert(at(d.x, d.w), c, uv[1]);
  g.AddRichVert(at(d.z, d.w), c, uv[2]);
  g.AddRichVert(at(d.z, d.y), c, uv[3]);
}

std::array<engine::Vector2, 4> NUIMultiWidget::UnitUVs(int32_t idx) {
  // Spreads the rectangle over the four corners in the order DrawUnit emits them. NUIMultiTexture
  // overrides this for pack entries that are turned.
  const engine::Rect r = OnGetUV(idx);
  const float u0 = r.x, v0 = r.y, u1 = r.x + r.width, v1 = r.y + r.height;
  return {engine::Vector2{u0, v0}, engine::Vector2{u0, v1}, engine::Vector2{u1, v1}, engine::Vector2{u1, v0}};
}

void NUIMultiWidget::OnFill(toolkit::UIGeometry& g) {
  if (mUnits.empty() || !mainTexture().Live()) return;
  const bool flip = mAnimTime > 0;
  // Counted in 64 bits so the multiplication by four cannot overflow. Empty entries count too,
  // although they draw nothing. At the 65000 vertices the message gives, 16250 units still pass
  // and 16251 do not.
  const int64_t quads = flip ? 1 : static_cast<int64_t>(mUnits.size());
  if (quads * 4 > kMaxVertices) {
    // Logged again only when the number of quads differs from the last one logged, so refills at
    // the same size stay quiet.
    if (loggedSize_ != quads) {
      loggedSize_ = quads;
      engine::Log::Error(std::string(GetType().Name()) + ": " + std::to_string(quads) +
                         " units need more than 65000 vertices; nothing is drawn");
    }
    return;
  }
  const engine::Vector4 d = drawingDimensions();
  const engine::Color own = color();
  const float alpha = finalAlpha();
  Color base{own.r, own.g, own.b, alpha};
  // Colour channels take the final alpha here, once for the whole fill: a channel of 0.8 at alpha
  // 0.5 enters the units' tinting as 0.4.
  if (premultipliedAlpha()) base = {own.r * alpha, own.g * alpha, own.b * alpha, alpha};
  const FillStart start = BeginFill(g);
  if (flip) {
    const int32_t i = AnimUnitIndex();
    // A missing unit leaves this fill without a quad, but BeginFill is still paired with EndFill
    // below.
    if (const Unit* u = UnitAt(i)) DrawUnit(g, UnitUVs(i), *u, base, d);
  } else if (SharedUVs()) {
    // One set of uvs serves the whole list, which saves a lookup per unit.
    const std::array<engine::Vector2, 4> uv = UnitUVs(0);
    for (const UnitRef& ref : mUnits) {
      if (const Unit* u = ref.Get()) DrawUnit(g, uv, *u, base, d);
    }
  } else {
    for (size_t i = 0; i < mUnits.size(); ++i) {
      // uvs go by list position, so skipping an empty entry does not shift the uvs of the units
      // after it.
      if (const Unit* u = mUnits[i].Get()) DrawUnit(g, UnitUVs(static_cast<int32_t>(i)), *u, base, d);
    }
  }
  g.GenerateQuardIndices(start.vertex);
  // Starting at start.vertex keeps geometry already in g out of the bounds that localCorners
  // reports.
  if (mActualBounds) g.GetVertsMinMax(mPosMin, mPosMax, start.vertex);
  EndFill(g, start);
}

// ---- multi sprite

void NUIMultiSprite::RecordTextureSize() {
  const Ref<engine::Texture> t = mainTexture();
  // Without a live texture the last recorded size stays in place.
  if (!t.Live()) return;
  mTexWidth = t->width();
  mTexHeight = t->height();
}

void NUIMultiSprite::Start() {
  NUIMultiWidget::Start();
  RecordTextureSize();
}

void NUIMultiSprite::set_atlas(Ref<toolkit::Atlas> a) {
  if (a == mAtlas) return;
  // Comes before the swap because material and texture are read through mAtlas: the widget leaves
  // the panel while it still answers with the old ones.
  RemoveFromPanel();
  mAtlas = std::move(a);
  // Cached records are copies from the old atlas, so they are emptied. The names stay and are
  // looked up again in the new atlas.
  if (mSprites) std::fill(mSprites->begin(), mSprites->end(), std::nullopt);
  // Has to follow the assignment, since mainTexture reads the new atlas.
  RecordTextureSize();
  MarkAsChanged();
}

void NUIMultiSprite::set_isMulti(bool on) {
  mMulti = on;
  mChanged = true;
}

std::optional<std::string> NUIMultiSprite::GetSprite(int32_t idx) const {
  // In single mode idx is ignored, so even -1 gives the first name.
  if (!mMulti) return mSpriteNames.empty() ? std::nullopt : std::optional<std::string>(mSpriteNames[0]);
  if (idx < 0 || static_cast<size_t>(idx) >= mSpriteNames.size()) return std::nullopt;
  return mSpriteNames[static_cast<size_t>(idx)];
}

engine::Value NUIMultiSprite::ScriptSprite(int32_t idx) const {
  const std::optional<std::string> name = GetSprite(idx);
  // An empty optional becomes a default-constructed Value, which keeps "no entry" distinct from an
  // empty sprite name.
  return name ? engine::Value(*name) : engine::Value();
}

void NUIMultiSprite::SetSprite(int32_t idx, std::string name) {
  if (idx < 0 || static_cast<size_t>(idx) >= mSpriteNames.size()) return;
  std::string& at = mSpriteNames[static_cast<size_t>(idx)];
  // The same name again keeps the cached record and raises no change.
  if (at == name) return;
  at = std::move(name);
  ClearCache(idx);
  mChanged = true;
}

void NUIMultiSprite::AddSprite(std::string name) {
  mSpriteNames.push_back(std::move(name));
  // A cache that exists grows along with an empty record for the new name; otherwise OnGetUV
  // creates it at full length on first use.
  if (mSprites) mSprites->resize(mSpriteNames.size());
  mChanged = true;
}

void NUIMultiSprite::RemoveSprite(int32_t idx) {
  if (idx < 0 || static_cast<size_t>(idx) >= mSpriteNames.size()) return;
  // Checked before the name is erased, while the two lengths should still agree. A cache of
  // another length cannot be erased by the same index, so it is dropped and OnGetUV rebuilds it.
  if (mSprites && mSprites->size() != mSpriteNames.size()) mSprites.reset();
  mSpriteNames.erase(mSpriteNames.begin() + idx);
  if (mSprites) mSprites->erase(mSprites->begin() + idx);
  mChanged = true;
}

void NUIMultiSprite::ClearCache(int32_t idx) {
  // Empties the record but keeps its slot, so the cache stays parallel to the names.
  if (mSprites && idx >= 0 && static_cast<size_t>(idx) < mSprites->size()) (*mSprites)[static_cast<size_t>(idx)].reset();
}

Ref<engine::Material> NUIMultiSprite::material() const {
  // The widget's own material comes first and the atlas's is the fallback. mainTexture differs: it
  // reads the atlas's material whether or not the widget has its own.
  Ref<engine::Material> m = RichWidget::material();
  if (m.Live()) return m;
  return mAtlas.Live() ? mAtlas->spriteMaterial() : Ref<engine::Material>();
}

Ref<engine::Texture> NUIMultiSprite::mainTexture() const {
  if (!mAtlas.Live()) return {};
  const Ref<engine::Material> m = mAtlas->spriteMaterial();
  return m.Live() ? m->mainTexture() : Ref<engine::Texture>();
}

void NUIMultiSprite::OnUnitsEdited(UnitEdit edit, int32_t n) {
  switch (edit) {
    case UnitEdit::Count:
      // A count of 5 leaves five names, the new ones empty, and returns. Zero or less breaks out
      // to the clearing below, the same path as Cleared.
      if (n > 0) {
        mSpriteNames.resize(static_cast<size_t>(n));
        if (mSprites) mSprites->resize(static_cast<size_t>(n));
        return;
      }
      break;
    case UnitEdit::Added:
      AddSprite({});
      return;
    case UnitEdit::Removed:
      RemoveSprite(n);
      return;
    case UnitEdit::Cleared:
      break;
  }
  mSpriteNames.clear();
  mSprites.reset();
}

engine::Rect NUIMultiSprite::OnGetUV(int32_t idx) {
  // An empty rectangle stands for no sprite. The fill does not skip the unit for it: its quad is
  // emitted with identical uvs at its four corners.
  if (!mAtlas.Live() || mSpriteNames.empty()) return {};
  const size_t i = mMulti ? static_cast<size_t>(idx) : 0;
  if (mMulti && (idx < 0 || i >= mSpriteNames.size())) return {};
  // Created on first need, or again when its length has drifted from the names, so that index i is
  // valid in both lists.
  if (!mSprites || mSprites->size() != mSpriteNames.size()) mSprites.emplace(mSpriteNames.size());
  const std::string& name = mSpriteNames[i];
  if (name.empty()) return {};
  std::optional<toolkit::SpriteData>& record = (*mSprites)[i];
  if (!record) {
    // Looked up by name just while the slot is empty. A name the atlas does not know is not
    // remembered, so the next fill asks again.
    const toolkit::SpriteData* found = mAtlas->GetSprite(name);
    if (!found) return {};
    // Stores a copy, so the cache does not depend on the pointer the atlas returned.
    record = *found;
  }
  const toolkit::SpriteData& s = *record;
  // Until a texture size has been recorded there is nothing to divide by, and the sprite's raw
  // pixel rectangle is returned.
  if (mTexWidth == 0 || mTexHeight == 0) {
    return {static_cast<float>(s.x), static_cast<float>(s.y), static_cast<float>(s.width), static_cast<float>(s.height)};
  }
  const engine::Vector4 uv = NUISpriteWidget::SpriteUV(s, mTexWidth, mTexHeight);
  // SpriteUV gives two corners and a Rect wants a size: (0.25, 0.5, 0.75, 1) becomes x 0.25, y
  // 0.5, width 0.5, height 0.5.
  return {uv.x, uv.y, uv.z - uv.x, uv.w - uv.y};
}

// ---- multi texture

void NUIMultiTexture::LookChanged() {
  RemoveFromPanel();
  // The answer belonged to the previous look, so premultipliedAlpha has to ask again at the next
  // fill.
  mPMA = -1;
  MarkAsChanged();
}

// A re-batch, as the look setters ask for it.
#define ORLITH_LOOK(CALL) \
  if ((CALL) == texture_look::Change::Rebatch) LookChanged()

void NUIMultiTexture::set_mainTexture(Ref<engine::Texture> t) { ORLITH_LOOK(texture_look::SetTexture(*this, mTexture, std::move(t))); }

void NUIMultiTexture::set_material(Ref<engine::Material> m) {
  ORLITH_LOOK(texture_look::SetMaterial(*this, mShader, mTexture.Live(), std::move(m)));
}

void NUIMultiTexture::set_shader(Ref<engine::Shader> s) { ORLITH_LOOK(texture_look::SetShader(*this, mShader, std::move(s))); }
#undef ORLITH_LOOK

Ref<engine::Texture> NUIMultiTexture::texture() const {
  // The widget's own texture wins. The material's counts only if it is live itself, and otherwise
  // the result is an empty reference.
  if (mTexture.Live()) return mTexture;
  if (mMat.Live() && mMat->mainTexture().Live()) return mMat->mainTexture();
  return {};
}

Ref<engine::Shader> NUIMultiTexture::shader() const { return mMat.Live() ? mMat->shader() : mShader; }

bool NUIMultiTexture::premultipliedAlpha() {
  if (mPMA == -1) mPMA = texture_look::PremultipliedShader(*this) ? 1 : 0;
  return mPMA == 1;
}

void NUIMultiTexture::set_isMulti(bool on) {
  mMulti = on;
  MarkAsChanged();
}

void NUIMultiTexture::SetUV(int32_t idx, engine::Rect r) {
  if (idx < 0 || static_cast<size_t>(idx) >= mUVs.size()) return;
  mUVs[static_cast<size_t>(idx)] = r;
}

void NUIMultiTexture::RemoveUV(int32_t idx) {
  if (idx < 0 || static_cast<size_t>(idx) >= mUVs.size()) return;
  mUVs.erase(mUVs.begin() + idx);
}

void NUIMultiTexture::OnUnitsEdited(UnitEdit edit, int32_t n) {
  switch (edit) {
    case UnitEdit::Count:
      // Resizing keeps the rectangles that still have a unit; a count of zero or less drops the
      // whole list.
      if (n > 0) mUVs.resize(static_cast<size_t>(n));
      else mUVs.clear();
      return;
    case UnitEdit::Added:
      AddUV({});
      return;
    case UnitEdit::Removed:
      RemoveUV(n);
      return;
    case UnitEdit::Cleared:
      mUVs.clear();
      return;
  }
}

engine::Rect NUIMultiTexture::PlainUV(int32_t idx) const {
  // With no rectangles, units show the whole texture. In single mode the first rectangle serves
  // them all, and in multi mode an index without an entry gets an empty one.
  if (mUVs.empty()) return _DefUV;
  if (!mMulti) return mUVs[0];
  return idx >= 0 && static_cast<size_t>(idx) < mUVs.size() ? mUVs[static_cast<size_t>(idx)] : engine::Rect{};
}

engine::Rect NUIMultiTexture::OnGetUV(int32_t idx) {
  const engine::Rect r = PlainUV(idx);
  toolkit::RichServices* s = toolkit::richServices();
  // Mapping onto the pack page needs both a packed texture and the rich services; without either,
  // the plain rectangle is used.
  return hasPacked() && s ? s->MultiplyRect(mPackMatrix, r) : r;
}

// A turned pack entry turns the corners, which a rectangle cannot.
std::array<engine::Vector2, 4> NUIMultiTexture::UnitUVs(int32_t idx) {
  const Matrix2D m = RichWidgetServices::ToMatrix2D(mPackMatrix);
  // With both off-diagonal terms zero the matrix just scales and shifts, so the result is still a
  // rectangle and the base path will do. A quarter turn, for instance with m01 = -1 and m10 = 1,
  // goes on to the corner-by-corner mapping.
  if (!hasPacked() || (m.m01 == 0.0f && m.m10 == 0.0f)) return NUIMultiWidget::UnitUVs(idx);
  const engine::Rect r = PlainUV(idx);
  const float u0 = r.x, v0 = r.y, u1 = r.x + r.width, v1 = r.y + r.height;
  // Starts from the unpacked rectangle, because OnGetUV would already have applied the pack
  // matrix. The corner order is that of the base UnitUVs, as DrawUnit expects.
  return {m.MultiplyPoint2x3(u0, v0), m.MultiplyPoint2x3(u0, v1), m.MultiplyPoint2x3(u1, v1), m.MultiplyPoint2x3(u1, v0)};
}

}  // namespace orlith
