// components/windows/lua_anno_button.h
#pragma once
// LuaAnnoButton: the announcement button whose window and script actions go through
// the host's main Lua state. The window action calls the scripts' "Win.Open" with
// the window name and, when `param` is set, its argument: a Lua number when the
// whole text is a decimal number (ReadDecimal), else the text. The script action
// runs `function` as a chunk with the scripts' full rights, so these fields must
// only ever come from packages, never from server data. Main thread only.

#include <optional>
#include <string_view>

#include "ui/buttons/anno_button.h"

namespace orlith {

class LuaAnnoButton : public AnnoButton {
  ENGINE_SCRIPT(LuaAnnoButton, AnnoButton)

 public:
  void OnOpenWin() override;
  void OnDoScript() override;

  // The number of a text of the form [-]digits[.digits] or [-].digits, with an
  // optional exponent e[+|-]digits; none for anything else (blanks, a leading '+',
  // hexadecimal, inf and nan included).
  static std::optional<double> ReadDecimal(std::string_view text);
};

}  // namespace orlith
