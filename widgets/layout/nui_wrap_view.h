// widgets/layout/nui_wrap_view.h
#pragma once
// NUIWrapView: the widget-toolkit face of WrapCore, on the object of an
// NUIScrollRect. The content is the toolkit rect the scroll rect moves: its anchors
// are cleared and a widget's pivot goes to the layout's start corner (2 x reverse-x
// + 6 x reverse-y in the toolkit's order); the bounds pass gives a widget its
// length truncated to whole units and any other rect its region by SetRect, the
// start being computed, not read back. Items move and fade through
// NUIWrapItemTween. Assigning needReset false drops whatever change is pending.
// Abstract: the grids and lists give the geometry. Main thread only.

#include "platform/engine/behaviour.h"
#include "ui/wrap/wrap_core.h"

namespace orlith {

class NUIWrapView : public engine::ScriptBehaviour, public WrapCore {
  ENGINE_SCRIPT(NUIWrapView, engine::ScriptBehaviour)

 public:
  void set_needReset(bool reset) override;

  // Script-facing forms of the pointer members.
  engine::Ref<engine::GameObject> ItemPrefabRef() const { return mItemPrefab; }
  void SetItemPrefabRef(engine::Ref<engine::GameObject> prefab) { set_itemPrefab(prefab.Get()); }
  engine::Ref<engine::GameObject> GetItemRef(int32_t index) const { return engine::Ref<engine::GameObject>(GetItem(index)); }

 protected:
  NUIWrapView() = default;
  void Awake() override { TakeHolderObject(); }
  void LateUpdate() override { LateStep(); }
  void OnDestroy() override { Unsubscribe(); }
  void ReleaseHeld() override;

  engine::Behaviour& self() override { return *this; }
  engine::Component* FindScrollRect() override;
  void ArrangeContent(bool reverseX, bool reverseY) override;
  engine::Vector2 SizeContent(float length) override;
  void ItemActive(engine::GameObject* item, bool visible, bool smoothly) override;
  void ItemPosition(engine::GameObject* item, engine::Vector2 position, bool smoothly) override;
};

}  // namespace orlith
