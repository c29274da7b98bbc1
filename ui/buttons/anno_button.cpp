/*
 * Routes a pointer click, or a direct OnClick call, to the single action selected by option, with
 * function as its operand. Opening a window also converts param into a typed argument.
 */
#include "ui/buttons/anno_button.h"

#include <charconv>

#include "platform/engine/application.h"
#include "platform/engine/reflection.h"
#include "ui/win/win.h"

namespace orlith {

ENGINE_DEFINE_ENUM(AnnoButton::Option, "Orlith.AnnoButton.Option", "Orlith.UI", {"None", AnnoButton::Option::None},
                   {"OpenURL", AnnoButton::Option::OpenURL}, {"OpenWin", AnnoButton::Option::OpenWin},
                   {"DoScript", AnnoButton::Option::DoScript})

ENGINE_DEFINE_TYPE(AnnoButton, "Orlith.AnnoButton", "Orlith.UI")

ENGINE_REFLECT(AnnoButton) {
  r.Field("option", &AnnoButton::option);
  r.Field("function", &AnnoButton::function);
  r.Field("param", &AnnoButton::param);
  r.Method("OnClick", &AnnoButton::OnClick);
}

void AnnoButton::OnPointerClick(canvas::PointerEventData&) { OnClick(); }

void AnnoButton::OnClick() {
  // Applies to every option, so an OnDoScript override is not reached through a click while the
  // text is empty.
  if (function.empty()) return;
  switch (option) {
    case Option::OpenURL:
      engine::Application::OpenURL(function);
      break;
    case Option::OpenWin:
      OnOpenWin();
      break;
    case Option::DoScript:
      OnDoScript();
      break;
    default:
      break;
  }
}

engine::Value AnnoButton::WinArgument(const std::string& param) {
  if (param.empty()) return {};
  const char* begin = param.data();
  const char* end = begin + param.size();
  if (*begin == '+') ++begin;  // from_chars takes '-' only
  int32_t n = 0;
  auto [at, ec] = std::from_chars(begin, end, n);
  // The number must use up the whole text: "12" and "+12" give the integer 12, while "12a", a lone
  // "+" and the out-of-range "3000000000" are passed on as text.
  if (begin != end && ec == std::errc() && at == end) return engine::Value(n);
  return engine::Value(param);
}

void AnnoButton::OnOpenWin() { Win::Open(function, WinArgument(param)); }

}  // namespace orlith
