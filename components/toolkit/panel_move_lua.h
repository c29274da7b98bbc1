// components/toolkit/panel_move_lua.h
#pragma once
// Script components of the widget toolkit:
//   UIPanelMoveLuaEvent: a function bridge (one name) whose method 0 runs on each
//   clip move of a toolkit panel (the one on its object unless set), while enabled;
//   the panel is not passed. It unsubscribes from the panel it subscribed to, even
//   when `mPanel` changed meanwhile.
//   LuaNUILabelLocalize: the script-formatted localised label ("STRF") written into
//   the toolkit label on its object.
// Scripts reach both through their bases' classes. Main thread only.

#include <cstdint>
#include <optional>
#include <string>

#include "components/bridges/lua_func_bridge.h"
#include "components/windows/lua_ui_localize.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/panel.h"
#include "widgets/layout/listen_slot.h"

namespace orlith {

class UIPanelMoveLuaEvent : public LuaFuncBridge {
  ENGINE_SCRIPT(UIPanelMoveLuaEvent, LuaFuncBridge)

 public:
  UIPanelMoveLuaEvent() = default;

  engine::Ref<toolkit::Panel> mPanel;

  uint8_t MaxFuncCount() const override { return 1; }
  void OnMove(toolkit::Panel* panel);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;
  void ReleaseHeld() override;

 private:
  ClipMoveSlot clipMove_;
};

class LuaNUILabelLocalize : public LuaBaseUILocalize {
  ENGINE_SCRIPT(LuaNUILabelLocalize, LuaBaseUILocalize)

 public:
  LuaNUILabelLocalize() = default;

  engine::Ref<toolkit::Label> mLabel;

  std::optional<std::string> localText() const override;
  void set_localText(std::string text) override;

 protected:
  void Awake() override;
  void ReleaseHeld() override;
};

}  // namespace orlith
