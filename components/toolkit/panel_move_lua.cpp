/*
 * Connects a toolkit panel and a toolkit label to the script component bases. The panel component
 * finds its panel at Awake, listens to it from enable to disable, and turns each clip move into a
 * call of the bridge's function 0. The label component only supplies the place where its base
 * reads and writes the localised text.
 */
#include "components/toolkit/panel_move_lua.h"

#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "ui/localize/text_binding.h"

namespace orlith {

ENGINE_DEFINE_TYPE(UIPanelMoveLuaEvent, "Orlith.UIPanelMoveLuaEvent", "Orlith.Components")
ENGINE_DEFINE_TYPE(LuaNUILabelLocalize, "Orlith.LuaNUILabelLocalize", "Orlith.Components")

ENGINE_REFLECT(UIPanelMoveLuaEvent) { r.Field("mPanel", &UIPanelMoveLuaEvent::mPanel, engine::Visibility::Protected); }
ENGINE_REFLECT(LuaNUILabelLocalize) {}

// ---------------------------------------------------------------------------
// UIPanelMoveLuaEvent

void UIPanelMoveLuaEvent::Awake() {
  // A live panel assigned beforehand is kept.
  if (!mPanel.Live()) mPanel = GetComponent<toolkit::Panel>();
}

void UIPanelMoveLuaEvent::OnEnable() {
  toolkit::Panel* panel = mPanel.Get();
  // Without a panel nothing is subscribed, and the next enable tries again.
  if (!panel) return;
  engine::Ref<UIPanelMoveLuaEvent> self(this);
  clipMove_.Listen(panel, [self](toolkit::Panel* p) {
    // Skips a move that arrives after this component is destroyed.
    if (self.Live()) self->OnMove(p);
  });
}

// The panel subscribed to, whatever mPanel holds now; also one destroyed first.
void UIPanelMoveLuaEvent::OnDisable() { clipMove_.Stop(); }

void UIPanelMoveLuaEvent::OnMove(toolkit::Panel*) { CallFunction(0); }

void UIPanelMoveLuaEvent::ReleaseHeld() {
  mPanel = {};
  clipMove_.Stop();
  LuaFuncBridge::ReleaseHeld();
}

// ---------------------------------------------------------------------------
// LuaNUILabelLocalize

void LuaNUILabelLocalize::Awake() {
  // Found before the base's Awake, so the text accessors already have their label there.
  mLabel = GetComponent<toolkit::Label>();
  LuaBaseUILocalize::Awake();
}

std::optional<std::string> LuaNUILabelLocalize::localText() const { return BoundText(mLabel); }
void LuaNUILabelLocalize::set_localText(std::string text) { SetBoundText(mLabel, std::move(text)); }

void LuaNUILabelLocalize::ReleaseHeld() {
  mLabel = {};
  LuaBaseUILocalize::ReleaseHeld();
}

}  // namespace orlith
