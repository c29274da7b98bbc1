// widgets/effects/multi_widgets.h
#pragma once
// NUIMultiWidget: the base of the rich widgets that draw many units of one picture
// in one widget and one draw call. A unit is the widget's own drawing rectangle,
// scaled about the widget's origin, turned (degrees, counter-clockwise), then
// moved by its position, and tinted by its colour; the subclass chooses its
// texture rectangle (OnGetUV). With a flip-book period (mAnimTime > 0) one unit is
// drawn at a time; with actual bounds the widget's corners follow what was drawn.
//
// Units are shared records: whoever fetched one edits the listed unit. Entries of
// the list may be empty (a grown unitCount); GetUnit fills an empty entry. Plain
// unit writes never mark the widget; the SetUnit family does. Scripts know the
// class as "UIMultiWidget" and the unit as "UIMultiWidget.Unit". Main thread only.

#include <array>
#include <cstdint>
#include <string>
#include <optional>
#include <vector>

#include "core/matrix2d.h"
#include "platform/engine/math/animation_curve.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/value.h"
#include "platform/toolkit/atlas.h"
#include "platform/toolkit/rich_widget.h"

struct lua_State;

namespace orlith {

class NUIMultiUnit final : public engine::Object {
  ENGINE_OBJECT(NUIMultiUnit, engine::Object)

 public:
  NUIMultiUnit() = default;
  NUIMultiUnit(engine::Vector3 p, engine::Vector3 s, engine::Color c, float r) : pos(p), scale(s), rotate(r), color(c) {}

  engine::Vector3 pos{0, 0, 0};
  engine::Vector3 scale{1, 1, 1};
  float rotate = 0;
  engine::Color color = engine::Color::white;

  void SetPos(float x, float y, float z) { pos = {x, y, z}; }
  void SetScale(float x, float y, float z) { scale = {x, y, z}; }
  void SetColor(float r, float g, float b) { color = {r, g, b, color.a}; }
  void SetColor(float r, float g, float b, float a) { color = {r, g, b, a}; }
  void SetAlpha(float a) { color.a = a; }
};

class NUIMultiWidget : public toolkit::RichWidget {
  ENGINE_OBJECT(NUIMultiWidget, toolkit::RichWidget)

 public:
  using Unit = NUIMultiUnit;
  using UnitRef = engine::Ref<Unit>;
  // Unit lists whose quads need more vertices than this draw nothing.
  static constexpr int64_t kMaxVertices = 65000;

  static engine::Rect _DefUV;

  std::vector<UnitRef> mUnits;
  bool mActualBounds = false;
  float mAnimTime = 0;
  bool mAnimIgnoreTimeScale = false;
  std::optional<engine::AnimationCurve> mAnimCurve;
  float mAnimCurTime = 0;
  Matrix2D mMatrix;
  engine::Vector3 mPosMin, mPosMax;

  virtual bool premultipliedAlpha() { return false; }
  virtual int32_t unitCount() const { return static_cast<int32_t>(mUnits.size()); }
  virtual void set_unitCount(int32_t n);
  virtual UnitRef AddUnit(engine::Vector3 pos, engine::Vector3 scale, engine::Color color, float rotate);
  UnitRef AddUnit() { return AddUnit({0, 0, 0}); }
  UnitRef AddUnit(engine::Vector3 pos) { return AddUnit(pos, {1, 1, 1}); }
  UnitRef AddUnit(engine::Vector3 pos, engine::Vector3 scale) { return AddUnit(pos, scale, engine::Color::white, 0); }
  virtual void RemoveUnit(int32_t idx);
  virtual void ClearUnit();
  virtual engine::Rect OnGetUV(int32_t idx) { (void)idx; return _DefUV; }

  // None out of range; an empty entry is filled with a default unit first.
  UnitRef GetUnit(int32_t idx);

