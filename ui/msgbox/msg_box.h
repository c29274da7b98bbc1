// ui/msgbox/msg_box.h
#pragma once
// MsgBox: the class-wide modal message box. One message shows at a time, with an
// optional row of buttons, toggles and inputs described by item strings
// (msg_items.h) and a callback told the index of the clicked button; further
// messages wait in a queue and duplicates are dropped. The scene holds one concrete
// instance (UIMsgBox) that builds, lays out and animates the box; a message shown
// before any instance exists is shown once one does. Main thread only; the click
// callback may show or exit re-entrantly. Scripts queue boxes and answer them
// through the class "MsgBox".

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "core/callback.h"
#include "platform/engine/behaviour.h"
#include "platform/script/lua.h"
#include "ui/msgbox/msg_items.h"

namespace orlith {

class MsgBox : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(MsgBox, engine::ScriptBehaviour)

 public:
  static constexpr std::string_view KEY_STYLE = "s";   // style number
  static constexpr std::string_view KEY_TOGGLE = "t";  // toggle starts on
  static constexpr std::string_view KEY_GROUP = "g";   // toggle group number
  static constexpr std::string_view KEY_PWD = "*";     // password input
  static constexpr std::string_view KEY_COUNT = "c";   // input character limit

  using ClickBtn = Callback<void(int32_t, MsgBox*)>;
  // (item text, style or null); the style is reused after the call.
  using BuildComponent = Callback<void(std::string_view, const MsgStyle*)>;

  // Empty item strings mean none.
  struct Msg {
    std::string msg, button, toggle, input;
    ClickBtn click;
    bool exit = false;
    friend bool operator==(const Msg& a, const Msg& b) {
      return a.msg == b.msg && a.button == b.button && a.toggle == b.toggle && a.input == b.input &&
             a.exit == b.exit && static_cast<const CallbackBase&>(a.click) == static_cast<const CallbackBase&>(b.click);
    }
  };

  MsgBox();

  static MsgBox* Instance();
  static std::optional<Msg> Current();
  static size_t QueueSize();

  static void Show(Msg msg);
  // One button, the localised "确定".
  static void Show(std::string msg);
  static void Show(std::string msg, ClickBtn click, bool exit);
  static void Show(std::string msg, std::string btn, ClickBtn click, bool exit);
  static void Show(std::string msg, std::string btn, std::string toggle, ClickBtn click, bool exit);
  static void Show(std::string msg, std::string btn, std::string toggle, std::string input, ClickBtn click, bool exit);
  // Text only; stays until Exit.
  static void Wait(std::string msg);
  static void Exit();
  static void NextMsg();
  static void Build(std::string_view cmp, const BuildComponent& builder);
  // The script class "MsgBox" (msg_box_script.cpp).
  static void Register(lua_State* L);
  // Back to the state at start-up. Tests.
  static void ResetForTests();

  // The instance reports a click on its button index.
  void HandleClick(int32_t index);

  virtual void SetActive(bool active);
  virtual void OnShow(const std::string& msg) = 0;
  virtual void OnLayout() = 0;
  // Seconds before the next message may show.
  virtual float OnExit() = 0;
  virtual void OnClear() = 0;
  virtual void BuildButton(std::string_view txt, const MsgStyle* style) = 0;
  virtual void BuildToggle(std::string_view txt, const MsgStyle* style) = 0;
  virtual void BuildInput(std::string_view txt, const MsgStyle* style) = 0;
  virtual int32_t ButtonCount() const = 0;
  virtual int32_t ToggleCount() const = 0;
  virtual int32_t InputCount() const = 0;
  // The component at index, or null.
  virtual engine::Component* ButtonAt(int32_t index) const = 0;
  virtual engine::Component* ToggleAt(int32_t index) const = 0;
  virtual engine::Component* InputAt(int32_t index) const = 0;
  virtual bool CheckToggle(int32_t index) const = 0;
  virtual std::optional<std::string> CheckInput(int32_t index) const = 0;

  template <class T>
  T* GetButton(int32_t index) const { return dynamic_cast<T*>(ButtonAt(index)); }
  template <class T>
  T* GetToggle(int32_t index) const { return dynamic_cast<T*>(ToggleAt(index)); }
  template <class T>
  T* GetInput(int32_t index) const { return dynamic_cast<T*>(InputAt(index)); }

  BuildComponent mBuildButton, mBuildToggle, mBuildInput;

 protected:
  void Awake() override;
  void OnDestroy() override;
  // The builders target this box; dropping them ends the self-pin.
  void ReleaseHeld() override;

 private:
  static void OnScreenResize();
  static const Callback<void()>& NextMsgStep();
  static const Callback<void()>& ResizeStep();
};

}  // namespace orlith
