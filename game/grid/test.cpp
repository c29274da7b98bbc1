/*
 * Keeps one vector of integers in step with a recycled grid or table. The view pulls from it: the
 * OnWrapView calls sort the view by kind, then hand over the entry count or fill an item through
 * Label. Key presses push the other way: Update edits the vector, then tells the view which
 * position changed. The vector is changed first, so a view that calls back during the notice reads
 * the new order.
 */
#include "game/grid/test.h"

#include <string>

#include "core/engine_extend.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/math/random.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/widget.h"

namespace orlith {

ENGINE_DEFINE_TYPE(Test, "Test", "Game")

ENGINE_REFLECT(Test) {
  r.Field("wrapGrid", &Test::wrapGrid);
  r.Field("wrapTable", &Test::wrapTable);
  r.Field("count", &Test::count);
  r.Field("lst", &Test::lst);
  r.Field("sobj", &Test::sobj);
  r.Field("arg", &Test::arg);
  r.Property("isAlive", &Test::isAlive);
  r.Method("TTT", &Test::TTT);
  r.Method("OnClick", &Test::OnClick, engine::Visibility::Private);
}

namespace {

std::string Seconds() { return std::to_string(engine::Time::realtimeSinceStartup()); }

}  // namespace

bool Test::Label(engine::GameObject* item, int32_t index) const {
  if (!item || item->destroyed() || index < 0 || static_cast<size_t>(index) >= lst.size()) return false;
  // An item without a label below it still counts as filled; only a missing or destroyed item or a
  // bad index gives false.
  if (auto* label = EngineExtend::GetComponentInAllChild<toolkit::Label>(item, false).Get()) {
    label->set_text(std::to_string(lst[static_cast<size_t>(index)]));
  }
  return true;
}

bool Test::OnWrapGridInitItem(NUIWrapGrid* grid, engine::GameObject* item, int32_t index) {
  (void)grid;
  return Label(item, index);
}

void Test::OnWrapGridAlignItem(NUIWrapGrid* grid, int32_t index) {
  (void)grid;
  engine::Log::Info("当前对齐=" + std::to_string(index));
}

bool Test::OnWrapGridRequestCount(NUIWrapGrid* grid) {
  const auto length = static_cast<int32_t>(lst.size());
  // True means the view's count was changed, so asking again with the same list size writes
  // nothing and returns false.
  if (!grid || grid->realCount() == length) return false;
  grid->set_realCount(length);
  return true;
}

bool Test::OnWrapTableInitItem(NUIWrapTable* table, engine::GameObject* item, int32_t index) {
  (void)table;
  if (!Label(item, index)) return false;
  // Label has already refused a null or destroyed item, so item is used here without another test.
  if (auto* w = item->GetComponent<toolkit::Widget>().Get()) w->set_height(engine::Random::Range(100, 200));
  return true;
}

bool Test::OnWrapTableRequestCount(NUIWrapTable* table) {
  const auto length = static_cast<int32_t>(lst.size());
  if (!table || table->realCount() == length) return false;
  table->set_realCount(length);
  return true;
}

void Test::OnClick() { engine::Log::Info("xxxxxxxxxxxxxxxx"); }

bool Test::OnWrapViewInitItem(IWrapView* view, engine::GameObject* item, int32_t index) {
  // A null view fails both casts and ends in false, the same as a view of some other kind.
  if (auto* grid = dynamic_cast<NUIWrapGrid*>(view)) return OnWrapGridInitItem(grid, item, index);
  if (auto* table = dynamic_cast<NUIWrapTable*>(view)) return OnWrapTableInitItem(table, item, index);
  return false;
}

void Test::OnWrapViewAlignItem(IWrapView* view, int32_t index) {
  if (auto* grid = dynamic_cast<NUIWrapGrid*>(view)) {
    OnWrapGridAlignItem(grid, index);
  } else if (auto* table = dynamic_cast<NUIWrapTable*>(view)) {
    OnWrapTableAlignItem(table, index);
  }
}

bool Test::OnWrapViewRequestCount(IWrapView* view) {
  if (auto* grid = dynamic_cast<NUIWrapGrid*>(view)) return OnWrapGridRequestCount(grid);
  if (auto* table = dynamic_cast<NUIWrapTable*>(view)) return OnWrapTableRequestCount(table);
  return false;
}

void Test::Update() {
  using engine::Input;
  using engine::KeyCode;
  // The chain runs at most one action per frame: X goes before Z, and Z before C.
  if (Input::GetKeyDown(KeyCode::X)) {
    if (NUIWrapGrid* grid = wrapGrid.Get()) grid->AlignItem(-1, false);
  } else if (Input::GetKeyDown(KeyCode::Z)) {
    RemoveOne();
  } else if (Input::GetKeyDown(KeyCode::C)) {
    InsertOne();
  }
}

void Test::RemoveOne() {
  if (lst.empty()) return;
  const auto length = static_cast<int32_t>(lst.size());
  // A single entry leaves nothing to draw, so position 0 is taken directly.
  const int32_t i = length == 1 ? 0 : engine::Random::Range(0, length - 1);
  // Logged before the erase, after which position i holds the next entry or none.
  engine::Log::Info("remove=" + std::to_string(lst[static_cast<size_t>(i)]));
  lst.erase(lst.begin() + i);
  count = static_cast<int32_t>(lst.size());
  // The grid has precedence: the table is told only when the grid reference yields null.
  if (NUIWrapGrid* grid = wrapGrid.Get()) {
    grid->Remove(i, 1);
  } else if (NUIWrapTable* table = wrapTable.Get()) {
    table->Remove(i, 1);
  }
}

void Test::InsertOne() {
  if (lst.empty()) return;
  // One entry has no position 1 to name: the line is logged bare and count appended.
  engine::Log::Info("insert=" + (lst.size() > 1 ? std::to_string(lst[1]) : std::string()));
  // The old count goes in as the value and is refreshed afterwards: with 20 entries and count 20,
  // the value 20 lands at position 1 and count becomes 21. The return on an empty list keeps
  // begin() + 1 within the vector.
  lst.insert(lst.begin() + 1, count);
  count = static_cast<int32_t>(lst.size());
  if (NUIWrapGrid* grid = wrapGrid.Get()) {
    grid->Insert(1, 1);
  } else if (NUIWrapTable* table = wrapTable.Get()) {
    table->Insert(1, 1);
  }
}

void Test::OnDestroy() {
  engine::Log::Info("OnDestroy " + Seconds());
  const bool none = destroyed();
  engine::Log::Info(none ? "true" : "false");
  if (!none) {
    engine::Log::Info("exist " + std::to_string(hideFlags()) + " " + gameObject()->tag());
    engine::Destroy(this);
  }
}

void Test::OnApplicationQuit() { engine::Log::Info("OnApplicationQuit " + Seconds()); }

void Test::ReleaseHeld() {
  wrapGrid = {};
  wrapTable = {};
  sobj = {};
  ScriptBehaviour::ReleaseHeld();
}

}  // namespace orlith
