// ui/localize/base_ui_localize.h
#pragma once
// BaseUILocalize: fills a text element from a localisation key (and argument keys)
// when the component is created and whenever its settings change. Main and argument
// texts are resolved (a key through L::Get unless marked local) and combined in one
// of five styles; the result goes to localText, which a subclass binds to a concrete
// text element. The custom style asks OnCustumFormat, whose base form uses the
// class-wide formatter customFormat. Main thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/reflection.h"

namespace orlith {

class BaseUILocalize : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(BaseUILocalize, engine::ScriptBehaviour)

 public:
  enum class Style : int32_t { None = 0, Format = 1, CustomFormat = 2, Concat = 3, Join = 4 };

  struct Text {
    ENGINE_PLAIN(Text)

   public:
    std::string text;
    bool local = false;  // true: the final text; false: a key for L::Get
  };

  // Takes the format text and the resolved arguments; none when it cannot format.
  using Formatter = std::function<std::optional<std::string>(std::string_view format, std::span<const std::string> args)>;
  static inline Formatter customFormat;

  Style mStyle = Style::None;
  Text mText;
  std::vector<Text> mTexts;

  Style style() const { return mStyle; }
  void set_style(Style style);
  void SetText(std::string text, bool isLocal);
  // Nothing when idx is outside the arguments.
  void SetText(int32_t idx, std::string text, bool isLocal);
  void OnLocalize();

  // The bound element's text; none without an element.
  virtual std::optional<std::string> localText() const = 0;
  virtual void set_localText(std::string text) = 0;
  // Format text (resolved) and the unresolved arguments; none keeps the shown text.
  virtual std::optional<std::string> OnCustumFormat(std::string_view txt, std::span<const Text> args);

  static std::string Resolve(const Text& v);

 protected:
  void Awake() override;
};

ENGINE_DECLARE_ENUM(BaseUILocalize::Style);

}  // namespace orlith
