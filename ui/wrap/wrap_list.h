// ui/wrap/wrap_list.h
#pragma once
// WrapListOf<View, SortItem>: the single-line focus list over either wrap-view face
// (View is UIWrapView or NUIWrapView): items `space` apart along the axis, the
// content padded by a view so that the first and the last item both reach the
// centre, and a focus pass that scales and fades each item by its place across the
// view and draws the item nearest the centre on top. The face gives what a focus
// setting change asks for, how one item is faded and scaled (a curve without keys
// leaves its property alone) and how the sorted records are ordered. Main thread only.

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "platform/engine/game_object.h"
#include "platform/engine/math/animation_curve.h"
#include "platform/engine/reflection.h"
#include "ui/wrap/wrap_core.h"
#include "ui/wrap/wrap_geometry.h"

namespace orlith {

template <class View, class SortItem>
class WrapListOf : public View {
 public:
  float space() const { return mSpace; }
  void set_space(float v) {
    if (v == mSpace) return;
    mSpace = v;
    this->MarkLayoutChanged();
  }
  const engine::AnimationCurve& scaleCurve() const { return mScaleCurve; }
  void set_scaleCurve(const engine::AnimationCurve& c) { SetFocusSetting(mScaleCurve, c); }
  const engine::AnimationCurve& alphaCurve() const { return mAlphaCurve; }
  void set_alphaCurve(const engine::AnimationCurve& c) { SetFocusSetting(mAlphaCurve, c); }
  bool needUpdateFocus() const { return mNeedUpdateFocus; }

  engine::Vector2 GetItemPosition(int32_t index) override {
    return wrap::ListPosition(mSpace, mOrgin, this->horizontal(), index);
  }

  // The focus pass: each item of the window by its place across the view, then the
  // draw order, nearest the centre last.
  void UpdateFocus() {
    mNeedUpdateFocus = false;
    const bool scale = mScaleCurve.length() > 0, alpha = mAlphaCurve.length() > 0;
    if (this->viewEnd() <= 0 || !this->content() || (!scale && !alpha)) return;
    const float len = this->ViewLength();
    const float centre = this->alignOffset + this->ScrollLocalPosition() + len / 2;
    const std::optional<wrap::Focus> focus = wrap::ListFocus(mSpace, mOrgin, this->horizontal(), centre, len);
    if (!focus) return;
    const int32_t n = this->mItemCount;
    mSortList.clear();
    mSortList.reserve(static_cast<size_t>(std::max(n, 0)));
    for (int32_t i = std::max(0, this->viewEnd() - n); i < this->viewEnd(); ++i) {
      engine::GameObject* item = this->mItems[static_cast<size_t>(i % n)].Get();
      if (!item) continue;
      const float t = focus->Place(i);
      const std::optional<float> a = alpha ? std::optional<float>(mAlphaCurve.Evaluate(t)) : std::nullopt;
      const std::optional<float> s = scale ? std::optional<float>(mScaleCurve.Evaluate(t)) : std::nullopt;
      mSortList.push_back(FocusItem(item, a, s, focus->Key(i)));
    }
    wrap::SortFocus(mSortList);
    for (size_t k = 0; k < mSortList.size(); ++k) OrderItem(mSortList[k], static_cast<int32_t>(k));
    mSortList.clear();
  }

  // The scene fields and the script-facing properties, declared alike by both faces.
  template <class C>
  static void DeclareList(engine::Reflector<C>& r) {
    using engine::Visibility;
    using L = WrapListOf;
    r.Field("mSpace", &L::mSpace, Visibility::Private);
    r.Field("mScaleCurve", &L::mScaleCurve, Visibility::Private);
    r.Field("mAlphaCurve", &L::mAlphaCurve, Visibility::Private);
    r.Property("space", &L::space, &L::set_space);
    r.Property("scaleCurve", &L::scaleCurve, &L::set_scaleCurve);
    r.Property("alphaCurve", &L::alphaCurve, &L::set_alphaCurve);
    r.Method("UpdateFocus", &L::UpdateFocus);
  }

 protected:
  // A focus setting changed: the canvas asks for a layout pass, the widget for a
  // focus pass.
  virtual void OnFocusSettingChanged() = 0;
  // Fades (alpha) and scales (s) one item; none leaves that property alone.
  virtual SortItem FocusItem(engine::GameObject* item, std::optional<float> alpha, std::optional<float> s,
                             float key) = 0;
  // The record at sorted position n (largest key first).
  virtual void OrderItem(SortItem& record, int32_t n) = 0;

  // The focus pass follows the base step on frames that begin with a wrap pending
  // or a focus requested (decided before the step clears the wrap style).
  void LateUpdate() override {
    if (!mNeedUpdateFocus && this->wrapStyle() == WrapCore::WrapStyle::None) {
      View::LateUpdate();
      return;
    }
    const bool hadContent = this->content() != nullptr;
    View::LateUpdate();
    if (hadContent) UpdateFocus();
  }
  void UpdateLayout() override {
    View::UpdateLayout();
    mWrapPos = std::numeric_limits<float>::infinity();
    const int32_t need = wrap::ListPoolNeed(mSpace, this->ViewLength());
    if (need > 0 && this->itemCacheSize() < need) this->set_itemCacheSize(need);
    mOrgin = wrap::ListOrigin(mSpace, this->mViewSize);
  }
  bool IsReverse(bool) override { return mSpace < 0; }
  float GetContentSize() override {
    return wrap::ListContentLength(mSpace, this->ViewLength(), this->realCount());
  }
  int32_t GetWrapTarget(int32_t index) override {
    if (!(std::fabs(mSpace) >= 1)) return index;  // the window stays
    const bool force = this->wrapStyle() == WrapCore::WrapStyle::Force;
    if (!wrap::WrapDue(this->ScrollLocalPosition(), mWrapPos, std::fabs(mSpace) / 4, force)) return index;
    return wrap::ListWrapTarget(mSpace, mOrgin, this->horizontal(), this->mViewSize, this->ScrollLocalPosition());
  }
  float GetAlignIndex(float center) override {
    return wrap::ListAlignIndex(mSpace, mOrgin, this->horizontal(), center);
  }

  template <class T>
  void SetFocusSetting(T& field, const T& v) {
    if (field == v) return;
    field = v;
    OnFocusSettingChanged();
  }

  float mSpace = 100;
  engine::AnimationCurve mScaleCurve;
  engine::AnimationCurve mAlphaCurve;
  engine::Vector2 mOrgin;
  float mWrapPos = std::numeric_limits<float>::infinity();
  std::vector<SortItem> mSortList;
  bool mNeedUpdateFocus = false;
};

}  // namespace orlith
