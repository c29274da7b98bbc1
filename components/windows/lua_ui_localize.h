// components/windows/lua_ui_localize.h
#pragma once
// Localised labels whose custom format goes to Lua: the scripts define the global
// function "STRF" (their string.format), and the format text and the localised
// arguments are handed to it on the host's main state. LuaBaseUILocalize is the
// abstract component; LuaUITextLocalize binds it to the canvas text on its object;
// CustumFormat is the same formatter for BaseUILocalize::customFormat.
//
// A missing state, a missing "STRF" and a result that is no string are logged and
// give none (the label keeps its text); an error inside "STRF" leaves as
// script::ScriptError. The main state's stack is restored on every path.
// Main thread only.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/canvas/text.h"
#include "ui/localize/base_ui_localize.h"

namespace orlith {

class LuaBaseUILocalize : public BaseUILocalize {
  ENGINE_SCRIPT(LuaBaseUILocalize, BaseUILocalize)

 public:
  std::optional<std::string> OnCustumFormat(std::string_view txt, std::span<const Text> args) override;

  static std::optional<std::string> CustumFormat(std::string_view txt, std::span<const std::string> args);
};

class LuaUITextLocalize : public LuaBaseUILocalize {
  ENGINE_SCRIPT(LuaUITextLocalize, LuaBaseUILocalize)

 public:
  // The canvas text on this object, taken when the component wakes.
  engine::Ref<canvas::Text> mText;

  std::optional<std::string> localText() const override;
  void set_localText(std::string text) override;

 protected:
  void Awake() override;
};

}  // namespace orlith
