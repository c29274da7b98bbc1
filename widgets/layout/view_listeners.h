// widgets/layout/view_listeners.h
#pragma once
// A scrolling view component's two listens: its panel's clip moves and its scroll
// view's drag ends. Each is joined once per target and moved when the target
// changes; the calls reach the owner only while it lives. Leave() drops both (on
// dispose and destroy).

#include <functional>

#include "platform/engine/behaviour.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/scroll/scroll_view.h"

namespace orlith {

class ViewListeners {
 public:
  void Follow(engine::Behaviour* owner, toolkit::Panel* panel, toolkit::ScrollView* view,
              std::function<void(toolkit::Panel*)> onMove, std::function<void()> onDragFinished);
  void Leave();
  bool listening() const { return clipMoveId_ != 0 || dragFinishedId_ != 0; }

 private:
  engine::Ref<toolkit::Panel> panel_;
  int clipMoveId_ = 0;
  engine::Ref<toolkit::ScrollView> view_;
  int dragFinishedId_ = 0;
};

}  // namespace orlith
