/*
 * Pairs each listened object with the id its registration returned, so the old listener can be
 * removed before the new one is added. Follow may be called repeatedly: while a target stays the
 * same, its first callback is kept and the one passed in is ignored.
 */
#include "widgets/layout/view_listeners.h"

#include <utility>

namespace orlith {

void ViewListeners::Follow(engine::Behaviour* owner, toolkit::Panel* panel, toolkit::ScrollView* view,
                           std::function<void(toolkit::Panel*)> onMove, std::function<void()> onDragFinished) {
  if (panel_.Get() != panel) {
    if (toolkit::Panel* old = panel_.Get()) old->RemoveClipMove(clipMoveId_);
    clipMoveId_ = 0;
    panel_ = engine::Ref<toolkit::Panel>(panel);
    if (panel) {
      engine::Ref<engine::Behaviour> alive(owner);
      clipMoveId_ = panel->AddClipMove([alive, onMove = std::move(onMove)](toolkit::Panel* moved) {
        if (alive.Live()) onMove(moved);
      });
    }
  }
  if (view_.Get() != view) {
    // The id is valid only for the view that issued it, so it is used up before view_ changes. A
    // null view just ends the listening.
    if (toolkit::ScrollView* old = view_.Get()) old->RemoveDragFinished(dragFinishedId_);
    dragFinishedId_ = 0;
    view_ = engine::Ref<toolkit::ScrollView>(view);
    if (view) {
      engine::Ref<engine::Behaviour> alive(owner);
      dragFinishedId_ = view->AddDragFinished([alive, onDragFinished = std::move(onDragFinished)] {
        if (alive.Live()) onDragFinished();
      });
    }
  }
}

void ViewListeners::Leave() {
  if (toolkit::Panel* p = panel_.Get()) p->RemoveClipMove(clipMoveId_);
  if (toolkit::ScrollView* v = view_.Get()) v->RemoveDragFinished(dragFinishedId_);
  // Clearing the targets lets a later Follow with the same objects register again.
  panel_ = {};
  view_ = {};
  clipMoveId_ = dragFinishedId_ = 0;
}

}  // namespace orlith
