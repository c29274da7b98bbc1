// ui/msgbox/ui_msg_box.h
#pragma once
// UIMsgBox: the canvas message box. A panel (mRoot) holds the wrapped message text
// and below it the inputs, toggles and buttons of the message, each made from the
// style templates (mButtons, mToggles, mInputs; the item's "s" picks one), sized to
// the root canvas, centred, and animated in and out by the box's animator or, with
// none usable, by a scale and fade of its own. Built components keep their slots
// after a message and wait under the "_POOL_" object (up to MAX_CACHE of a kind), so
// the next message finds them again by name. UIMsgButton is the button it uses.
// Main thread only.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/canvas/input_field.h"
#include "platform/canvas/rect_transform.h"
#include "platform/canvas/selectable.h"
#include "platform/canvas/text.h"
#include "platform/canvas/toggle.h"
#include "platform/engine/event.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/routine.h"
#include "ui/msgbox/msg_box.h"

namespace engine {
class Animator;
}

namespace orlith {

// A selectable with a label that reports a click with itself.
class UIMsgButton : public canvas::Selectable, public canvas::IPointerClickHandler, public canvas::ISubmitHandler {
  ENGINE_OBJECT(UIMsgButton, canvas::Selectable)

 public:
  using ClickedEvent = engine::Event<UIMsgButton*>;

  engine::Ref<canvas::Text> mText;

  canvas::Text* Text() const { return mText.Get(); }
  ClickedEvent& OnClick() { return mOnClick; }

  // Raises OnClick while active and interactable.
  void Click();
  void OnPointerClick(canvas::PointerEventData& e) override;
  void OnSubmit(canvas::BaseEventData& e) override;

 protected:
  void ReleaseHeld() override;

 private:
  ClickedEvent mOnClick;
};

class UIMsgBox : public MsgBox {
  ENGINE_SCRIPT(UIMsgBox, MsgBox)

 public:
  static constexpr int32_t MAX_CACHE = 8;

  struct TRect {
    engine::Transform* transform = nullptr;
    float x = 0, y = 0, w = 0, h = 0;
  };

  engine::Ref<canvas::RectTransform> mRoot;
  engine::Ref<canvas::Text> mMsg;
  std::vector<engine::Ref<UIMsgButton>> mButtons;
  std::vector<engine::Ref<canvas::Toggle>> mToggles;
  std::vector<engine::Ref<canvas::InputField>> mInputs;
  float cmpSpace = 0;
  engine::Vector2 buttonSpace, toggleSpace, inputSpace;
  engine::Vector4 border;

  UIMsgBox();

  engine::Transform* Pool();
  engine::Transform* BuildToggleGroup(int32_t group);
  void OnClick(UIMsgButton* button);
  // The show or hide animation, one step per frame; the first step at once.
  engine::Routine OnTween(bool isShow);

  void OnShow(const std::string& msg) override;
  void OnLayout() override;
  float OnExit() override;
  void OnClear() override;
  void BuildButton(std::string_view txt, const MsgStyle* style) override;
  void BuildToggle(std::string_view txt, const MsgStyle* style) override;
  void BuildInput(std::string_view txt, const MsgStyle* style) override;
  int32_t ButtonCount() const override { return mBtnSize; }
  int32_t ToggleCount() const override { return mTglSize; }
  int32_t InputCount() const override { return mIptSize; }
  engine::Component* ButtonAt(int32_t index) const override;
  engine::Component* ToggleAt(int32_t index) const override;
  engine::Component* InputAt(int32_t index) const override;
  bool CheckToggle(int32_t index) const override;
  std::optional<std::string> CheckInput(int32_t index) const override;

  // The built slots, for tests and views.
  const std::vector<engine::Ref<UIMsgButton>>& builtButtons() const { return mBtns; }
  const std::vector<engine::Ref<engine::Transform>>& builtToggleGroups() const { return mTglGroups; }
  int32_t toggleGroupCount() const { return mTglGrpSize; }

  // Moves live components past MAX_CACHE out of the scene and the rest under pool;
  // count ends at 0.
  template <class T>
  static void ClearCmp(engine::Transform* pool, std::vector<engine::Ref<T>>& cmps, int32_t& count);

 protected:
  void ReleaseHeld() override;

 private:
  // The animator that may play the show and hide, or null.
  engine::Animator* UsableAnimator() const;
  // Starts the tween on this box; where no routine can run, its end state at once.
  void StartTween(bool isShow);
  void StopTween();
  void ApplyTween(float scale, float alpha);
  void LayoutCmp(const std::vector<engine::Transform*>& cmps, float maxWidth, float pivot, engine::Vector2 space,
                 engine::Vector2& size);
  template <class T>
  std::vector<engine::Transform*> Transforms(const std::vector<engine::Ref<T>>& cmps, int32_t count) const;

  engine::Ref<engine::Transform> mPool;
  std::vector<engine::Ref<UIMsgButton>> mBtns = std::vector<engine::Ref<UIMsgButton>>(8);
  std::vector<engine::Ref<canvas::Toggle>> mTgls = std::vector<engine::Ref<canvas::Toggle>>(4);
  std::vector<engine::Ref<canvas::InputField>> mIpts = std::vector<engine::Ref<canvas::InputField>>(4);
  std::vector<engine::Ref<engine::Transform>> mTglGroups = std::vector<engine::Ref<engine::Transform>>(4);
  int32_t mBtnSize = 0, mTglSize = 0, mIptSize = 0, mTglGrpSize = 0;
  engine::RoutineHandle mTween;
  std::vector<TRect> mTRects;
};

}  // namespace orlith
