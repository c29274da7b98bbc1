/*
 * Collects and orders a transform's children, leaving their placing to a subclass's ResetPosition.
 * Reposition builds the list with GetChildList, hands it over, then runs the listeners; when it
 * cannot run now it raises repositionNow, which Update polls. Requests made before Start only
 * raise that flag, and Start then makes the first attempt.
 */
#include "platform/toolkit/controls/child_layout.h"

#include <exception>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/engine/type.h"

namespace toolkit {

ENGINE_DEFINE_ABSTRACT_TYPE(ChildLayout, "Toolkit.ChildLayout", "Toolkit")

ENGINE_DEFINE_ENUM(ChildLayout::Sorting, "Toolkit.ChildLayout.Sorting", "Toolkit",
                   {"None", ChildLayout::Sorting::None}, {"Alphabetic", ChildLayout::Sorting::Alphabetic},
                   {"Horizontal", ChildLayout::Sorting::Horizontal}, {"Vertical", ChildLayout::Sorting::Vertical},
                   {"Custom", ChildLayout::Sorting::Custom})

ENGINE_REFLECT(ChildLayout) {
  r.Field("sorting", &ChildLayout::sorting);
  r.Field("hideInactive", &ChildLayout::hideInactive);
  r.Field("repositionNow", &ChildLayout::repositionNow);
  r.Method("Reposition", &ChildLayout::Reposition);
}

int32_t ChildLayout::SortByName(engine::Transform* a, engine::Transform* b) {
  const int c = a->gameObject()->name().compare(b->gameObject()->name());
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Compares instead of subtracting, because a difference such as 0.4 would truncate to 0 in the
// int32_t result and count as a tie.
int32_t ChildLayout::SortHorizontal(engine::Transform* a, engine::Transform* b) {
  const float x = a->localPosition().x, y = b->localPosition().x;
  return x < y ? -1 : (x > y ? 1 : 0);
}

int32_t ChildLayout::SortVertical(engine::Transform* a, engine::Transform* b) {
  const float x = a->localPosition().y, y = b->localPosition().y;
  // The larger y goes first: for a at -200 and b at 0 this returns 1, putting b ahead.
  return x > y ? -1 : (x < y ? 1 : 0);
}

void ChildLayout::StableSort(std::vector<engine::Transform*>& list, const Comparison& compare) {
  if (!compare || list.size() < 2) return;
  // A plain merge sort: it reads each pair's answer once per merge step and never
  // indexes by it, so a script comparison cannot send it out of the list.
  std::vector<engine::Transform*> tmp(list.size());
  // Each pass merges from list into tmp and swaps only when complete, so a throw leaves list as
  // the last finished pass, with no entry lost or doubled.
  try {
    for (size_t width = 1; width < list.size(); width *= 2) {
      for (size_t lo = 0; lo < list.size(); lo += 2 * width) {
        // The clamps handle short tails: with 5 entries, width 4 merges [0, 4) with [4, 5), while
        // at width 1 the last entry is just copied. The right run wins only on a strictly negative
        // answer, so ties keep their order.
        const size_t mid = std::min(lo + width, list.size());
        const size_t hi = std::min(lo + 2 * width, list.size());
        size_t i = lo, j = mid, k = lo;
        while (i < mid && j < hi) tmp[k++] = compare(list[j], list[i]) < 0 ? list[j++] : list[i++];
        while (i < mid) tmp[k++] = list[i++];
        while (j < hi) tmp[k++] = list[j++];
      }
      list.swap(tmp);
    }
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  } catch (...) {
    engine::Log::Exception("unknown exception in a child sort");
  }
}

std::vector<engine::Transform*> ChildLayout::GetChildList() const {
  std::vector<engine::Transform*> list;
  for (engine::Transform* t : transform()->children()) {
    // SortByName dereferences gameObject(), so children without one must be dropped before
    // sorting.
    if (!t || t->destroyed() || !t->gameObject()) continue;
    if (hideInactive && !t->gameObject()->activeSelf()) continue;
    list.push_back(t);
  }
  switch (sorting) {
    case Sorting::Alphabetic: StableSort(list, &SortByName); break;
    case Sorting::Horizontal: StableSort(list, &SortHorizontal); break;
    case Sorting::Vertical: StableSort(list, &SortVertical); break;
    // With no onCustomSort set, StableSort returns at once and the order of children() stays.
    case Sorting::Custom: StableSort(list, onCustomSort); break;
    case Sorting::None: break;
  }
  return list;
}

void ChildLayout::Reposition() {
  if (started_ && !repositioning_ && gameObject()->activeInHierarchy()) {
    // Cleared before the work, so that a request made by a listener survives until the next
    // Update.
    repositionNow = false;
    repositioning_ = true;
    ResetPosition(GetChildList());
    onReposition.Execute();
    repositioning_ = false;
  } else {
    // Asked from inside a layout (a listener or a comparison): next frame, so a
    // listener that repositions cannot recurse without end.
    repositionNow = true;
  }
}

void ChildLayout::Start() {
  started_ = true;
  Reposition();
}

void ChildLayout::Update() {
  if (repositionNow) Reposition();
}

}  // namespace toolkit
