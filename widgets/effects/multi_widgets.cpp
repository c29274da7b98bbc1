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

namespace orlith {

using engine::Color;
using engine::Vector3;

ENGINE_DEFINE_TYPE(NUIMultiUnit, "Orlith.NUIMultiWidget.Unit", "Orlith.Widgets")
ENGINE_DEFINE_ABSTRACT_TYPE(NUIMultiWidget, "Orlith.NUIMultiWidget", "Orlith.Widgets")

ENGINE_REFLECT(NUIMultiUnit) {
  r.Constructor();
  r.Field("pos", &NUIMultiUnit::pos);
  r.Field("scale", &NUIMultiUnit::scale);
  r.Field("rotate", &NUIMultiUnit::rotate);
  r.Field("color", &NUIMultiUnit::color);
  r.Method("SetPos", &NUIMultiUnit::SetPos);
  r.Method("SetScale", &NUIMultiUnit::SetScale);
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

engine::Rect NUIMultiWidget::_DefUV{0, 0, 1, 1};

void NUIMultiWidget::Register(lua_State* L) {
  script::Registrar r(L);
  BeginReflectedClass(r, StaticType(), &toolkit::RichWidget::StaticType(), "UIMultiWidget", "NUIRichWidget");
  r.EndClass();
  BeginReflectedClass(r, NUIMultiUnit::StaticType(), nullptr, "UIMultiWidget.Unit", "");
  r.EndClass();
}

void NUIMultiWidget::set_unitCount(int32_t n) {
  if (n == unitCount()) return;
  if (n <= 0) {
    mUnits.clear();
    return;
  }
  mUnits.resize(static_cast<size_t>(n));  // larger: empty entries
}

NUIMultiWidget::UnitRef NUIMultiWidget::AddUnit(Vector3 pos, Vector3 scale, Color color, float rotate) {
  UnitRef u = engine::New<Unit>(pos, scale, color, rotate);
  mUnits.push_back(u);
  mChanged = true;
  return u;
}

void NUIMultiWidget::RemoveUnit(int32_t idx) {
  if (!InRange(idx)) return;
  mUnits.erase(mUnits.begin() + idx);
  mChanged = true;
}

void NUIMultiWidget::ClearUnit() {
  mUnits.clear();
  mChanged = true;
}

NUIMultiWidget::UnitRef NUIMultiWidget::GetUnit(int32_t idx) {
  if (!InRange(idx)) return {};
  UnitRef& u = mUnits[static_cast<size_t>(idx)];
  if (!u.Live()) u = engine::New<Unit>();
  return u;
}

template <class F>
bool NUIMultiWidget::WriteUnit(int32_t idx, F&& write) {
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
  if (WriteUnit(idx, [&](Unit& u) { u.scale = scale; })) MarkAsChanged();
}

Vector3 NUIMultiWidget::GetUnitPos(int32_t idx) const {
  const Unit* u = UnitAt(idx);
  return u ? u->pos : Vector3{0, 0, 0};
}
Vector3 NUIMultiWidget::GetUnitScale(int32_t idx) const {
  const Unit* u = UnitAt(idx);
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
  MarkAsChanged();
}

void NUIMultiWidget::Update() {
  RichWidget::Update();
  if (mAnimTime > 0) {
    mAnimCurTime += mAnimIgnoreTimeScale ? engine::Time::unscaledDeltaTime() : engine::Time::deltaTime();
    mChanged = true;
  }
}

int32_t NUIMultiWidget::AnimUnitIndex() const {
  const int32_t count = unitCount();
  if (!(mAnimTime > 0) || count <= 0) return -1;
  const float x = mAnimCurTime / mAnimTime;
  const float frac = x - std::trunc(x);
  const float c = mAnimCurve ? engine::Mathf::Clamp01(mAnimCurve->Evaluate(frac)) : frac;
  return std::clamp(engine::Mathf::FloorToInt(c * static_cast<float>(count)), 0, count - 1);
}

const toolkit::RectBase::Corners& NUIMultiWidget::localCorners() const {
  if (!mActualBounds) return RichWidget::localCorners();
  boundsCorners_ = {Vector3{mPosMin.x, mPosMin.y, 0}, Vector3{mPosMin.x, mPosMax.y, 0},
                    Vector3{mPosMax.x, mPosMax.y, 0}, Vector3{mPosMax.x, mPosMin.y, 0}};
  return boundsCorners_;
}

void NUIMultiWidget::DrawUnit(toolkit::UIGeometry& g, int32_t idx, const Unit& u, Color base, engine::Vector4 d) {
  const engine::Color32 c(base * u.color);
  const engine::Rect uv = OnGetUV(idx);
  const float u0 = uv.x, v0 = uv.y, u1 = uv.x + uv.width, v1 = uv.y + uv.height;
  mMatrix.SetTRS(u.pos.x, u.pos.y, u.scale.x, u.scale.y, u.rotate);
  auto at = [&](float x, float y) {
    const engine::Vector2 p = mMatrix.MultiplyPoint2x3(x, y);
    return Vector3{p.x, p.y, 0};
  };
  g.AddRichVert(at(d.x, d.y), c, u0, v0);
  g.AddRichVert(at(d.x, d.w), c, u0, v1);
  g.AddRichVert(at(d.z, d.w), c, u1, v1);
  g.AddRichVert(at(d.z, d.y), c, u1, v0);
}

void NUIMultiWidget::OnFill(toolkit::UIGeometry& g) {
  if (mUnits.empty() || !mainTexture().Live()) return;
  const bool flip = mAnimTime > 0;
  const int64_t quads = flip ? 1 : static_cast<int64_t>(mUnits.size());
  if (quads * 4 > kMaxVertices) {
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
  if (premultipliedAlpha()) base = {own.r * alpha, own.g * alpha, own.b * alpha, alpha};
  const FillStart start = BeginFill(g);
  if (flip) {
    const int32_t i = AnimUnitIndex();
    if (const Unit* u = UnitAt(i)) DrawUnit(g, i, *u, base, d);
  } else {
    for (size_t i = 0; i < mUnits.size(); ++i) {
      if (const Unit* u = mUnits[i].Get()) DrawUnit(g, static_cast<int32_t>(i), *u, base, d);
    }
  }
  g.GenerateQuardIndices(start.vertex);
  if (mActualBounds) g.GetVertsMinMax(mPosMin, mPosMax, start.vertex);
  EndFill(g, start);
}

}  // namespace orlith
