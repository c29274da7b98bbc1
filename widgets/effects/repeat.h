// widgets/effects/repeat.h
#pragma once
// NUIRepeat: a row (or column) of equal slots drawn from one atlas: the first
// Count slots show the front sprite, the last ExtendCount the extend sprite, the
// rest the back sprite (pips of a counter, with a pending range). The layout step
// runs in Update and sizes the widget along the row from the slot count, taking
// the scale from its size across; the fill uses the last layout. Scripts know it
// as "UIRepeat". Main thread only.

#include <cstdint>
#include <string>

#include "platform/engine/math/color.h"
#include "platform/engine/math/rect.h"
#include "platform/toolkit/atlas.h"
#include "platform/toolkit/widget.h"

struct lua_State;

namespace orlith {

class NUIRepeat final : public toolkit::Widget {
  ENGINE_OBJECT(NUIRepeat, toolkit::Widget)

 public:
  enum class Arrangement : int32_t { Horizontal = 0, Vertical = 1 };
  // Totals whose quads need more vertices than 65000 draw nothing.
  static constexpr int32_t kMaxSlots = 65000 / 4;

  engine::Ref<toolkit::Atlas> mAtlas;
  std::string mBackSpriteName, mFrontSpriteName, mExtendSpriteName;
  engine::Color mBackColor = engine::Color::white, mFrontColor = engine::Color::white,
                mExtendColor = engine::Color::white;
  Arrangement mArrangement = Arrangement::Horizontal;
  int32_t mCurCount = 0, mExtendCount = 0, mTotalCount = 1;
  float mSpacing = 0;
  bool mUpdateUV = false;
  engine::Rect mBackUV{}, mFrontUV{}, mExtendUV{};
  float XV = 0, YV = 0, sXV = 0, sYV = 0, bXV = 0, bYV = 0, eXV = 0, eYV = 0;

  Arrangement arrangement() const { return mArrangement; }
  void set_arrangement(Arrangement a);
  int32_t Count() const { return mCurCount; }
  void set_Count(int32_t n);
  int32_t ExtendCount() const { return mExtendCount; }
  void set_ExtendCount(int32_t n);
  int32_t TotalCount() const { return mTotalCount; }
  // A change zeroes ExtendCount.
  void set_TotalCount(int32_t n);
  float Spacing() const { return mSpacing; }
  void set_Spacing(float s);
  const engine::Ref<toolkit::Atlas>& atlas() const { return mAtlas; }
  void set_atlas(engine::Ref<toolkit::Atlas> a);
  const std::string& backSpriteName() const { return mBackSpriteName; }
  void set_backSpriteName(std::string n) { SetName(mBackSpriteName, std::move(n)); }
  const std::string& frontSpriteName() const { return mFrontSpriteName; }
  void set_frontSpriteName(std::string n) { SetName(mFrontSpriteName, std::move(n)); }
  const std::string& extendSpriteName() const { return mExtendSpriteName; }
  void set_extendSpriteName(std::string n) { SetName(mExtendSpriteName, std::move(n)); }
  engine::Color frontColor() const { return mFrontColor; }
  void set_frontColor(engine::Color c) { SetColor(mFrontColor, c); }
  engine::Color backColor() const { return mBackColor; }
  void set_backColor(engine::Color c) { SetColor(mBackColor, c); }
  engine::Color extendColor() const { return mExtendColor; }
  void set_extendColor(engine::Color c) { SetColor(mExtendColor, c); }

  // Raises mUpdateUV and the changed flag.
  void UVChange();
  // The layout; without an atlas nothing (mUpdateUV stays raised).
  void UpdateUVs();

  engine::Ref<engine::Material> material() const override;
  engine::Ref<engine::Texture> mainTexture() const override;
  void set_mainTexture(engine::Ref<engine::Texture> t) override { Widget::set_mainTexture(std::move(t)); }
  void MakePixelPerfect() override;
  void OnFill(toolkit::UIGeometry& g) override;

  static void Register(lua_State* L);

 protected:
  void Start() override;
  void Update() override;

 private:
  void SetName(std::string& field, std::string value);
  void SetColor(engine::Color& field, engine::Color value);
  // The pixel rectangle of a named sprite; zero for an empty or missing name.
  engine::Rect PixelRect(const std::string& name) const;
  bool loggedTooMany_ = false;
};
ENGINE_DECLARE_ENUM(NUIRepeat::Arrangement);

}  // namespace orlith
