// widgets/layout/listen_slot.h
#pragma once
// ListenSlot: one callback a component keeps on another object's callback list (a
// panel's clip moves, a widget's post-fills), with the object it went on and its id.
// It comes off that object, not whatever the component's field names now, and also
// off one destroyed meanwhile: the handle keeps its memory. Main thread only.

#include <utility>

#include "platform/engine/object.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/widget.h"

namespace orlith {

template <class Source, class Fn, int (Source::*Add)(Fn), void (Source::*Remove)(int)>
class ListenSlot {
 public:
  // Replaces the callback this slot holds, wherever it was.
  void Listen(Source* source, Fn fn) {
    Stop();
    id_ = (source->*Add)(std::move(fn));
    on_ = engine::Ref<Source>(source);
  }
  void Stop() {
    if (Source* s = on_.Raw(); s && id_ != 0) (s->*Remove)(id_);
    on_ = {};
    id_ = 0;
  }
  // Holds a callback on `source`, which is live.
  bool On(const Source* source) const { return id_ != 0 && on_.Live() && on_.Raw() == source; }

 private:
  engine::Ref<Source> on_;
  int id_ = 0;
};

using ClipMoveSlot =
    ListenSlot<toolkit::Panel, toolkit::Panel::ClipMove, &toolkit::Panel::AddClipMove, &toolkit::Panel::RemoveClipMove>;
using PostFillSlot = ListenSlot<toolkit::Widget, toolkit::Widget::PostFill, &toolkit::Widget::AddPostFill,
                                &toolkit::Widget::RemovePostFill>;

}  // namespace orlith
