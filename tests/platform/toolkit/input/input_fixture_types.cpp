/*
 * Defines Recorder's log pointer and registers its handlers under their message names, which is
 * how a message sent by name finds them. The pointer starts null, so nothing is recorded until a
 * fixture sets it.
 */
#include "input_fixture.h"

#include "platform/engine/reflection.h"

namespace toolkit::testing {

std::vector<std::string>* Recorder::log = nullptr;

ENGINE_DEFINE_TYPE(Recorder, "Tests.ToolkitRecorder", "Tests")

ENGINE_REFLECT(Recorder) {
  r.Method("OnHover", &Recorder::OnHover);
  r.Method("OnPress", &Recorder::OnPress);
  r.Method("OnSelect", &Recorder::OnSelect);
  r.Method("OnTooltip", &Recorder::OnTooltip);
  r.Method("OnClick", &Recorder::OnClick);
  r.Method("OnDoubleClick", &Recorder::OnDoubleClick);
  r.Method("OnDragStart", &Recorder::OnDragStart);
  r.Method("OnDrag", &Recorder::OnDrag);
  r.Method("OnDragEnd", &Recorder::OnDragEnd);
  r.Method("OnDrop", &Recorder::OnDrop);
  r.Method("OnScroll", &Recorder::OnScroll);
}

}  // namespace toolkit::testing
