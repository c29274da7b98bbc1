// components/windows/lua_win.h
#pragma once
// LuaWin: a script container that is a window. Its IWin operations call functions
// of its table; it carries the window settings the script side reads (copied into
// the table when one is bound), exposes its widget panel's depth and alpha, and,
// while floating, calls the table's "Exit" on a press outside it. The press handler
// is subscribed at most once and leaves at dispose, destruction, a write of false to
// "isFloat", or the first press after the window was destroyed.
//
// LuaPage: a script container that is a page of a window; its operations call the
// functions of the same names.
//
// Main thread only (the toolkit's press notification included).

#include <cstdint>
#include <string_view>

#include "components/containers/lua_container.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/math/rect.h"
#include "platform/toolkit/panel.h"
#include "ui/anim/animation_adapter.h"
#include "ui/win/iwin.h"

namespace orlith {

class LuaWin : public LuaContainer, public IWin {
  ENGINE_SCRIPT(LuaWin, LuaContainer)

 public:
  enum class SizeStyle : int32_t { Calc = 0, Empty = 1, FullScreen = 2, Custom = 3 };

  static constexpr std::string_view Func_Enter = "Enter";
  static constexpr std::string_view Func_Refresh = "Refresh";
  static constexpr std::string_view Func_Return = "Return";
  static constexpr std::string_view Func_Help = "Help";
  static constexpr std::string_view Func_Exit = "Exit";

  bool mAutoHide = true;
  bool mIsFloat = false;
  bool mFloatLower = false;
  bool mIsFixed = false;
  bool mIsBackLayer = false;
  bool mNoCover = false;
  int32_t mMutex = 0;
  int32_t mSort = 0;
  float mLifeTime = 10;
  SizeStyle mSizeStyle = SizeStyle::Calc;
  engine::Rect mRect;
  engine::Ref<AnimationAdapter> mAnima;
  engine::Ref<engine::Transform> mTrans;
  engine::Ref<toolkit::Panel> mPanel;

  ~LuaWin() override;

  // ---- IWin: "Enter" with the argument, "Exit", "Return" (else "Exit"), "Refresh", "Help"
  void Open(engine::Value arg) override;
  void Close() override;
  void Return() override;
  void Refresh() override;
  void Help() override;

  engine::Transform* cachedTransform();
  // The panel on this object, looked up while unset; may be none.
  toolkit::Panel* CheckPanel();
  int32_t depth();
  void set_depth(int32_t depth);
  float alpha();
  void set_alpha(float alpha);
  // The adapter on this object, looked up while unset.
  AnimationAdapter* anima();
  void set_anima(AnimationAdapter* adapter) { mAnima = engine::Ref<AnimationAdapter>(adapter); }
  // Writing also subscribes (true) or unsubscribes (false) the press handler.
  void set_isFloat(bool on);

  void OnBindLua() override;
  void OnDispose() override;
  void OnGlobalPress(engine::GameObject* pressed, bool isPressed);
  bool PressSubscribed() const { return pressId_ != 0; }

  static void Register(lua_State* L);
  // The scripts' Rect value of r; nil while the scripts have no rectangle form.
  static void PushRect(lua_State* L, const engine::Rect& r);

 protected:
  void OnDestroy() override;

 private:
  void Subscribe();
  void Unsubscribe();
  int pressId_ = 0;
};

class LuaPage : public LuaContainer {
  ENGINE_SCRIPT(LuaPage, LuaContainer)

 public:
  static constexpr std::string_view Func_Init = "Init";
  static constexpr std::string_view Func_Show = "Show";
  static constexpr std::string_view Func_Hide = "Hide";
  static constexpr std::string_view Func_Refresh = "Refresh";
  static constexpr std::string_view Func_Help = "Help";

  engine::Ref<AnimationAdapter> mAnima;
  int32_t mMutex = 0;
  float mLifeTime = 0;

  void Init(engine::Value data);
  void Show() { CallFunction(Func_Show); }
  void Hide() { CallFunction(Func_Hide); }
  void Refresh() { CallFunction(Func_Refresh); }
  void Help() { CallFunction(Func_Help); }

  AnimationAdapter* anima();
  void set_anima(AnimationAdapter* adapter) { mAnima = engine::Ref<AnimationAdapter>(adapter); }

  // Bypasses LuaContainer/LuaWin: "mAnim", "mMutex" and "mLifeTime", then the lists.
  void OnBindLua() override;

  static void Register(lua_State* L);
};

ENGINE_DECLARE_ENUM(LuaWin::SizeStyle);

}  // namespace orlith
