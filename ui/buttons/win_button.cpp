/*
 * Turns a click into one call on the window held in mWin, selected by mAction, with an optional
 * cooldown on Refresh. OnClick first picks a member pointer and then calls it in one place, where
 * a missing window is skipped.
 */
#include "ui/buttons/win_button.h"

#include "platform/engine/reflection.h"
#include "platform/engine/time.h"

namespace orlith {

ENGINE_DEFINE_ENUM(WinButton::Action, "Orlith.WinButton.Action", "Orlith.UI", {"None", WinButton::Action::None},
                   {"Close", WinButton::Action::Close}, {"Return", WinButton::Action::Return},
                   {"Refresh", WinButton::Action::Refresh}, {"Help", WinButton::Action::Help})

ENGINE_DEFINE_TYPE(WinButton, "Orlith.WinButton", "Orlith.UI")

ENGINE_REFLECT(WinButton) {
  r.Field("mWin", &WinButton::mWin, engine::Visibility::Protected);
  r.Field("mAction", &WinButton::mAction, engine::Visibility::Protected);
  r.Field("mRefreshCd", &WinButton::mRefreshCd, engine::Visibility::Protected);
  r.Field("mNextRefreshTime", &WinButton::mNextRefreshTime,
          engine::FieldOptions{.visibility = engine::Visibility::Protected, .serialized = false});
  r.Property("action", &WinButton::action, &WinButton::set_action);
  r.Property("refreshCD", &WinButton::refreshCD, &WinButton::set_refreshCD);
  r.Method("OnClick", &WinButton::OnClick);
}

// Null when mWin is empty or its component does not implement IWin.
IWin* WinButton::win() const { return dynamic_cast<IWin*>(mWin.Get()); }

// The window is stored as a Component, so an IWin that is not one leaves the reference null.
void WinButton::set_win(IWin* win) { mWin = engine::Ref<engine::Component>(dynamic_cast<engine::Component*>(win)); }

void WinButton::OnPointerClick(canvas::PointerEventData&) { OnClick(); }

void WinButton::OnClick() {
  void (IWin::*command)() = nullptr;
  switch (mAction) {
    case Action::Close:
      command = &IWin::Close;
      break;
    case Action::Return:
      command = &IWin::Return;
      break;
    case Action::Help:
      command = &IWin::Help;
      break;
    case Action::Refresh:
      // With a cooldown of 5, a click at 20 s sets the next time to 25: one at 24 is dropped, one
      // at 25 passes. At zero or below there is no limit and OnRefreshCD is not called.
      if (mRefreshCd > 0) {
        const double now = engine::Time::realtimeSinceStartup();
        if (now < mNextRefreshTime) return;
        mNextRefreshTime = static_cast<float>(now + mRefreshCd);
        OnRefreshCD();
      }
      command = &IWin::Refresh;
      break;
    default:
      return;
  }
  if (IWin* w = win()) (w->*command)();
}

}  // namespace orlith
