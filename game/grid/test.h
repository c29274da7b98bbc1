// game/grid/test.h
#pragma once
// Test: a hand test of the recycled grid and table views that ships with the game.
// It holds a list of numbers as the views' data, labels their items with the
// numbers, and on the keys X (align), Z (remove a random entry) and C (insert
// `count` at position 1) edits the list and the view together, logging each step.
// The views call it as their holder; it answers as OnWrapGrid* or OnWrapTable* by
// the view's kind. Nothing in the game creates it. Main thread only.

#include <cstdint>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "ui/wrap/iwrap_view_holder.h"
#include "widgets/layout/nui_wrap_grid.h"
#include "widgets/layout/nui_wrap_table.h"

namespace orlith {

class Test : public engine::ScriptBehaviour, public IWrapViewHolder {
  ENGINE_SCRIPT(Test, engine::ScriptBehaviour)

 public:
  Test() { lst.reserve(20); }

  engine::Ref<NUIWrapGrid> wrapGrid;
  engine::Ref<NUIWrapTable> wrapTable;
  int32_t count = 20;
  std::vector<int32_t> lst;
  engine::Ref<engine::Object> sobj;
  int32_t arg = 0;

  bool isAlive() const { return !destroyed(); }

  bool OnWrapGridInitItem(NUIWrapGrid* grid, engine::GameObject* item, int32_t index);
  void OnWrapGridAlignItem(NUIWrapGrid* grid, int32_t index);
  bool OnWrapGridRequestCount(NUIWrapGrid* grid);
  bool OnWrapTableInitItem(NUIWrapTable* table, engine::GameObject* item, int32_t index);
  void OnWrapTableAlignItem(NUIWrapTable* table, int32_t index) {
    (void)table;
    (void)index;
  }
  bool OnWrapTableRequestCount(NUIWrapTable* table);
  void TTT() {}
  void OnClick();

  // ---- IWrapViewHolder: forwarded by the view's kind
  bool OnWrapViewInitItem(IWrapView* view, engine::GameObject* item, int32_t index) override;
  void OnWrapViewAlignItem(IWrapView* view, int32_t index) override;
  bool OnWrapViewRequestCount(IWrapView* view) override;

 protected:
  void Update() override;
  void OnDestroy() override;
  void OnApplicationQuit() override;
  void ReleaseHeld() override;

 private:
  // The list entry at index shown by the item's first label below it; false when
  // there is no live item or no such entry.
  bool Label(engine::GameObject* item, int32_t index) const;
  void RemoveOne();
  void InsertOne();
};

}  // namespace orlith