  void SetUnit(int32_t idx, engine::Vector3 pos, engine::Vector3 scale, engine::Color color, float rotate);
  void SetUnit(int32_t idx, engine::Vector3 pos, engine::Vector3 scale, engine::Color color);
  void SetUnit(int32_t idx, engine::Vector3 pos, engine::Vector3 scale, float rotate);
  void SetUnit(int32_t idx, engine::Vector3 pos, engine::Vector3 scale);
  void SetUnit(int32_t idx, engine::Vector3 pos, engine::Color color);
  void SetUnit(int32_t idx, engine::Vector3 pos, float rotate);
  void SetUnit(int32_t idx, engine::Vector3 pos);
  void SetUnit(int32_t idx, engine::Color color);
  void SetUnit(int32_t idx, float rotate);
  void SetUnitPos(int32_t idx, engine::Vector3 pos);
  // The scale alone runs MarkAsChanged; every other write of the family only
  // raises the changed flag.
  void SetUnitScale(int32_t idx, engine::Vector3 scale);
  void SetUnitScale(int32_t idx, engine::Vector3 scale, engine::Color color);
  void SetUnitScale(int32_t idx, engine::Vector3 scale, float rotate);
  void SetUnitScale(int32_t idx, engine::Vector3 scale, engine::Color color, float rotate);
  void SetUnitAlpha(int32_t idx, float alpha);
  void SetUnitColor(int32_t idx, engine::Color color);
  void SetUnitColor(int32_t idx, engine::Color color, float rotate);
  void SetUnitRotate(int32_t idx, float rotate);

  // Out of range or empty: (0, 0, 0), (0, 0, 0), white and 0; no unit is made.
  engine::Vector3 GetUnitPos(int32_t idx) const;
  engine::Vector3 GetUnitScale(int32_t idx) const;
  engine::Color GetUnitColor(int32_t idx) const;
  float GetUnitRotate(int32_t idx) const;

  bool isActualBounds() const { return mActualBounds; }
  void set_isActualBounds(bool on);
  bool isAnima() const { return mAnimTime > 0; }
  void set_isAnima(bool on) { mAnimTime = on ? 1.0f : 0.0f; }
  float animTime() const { return mAnimTime; }
  void set_animTime(float t) { mAnimTime = t; }
  bool animIgnoreTimeScale() const { return mAnimIgnoreTimeScale; }
  void set_animIgnoreTimeScale(bool on) { mAnimIgnoreTimeScale = on; }
  const std::optional<engine::AnimationCurve>& AnimationCurve() const { return mAnimCurve; }
  void set_AnimationCurve(std::optional<engine::AnimationCurve> c) { mAnimCurve = std::move(c); }

  // The flip-book's unit for the current clock: -1 without units or animation.
  int32_t AnimUnitIndex() const;

  const Corners& localCorners() const override;
  void OnFill(toolkit::UIGeometry& g) override;

  static void Register(lua_State* L);

 protected:
  NUIMultiWidget() = default;
  void Update() override;
  // The uvs of a unit's four corners (left-bottom, left-top, right-top,
  // right-bottom): OnGetUV's rectangle unless a subclass turns them.
  virtual std::array<engine::Vector2, 4> UnitUVs(int32_t idx);
  // True when every unit has the same uvs: a fill then asks UnitUVs once.
  virtual bool SharedUVs() const { return false; }
  // After each list edit, for per-unit data kept beside the units: the count set
  // (n), a unit appended, unit n removed (n may be out of range), the list cleared.
  enum class UnitEdit { Count, Added, Removed, Cleared };
  virtual void OnUnitsEdited(UnitEdit edit, int32_t n) { (void)edit, (void)n; }

 private:
  // Runs `write` on the unit at idx (made when empty); nothing out of range.
  template <class F>
  bool WriteUnit(int32_t idx, F&& write);
  bool InRange(int32_t idx) const { return idx >= 0 && static_cast<size_t>(idx) < mUnits.size(); }
  const Unit* UnitAt(int32_t idx) const { return InRange(idx) ? mUnits[static_cast<size_t>(idx)].Get() : nullptr; }
  void DrawUnit(toolkit::UIGeometry& g, const std::array<engine::Vector2, 4>& uv, const Unit& u, engine::Color base,
                engine::Vector4 d);

  mutable Corners boundsCorners_{};
  int64_t loggedSize_ = -1;
};

}  // namespace orlith

