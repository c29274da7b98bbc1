// platform/toolkit/controls/child_layout.h
#pragma once
// What the grid and the table share: how they order the children they place, and
// the reposition request (now when the layout is live, else at its next frame).
// Main thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/transform.h"
#include "platform/toolkit/controls/event_list.h"

namespace toolkit {

class ChildLayout : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(ChildLayout, engine::ScriptBehaviour)

 public:
  enum class Sorting : int32_t { None = 0, Alphabetic = 1, Horizontal = 2, Vertical = 3, Custom = 4 };
  // Negative when a goes first, positive when b does, 0 to keep their order.
  using Comparison = std::function<int32_t(engine::Transform* a, engine::Transform* b)>;

  Sorting sorting = Sorting::None;
  Comparison onCustomSort;
  // Leave out children whose own active flag is off.
  bool hideInactive = false;
  // Set to have the next frame reposition.
  bool repositionNow = false;
  // Runs after every reposition.
  EventList onReposition;

  // Repositions now when started and active in the hierarchy, else (and when
  // asked during a reposition) at the next frame it runs.
  void Reposition();
  // The children in layout order.
  std::vector<engine::Transform*> GetChildList() const;

  // The grid's name comparison: ordinal, by bytes.
  static int32_t SortByName(engine::Transform* a, engine::Transform* b);
  // Left to right by local x; top to bottom by local y.
  static int32_t SortHorizontal(engine::Transform* a, engine::Transform* b);
  static int32_t SortVertical(engine::Transform* a, engine::Transform* b);

  // Stable; any comparison (even one that is not a consistent order, or one that
  // throws, which is logged and leaves the rest as it is) gives a permutation.
  static void StableSort(std::vector<engine::Transform*>& list, const Comparison& compare);

 protected:
  ChildLayout() = default;
  void Start() override;
  void Update() override;
  // Places the children of the list (in order) and then runs onReposition.
  virtual void ResetPosition(const std::vector<engine::Transform*>& list) = 0;

 private:
  bool started_ = false;
  bool repositioning_ = false;
};

ENGINE_DECLARE_ENUM(ChildLayout::Sorting);

}  // namespace toolkit
