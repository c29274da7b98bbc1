// widgets/layout/mouse_event_forward.h
#pragma once
// MouseEventForward: turns the toolkit's pointer events on its object into the
// callbacks held in its fields, so code elsewhere can react to clicks, presses,
// drags and the like without a component of its own. Most events have a plain and
// a tagged callback (the tagged one gets this forwarder, so one handler can serve
// many objects and tell them apart by Param()). Exactly one runs per event:
//   click, double click           tagged first, else plain; also while disabled
//   press, select, tooltip        plain first, else tagged; only while enabled
//   drag, scroll                  the one callback; only while enabled
// A callback whose target object was destroyed counts as unset and is never
// called. Setters replace (no chaining). Main thread, inside the event dispatch.

#include "core/callback.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/reflection.h"
#include "platform/engine/value.h"

namespace orlith {

class MouseEventForward final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(MouseEventForward, engine::ScriptBehaviour)

 public:
  using Plain = Callback<void()>;
  using Tagged = Callback<void(MouseEventForward*)>;
  using Flag = Callback<void(bool)>;
  using TaggedFlag = Callback<void(MouseEventForward*, bool)>;

  MouseEventForward() = default;

  engine::Value param;
  Plain onClick;
  Tagged onClickTag;
  Plain onDoubleClick;
  Tagged onDoubleClickTag;
  Callback<void(engine::Vector2)> onDrag;
  Flag onPress;
  TaggedFlag onPressTag;
  Flag onSelect;
  TaggedFlag onSelectTag;
  Callback<void(float)> onScroll;
  Flag onTooltip;
  TaggedFlag onTooltipTag;

  void SetClick(Plain cb) { onClick = std::move(cb); }
  void SetClick(Tagged cb, engine::Value p) { Keep(onClickTag, std::move(cb), std::move(p)); }
  void SetDoubleClick(Plain cb) { onDoubleClick = std::move(cb); }
  void SetDoubleClick(Tagged cb, engine::Value p) { Keep(onDoubleClickTag, std::move(cb), std::move(p)); }
  void SetPress(Flag cb) { onPress = std::move(cb); }
  void SetPress(TaggedFlag cb, engine::Value p) { Keep(onPressTag, std::move(cb), std::move(p)); }
  void SetSelect(Flag cb) { onSelect = std::move(cb); }
  void SetSelect(TaggedFlag cb, engine::Value p) { Keep(onSelectTag, std::move(cb), std::move(p)); }
  void SetTooltip(Flag cb) { onTooltip = std::move(cb); }
  void SetTooltip(TaggedFlag cb, engine::Value p) { Keep(onTooltipTag, std::move(cb), std::move(p)); }
  void SetDrag(Callback<void(engine::Vector2)> cb) { onDrag = std::move(cb); }
  void SetScroll(Callback<void(float)> cb) { onScroll = std::move(cb); }
  void SetParam(engine::Value p) { param = std::move(p); }
  const engine::Value& Param() const { return param; }
  // Empties param, onClick and onClickTag; the other callbacks stay.
  void ClearEvent();

  // The toolkit's pointer messages.
  void OnClick();
  void OnDoubleClick();
  void OnPress(bool pressed);
  void OnSelect(bool selected);
  void OnDrag(engine::Vector2 delta);
  void OnScroll(float delta);
  void OnTooltip(bool show);

 protected:
  void ReleaseHeld() override;

 private:
  template <class T>
  void Keep(T& slot, T cb, engine::Value p) {
    param = std::move(p);
    slot = std::move(cb);
  }
  // Tagged first (clicks), or plain first (flags; only while enabled).
  void Click(const Tagged& tagged, const Plain& plain);
  void FlagEvent(const Flag& plain, const TaggedFlag& tagged, bool value);
};

}  // namespace orlith