namespace orlith {

// Units from a toolkit atlas: every unit the first sprite name (single mode), or
// unit i name i (multi mode). The texture size is the one recorded at the last
// atlas change or Start. Scripts know it as "UIMultiSprite". Main thread only.
class NUIMultiSprite final : public NUIMultiWidget {
  ENGINE_OBJECT(NUIMultiSprite, NUIMultiWidget)

 public:
  engine::Ref<toolkit::Atlas> mAtlas;
  bool mMulti = false;
  std::vector<std::string> mSpriteNames;
  // Parallel to the names while present; an entry is a copy of the record.
  std::optional<std::vector<std::optional<toolkit::SpriteData>>> mSprites;
  int32_t mTexWidth = 0, mTexHeight = 0;

  const engine::Ref<toolkit::Atlas>& atlas() const { return mAtlas; }
  void set_atlas(engine::Ref<toolkit::Atlas> a);
  bool isMulti() const { return mMulti; }
  void set_isMulti(bool on);
  // Multi mode: name idx (none out of range); single mode: the first name.
  std::optional<std::string> GetSprite(int32_t idx) const;
  void SetSprite(int32_t idx, std::string name);
  void AddSprite(std::string name);
  void RemoveSprite(int32_t idx);
  void ClearCache() { mSprites.reset(); }
  void ClearCache(int32_t idx);

  engine::Ref<engine::Material> material() const override;
  engine::Ref<engine::Texture> mainTexture() const override;
  void set_mainTexture(engine::Ref<engine::Texture> t) override { Widget::set_mainTexture(std::move(t)); }
  bool premultipliedAlpha() override { return mAtlas.Live() && mAtlas->premultipliedAlpha(); }
  engine::Rect OnGetUV(int32_t idx) override;

 protected:
  void Start() override;
  void OnUnitsEdited(UnitEdit edit, int32_t n) override;
  bool SharedUVs() const override { return !mMulti; }

 private:
  void RecordTextureSize();
  // GetSprite for scripts: nil for none.
  engine::Value ScriptSprite(int32_t idx) const;
};

// Units from one texture: every unit the first rectangle (single mode), or unit i
// rectangle i (multi mode); the whole texture without rectangles. The texture may
// be packed. Scripts know it as "UIMultiTexture". Main thread only.
class NUIMultiTexture final : public NUIMultiWidget {
  ENGINE_OBJECT(NUIMultiTexture, NUIMultiWidget)

 public:
  engine::Ref<engine::Texture> mTexture;
  engine::Ref<engine::Shader> mShader;
  std::vector<engine::Rect> mUVs;
  bool mMulti = false;
  // Cached premultiplied answer: -1 not worked out, 0 no, 1 yes.
  int32_t mPMA = -1;

  bool isMulti() const { return mMulti; }
  void set_isMulti(bool on);
  engine::Rect GetUV(int32_t idx) { return OnGetUV(idx); }
  // Stored only: the change shows at the next rebuild.
  void SetUV(int32_t idx, engine::Rect r);
  void AddUV(engine::Rect r) { mUVs.push_back(r); }
  void RemoveUV(int32_t idx);

  engine::Ref<engine::Texture> texture() const override;
  engine::Ref<engine::Material> material() const override { return RichWidget::material(); }
  void set_material(engine::Ref<engine::Material> m) override;
  engine::Ref<engine::Texture> mainTexture() const override { return RichWidget::mainTexture(); }
  void set_mainTexture(engine::Ref<engine::Texture> t) override;
  engine::Ref<engine::Shader> shader() const override;
  void set_shader(engine::Ref<engine::Shader> s) override;
  bool premultipliedAlpha() override;
  engine::Rect OnGetUV(int32_t idx) override;

 protected:
  std::array<engine::Vector2, 4> UnitUVs(int32_t idx) override;
  void OnUnitsEdited(UnitEdit edit, int32_t n) override;
  bool SharedUVs() const override { return !mMulti; }

 private:
  // The stored rectangle for a unit, before packing.
  engine::Rect PlainUV(int32_t idx) const;
  // Out of the panel, the answer asked again, refilled.
  void LookChanged();
};

}  // namespace orlith
