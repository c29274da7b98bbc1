/*
 * Moves a marker among hero slots and lets the player drag it to another one. A slot is eligible
 * while its object carries the selected tag; mIndex holds the current slot, or -1 for none. Drag
 * events drive the cycle: the start of a drag puts the marker on a temporary panel, and release
 * picks a slot, springs the marker there and then removes that panel. Reading or setting CurSelect
 * moves or hides the marker outside a drag.
 */
#include "game/ui/advisor_tag_drag.h"

#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/toolkit/scroll/springs.h"
#include "platform/toolkit/sprites.h"
#include "widgets/layout/toolkit_extend.h"

namespace orlith {

ENGINE_DEFINE_TYPE(AdvisorTagDrag, "AdvisorTagDrag", "Game")

ENGINE_REFLECT(AdvisorTagDrag) {
  using A = AdvisorTagDrag;
  r.Field("panel", &A::panel);
  r.Field("offect", &A::offect);
  r.Field("itemSize", &A::itemSize);
  r.Field("heros", &A::heros);
  r.Field("drag", &A::drag);
  r.Field("widget", &A::widget);
  r.Field("HasAdvisor", &A::HasAdvisor);
  r.Property("CurSelect", &A::CurSelect, &A::set_CurSelect);
  r.Method("CheckBelong", &A::CheckBelong);
}

void AdvisorTagDrag::Awake() {
  engine::GameObject* go = gameObject();
  drag = go->GetComponent<toolkit::DragObject>();
  if (!drag.Live()) drag = go->AddComponent<toolkit::DragObject>();
  widget = go->GetComponent<toolkit::Widget>();
  if (!widget.Live()) widget = go->AddComponent<toolkit::Sprite>();
  drag->target = engine::Ref<engine::Transform>(widget->transform());
  engine::Ref<AdvisorTagDrag> self(this);
  // The drag object is remembered apart from the public drag field, so OnDestroy unsubscribes from
  // the same object even if that field has been reassigned.
  subscribed_ = drag;
  statusId_ = drag->onDragStatus().Add([self](toolkit::DragObject* source, int32_t status) {
    if (self.Live()) self->OnDragStatus(source, status);
  });
}

void AdvisorTagDrag::OnDestroy() {
  if (subscribed_.Live()) subscribed_->onDragStatus().Remove(statusId_);
  subscribed_ = {};
}

const std::vector<engine::Vector3>& AdvisorTagDrag::positions() {
  // Slot positions are taken once, on first use, so heros must be filled before then and later
  // moves of a slot are not seen. A dead slot adds a zero vector to keep the indexes equal to
  // those in heros.
  if (!mPositions) {
    mPositions.emplace();
    for (const engine::Ref<engine::Transform>& slot : heros) {
      mPositions->push_back(slot.Live() ? slot->localPosition() : engine::Vector3{0, 0, 0});
    }
  }
  return *mPositions;
}

bool AdvisorTagDrag::Selected(int32_t slot) const {
  if (slot < 0 || slot >= static_cast<int32_t>(heros.size())) return false;
  const engine::Ref<engine::Transform>& t = heros[static_cast<size_t>(slot)];
  return t.Live() && t->gameObject()->CompareTag(kSelectedTag);
}

// The index is not checked here; callers pass one that was tested against heros or, in Hide, after
// an empty test.
engine::Vector3 AdvisorTagDrag::MarkerPos(int32_t slot) { return positions()[static_cast<size_t>(slot)] + offect; }

void AdvisorTagDrag::DisableSpring() {
  if (toolkit::SpringPosition* sp = gameObject()->GetComponent<toolkit::SpringPosition>().Get()) sp->set_enabled(false);
}

void AdvisorTagDrag::Hide() {
  // The spring is switched off first so that it does not go on pulling the marker away from the
  // position set below.
  DisableSpring();
  gameObject()->SetActive(false);
  if (!positions().empty()) transform()->set_localPosition(MarkerPos(0));
}

void AdvisorTagDrag::ShowAt(int32_t slot) {
  // A visible marker glides to the slot; a hidden one is placed before it is activated, so it
  // appears already in position.
  if (gameObject()->activeSelf()) {
    toolkit::SpringPosition::Begin(gameObject(), MarkerPos(slot), kSpringStrength);
  } else {
    transform()->set_localPosition(MarkerPos(slot));
    gameObject()->SetActive(true);
  }
}

int32_t AdvisorTagDrag::CurSelect() {
  // Reading the property has effects: it may pick another slot, move the marker or hide it.
  CheckBelong();
  return mIndex;
}

void AdvisorTagDrag::set_CurSelect(int32_t value) {
  // A refused value hides the marker but leaves mIndex unchanged.
  if (value < 0 || value >= static_cast<int32_t>(heros.size()) || !HasAdvisor) {
    Hide();
    return;
  }
  mIndex = value;
  ShowAt(value);
}

void AdvisorTagDrag::CheckBelong() {
  if (!HasAdvisor) {
    mIndex = -1;
  } else if (!Selected(mIndex)) {
    // The current slot has lost its tag or is out of range, so the lowest tagged slot takes over;
    // with none, -1 remains and the marker is hidden below.
    mIndex = -1;
    for (int32_t i = 0; i < static_cast<int32_t>(heros.size()); ++i) {
      if (Selected(i)) {
        mIndex = i;
        ShowAt(i);
        break;
      }
    }
  }
  if (mIndex == -1) Hide();
}

void AdvisorTagDrag::OnDragStatus(toolkit::DragObject*, int32_t status) {
  if (status == toolkit::kDragBegan) {
    if (!widget.Live()) return;
    engine::GameObject* go = widget->gameObject();
    engine::Ref<toolkit::Panel> own = go->GetComponent<toolkit::Panel>();
    if (!own.Live()) own = go->AddComponent<toolkit::Panel>();
    // The temporary panel sits kDragDepth above the configured panel, or above 0 when there is
    // none; the addition saturates instead of wrapping.
    own->set_depth(toolkit::SaturatingAdd(panel.Live() ? panel->depth() : 0, kDragDepth));
    widget->ParentHasChanged();
  } else if (status == toolkit::kReleasedAfterDrag) {
    Drop();
  }
}

void AdvisorTagDrag::Drop() {
  const engine::Vector3 p = drag.Live() && drag->target.Live() ? drag->target->localPosition() : transform()->localPosition();
  const float hx = itemSize.x * 0.5f, hy = itemSize.y * 0.5f;
  for (int32_t i = 0; i < static_cast<int32_t>(heros.size()); ++i) {
    if (!Selected(i) || !heros[static_cast<size_t>(i)]->gameObject()->activeSelf()) continue;
    const engine::Vector3 at = positions()[static_cast<size_t>(i)];
    // The edges are excluded: a slot at x 50 with an item width of 100 accepts 0 < x < 100. The
    // first match wins, and with no match mIndex is kept, so the marker springs back to its
    // previous slot.
    if (at.x - hx < p.x && p.x < at.x + hx && at.y - hy < p.y && p.y < at.y + hy) {
      mIndex = i;
      break;
    }
  }
  if (mIndex < 0 || mIndex >= static_cast<int32_t>(heros.size())) {
    // No spring will run on this path, so its closing step is called directly to remove the
    // temporary panel.
    OnSpringPosEnd();
    Hide();
    return;
  }
  toolkit::SpringPosition* sp = toolkit::SpringPosition::Begin(gameObject(), MarkerPos(mIndex), kSpringStrength);
  engine::Ref<AdvisorTagDrag> self(this);
  // The panel is kept until the spring arrives, and the reference guards against the marker being
  // destroyed on the way.
  sp->onFinished = [self] {
    if (self.Live()) self->OnSpringPosEnd();
  };
}

void AdvisorTagDrag::OnSpringPosEnd() {
  // Removed at once, so the temporary panel is already gone when the widget is handed back to the
  // configured one.
  if (toolkit::Panel* own = gameObject()->GetComponent<toolkit::Panel>().Get()) own->DestroyImmediate();
  if (widget.Live()) ToolkitExtend::ChangePanel(widget.Get(), panel.Get());
}

}  // namespace orlith
