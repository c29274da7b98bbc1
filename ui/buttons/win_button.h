// ui/buttons/win_button.h
#pragma once
// WinButton: a click sends one window command (close, return, refresh, help) to
// the window it is bound to, through IWin. Refresh clicks may be rate-limited by a
// cooldown on real time; the cooldown starts even when the window is gone, and the
// command goes only to a live window. Main thread only.

#include <cstdint>

#include "platform/canvas/event_handlers.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/enum_info.h"
#include "platform/script/lua.h"
#include "ui/win/iwin.h"

namespace orlith {

class WinButton : public engine::ScriptBehaviour, public canvas::IPointerClickHandler {
  ENGINE_SCRIPT(WinButton, engine::ScriptBehaviour)

 public:
  enum class Action : int32_t { None = 0, Close = 1, Return = 2, Refresh = 3, Help = 4 };

  engine::Ref<engine::Component> mWin;
  Action mAction = Action::None;
  float mRefreshCd = 0;        // seconds; 0: none
  float mNextRefreshTime = 0;  // real time before which refresh clicks are ignored

  // The bound window while it lives and implements IWin.
  IWin* win() const;
  // Kept only when the window is a component; anything else stores none.
  void set_win(IWin* win);
  Action action() const { return mAction; }
  void set_action(Action action) { mAction = action; }
  float refreshCD() const { return mRefreshCd; }
  void set_refreshCD(float seconds) { mRefreshCd = seconds; }

  void OnPointerClick(canvas::PointerEventData& e) override;
  void OnClick();
  virtual void OnRefreshCD() {}

  // The script class "WinButton": "win", "action", "refreshCD" (read and write),
  // "__eq", "__tostring". Registered in the open module.
  static void Register(lua_State* L);
};

ENGINE_DECLARE_ENUM(WinButton::Action);

}  // namespace orlith
