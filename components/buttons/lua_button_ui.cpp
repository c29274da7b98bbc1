// components/buttons/lua_button_ui.cpp
#include "components/buttons/lua_button_ui.h"

#include "platform/canvas/graphic.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/script/objects.h"
#include "platform/script/value_types.h"

namespace orlith {

ENGINE_DEFINE_ABSTRACT_TYPE(LuaButtonUI, "Orlith.LuaButtonUI", "Orlith.Components")
ENGINE_DEFINE_TYPE(LuaButtonCom, "Orlith.LuaButtonCom", "Orlith.Components")
ENGINE_DEFINE_TYPE(LuaButtonDrag, "Orlith.LuaButtonDrag", "Orlith.Components")

ENGINE_REFLECT(LuaButtonUI) {
  r.Field("mButton", &LuaButtonUI::mButton);
  r.Field("mLbl", &LuaButtonUI::mLbl);
}

// Lets go of this level's two links, then passes on to the base, which has references of its own
// to drop.
void LuaButtonUI::ReleaseHeld() {
  mButton = nullptr;
  mLbl = nullptr;
  LuaButton::ReleaseHeld();
}

// ---------------------------------------------------------------------------
// Presentation

int LuaButtonUI::GetIsEnabled(lua_State* L) {
  lua_pushboolean(L, enabled());
  return 1;
}

// Two switches move together: the component's own flag, which the input handlers below test, and
// the canvas button's interactable state. GetIsEnabled reads back the first alone, so a change
// made directly on the canvas button does not show there.
void LuaButtonUI::SetIsEnabled(bool value) {
  set_enabled(value);
  if (mButton.Live()) mButton->set_interactable(value);
}

int LuaButtonUI::GetButton(lua_State* L) {
  script::PushObject(L, mButton.Get());
  return 1;
}

void LuaButtonUI::SetButton(engine::Component* value) { SetIfKind(mButton, value); }

int LuaButtonUI::GetLabel(lua_State* L) {
  script::PushObject(L, mLbl.Get());
  return 1;
}

void LuaButtonUI::SetLabel(engine::Component* value) { SetIfKind(mLbl, value); }

int LuaButtonUI::GetText(lua_State* L) { return PushLabelText(L, mLbl); }

void LuaButtonUI::SetText(std::string_view text) {
  if (mLbl.Live()) mLbl->set_text(std::string(text));
}

// Picks the first source available: the linked button's target graphic, that button's normal
// colour when it has no live graphic, a graphic on this object when no button is linked, and nil
// last. Each path pushes exactly one value, which the returned 1 relies on.
int LuaButtonUI::GetColor(lua_State* L) {
  if (mButton.Live()) {
    engine::Ref<canvas::Graphic> target = mButton->targetGraphic();
    script::Push(L, target.Live() ? target->color() : mButton->colors().normalColor);
    return 1;
  }
  canvas::Graphic* graphic = gameObject() ? gameObject()->GetComponent<canvas::Graphic>().Get() : nullptr;
  if (graphic) {
    script::Push(L, graphic->color());
  } else {
    lua_pushnil(L);
  }
  return 1;
}

// With a linked button both the graphic and the normal colour are written, since GetColor reads
// either one depending on whether the graphic is live. Without any target the call does nothing.
void LuaButtonUI::SetColor(engine::Color color) {
  if (mButton.Live()) {
    if (engine::Ref<canvas::Graphic> target = mButton->targetGraphic(); target.Live()) target->set_color(color);
    // This is a local copy of the colour block; the change reaches the button only through
    // set_colors.
    canvas::ColorBlock colors = mButton->colors();
    colors.normalColor = color;
    mButton->set_colors(colors);
    return;
  }
  if (canvas::Graphic* graphic = gameObject() ? gameObject()->GetComponent<canvas::Graphic>().Get() : nullptr) {
    graphic->set_color(color);
  }
}

int LuaButtonUI::GetTextColor(lua_State* L) {
  if (mLbl.Live()) {
    script::Push(L, mLbl->color());
  } else {
    lua_pushnil(L);
  }
  return 1;
}

void LuaButtonUI::SetTextColor(engine::Color color) {
  if (mLbl.Live()) mLbl->set_color(color);
}

// ---------------------------------------------------------------------------
// Clicks, presses, selection

int32_t LuaButtonCom::GetEventIndex(EventKind kind) const {
  // The first four kinds have the same numbers as the IDX_ constants, so Press (2) is slot 2.
  // Renumbering either side would send events to the wrong function.
  if (kind >= EventKind::Click && kind <= EventKind::Select) return static_cast<int32_t>(kind);
  ThrowUnsupported(kind);
}

void LuaButtonCom::OnPointerClick(canvas::PointerEventData& e) {
  if (!enabled()) return;
  // The Click script may destroy this button. The reference keeps the object valid until the
  // destroyed() test below, which then drops the second event.
  engine::Ref<LuaButtonCom> keep(this);
  CallFunc(IDX_CLICK);
  // A double click arrives as Click, Click, DoubleClick. The test is for exactly 2, so a third
  // quick click gives another Click alone.
  if (e.clickCount == 2 && !destroyed()) CallFunc(IDX_DOUBLE_CLICK);
}

// Press and release share one slot, and the script tells them apart by the value: true here, false
// from OnPointerUp. Selection works the same way.
void LuaButtonCom::OnPointerDown(canvas::PointerEventData&) {
  if (enabled()) CallFunc(IDX_PRESS, true);
}

void LuaButtonCom::OnPointerUp(canvas::PointerEventData&) {
  if (enabled()) CallFunc(IDX_PRESS, false);
}

void LuaButtonCom::OnSelect(canvas::BaseEventData&) {
  if (enabled()) CallFunc(IDX_SELECT, true);
}

void LuaButtonCom::OnDeselect(canvas::BaseEventData&) {
  if (enabled()) CallFunc(IDX_SELECT, false);
}

// ---------------------------------------------------------------------------
// Drags

int32_t LuaButtonDrag::GetEventIndex(EventKind kind) const {
  // The drag kinds start at 4 while slots start at 0: BeginDrag 4 becomes 0, Drag 5 becomes 1 and
  // EndDrag 6 becomes 2.
  if (kind >= EventKind::BeginDrag && kind <= EventKind::EndDrag) return static_cast<int32_t>(kind) - 4;
  ThrowUnsupported(kind);
}

engine::Vector2 LuaButtonDrag::DragMovement(const canvas::PointerEventData& e) const {
  const engine::Camera* camera = e.pressEventCamera();
  if (!camera) return e.delta;
  // As the press camera maps a screen point: a camera away from the origin adds its
  // offset, which callers have come to expect.
  const engine::Vector3 world = camera->ScreenToWorldPoint({e.delta.x, e.delta.y, 0});
  // Scale divides the movement: with no rotation and a scale of 2, a world vector of (10, 4, 0)
  // gives (5, 2). The depth is dropped on return.
  const engine::Vector3 local = transform()->InverseTransformVector(world);
  return {local.x, local.y};
}

void LuaButtonDrag::OnBeginDrag(canvas::PointerEventData& e) {
  if (enabled() && e.button == canvas::InputButton::Left) CallFunc(IDX_BEGIN_DRAG);
}

void LuaButtonDrag::OnDrag(canvas::PointerEventData& e) {
  // Only this one of the three drag events carries a value. The left button test stands in all
  // three handlers, so a drag with another button fires none of them.
  if (enabled() && e.button == canvas::InputButton::Left) CallFunc(IDX_DRAG, DragMovement(e));
}

void LuaButtonDrag::OnEndDrag(canvas::PointerEventData& e) {
  if (enabled() && e.button == canvas::InputButton::Left) CallFunc(IDX_END_DRAG);
}

}  // namespace orlith
