/*
 * Combines a main text and its arguments into one string and writes it to the bound element. Awake
 * and the setters all lead to OnLocalize, which resolves the texts, joins them by mStyle and calls
 * set_localText. Code that changes the public fields directly has to call OnLocalize itself.
 */
#include "ui/localize/base_ui_localize.h"

#include "platform/engine/log.h"
#include "platform/engine/not_implemented.h"
#include "util/errors.h"

#include "core/composite_format.h"
#include "host/localization.h"

namespace orlith {

ENGINE_DEFINE_ENUM(BaseUILocalize::Style, "Orlith.BaseUILocalize.Style", "Orlith.UI",
                   {"None", BaseUILocalize::Style::None}, {"Format", BaseUILocalize::Style::Format},
                   {"CustomFormat", BaseUILocalize::Style::CustomFormat},
                   {"Concat", BaseUILocalize::Style::Concat}, {"Join", BaseUILocalize::Style::Join})

ENGINE_REFLECT_PLAIN(BaseUILocalize::Text, "Orlith.BaseUILocalize.Text", "Orlith.UI") {
  r.Field("text", &BaseUILocalize::Text::text);
  r.Field("local", &BaseUILocalize::Text::local);
}

ENGINE_DEFINE_ABSTRACT_TYPE(BaseUILocalize, "Orlith.BaseUILocalize", "Orlith.UI")

ENGINE_REFLECT(BaseUILocalize) {
  r.Field("mStyle", &BaseUILocalize::mStyle, engine::Visibility::Protected);
  r.Field("mText", &BaseUILocalize::mText, engine::Visibility::Protected);
  r.Field("mTexts", &BaseUILocalize::mTexts, engine::Visibility::Protected);
  r.Property("style", &BaseUILocalize::style, &BaseUILocalize::set_style);
}

std::string BaseUILocalize::Resolve(const Text& v) { return v.local ? v.text : L::Get(v.text); }

void BaseUILocalize::set_style(Style style) {
  if (style == mStyle) return;
  mStyle = style;
  OnLocalize();
}

void BaseUILocalize::SetText(std::string text, bool isLocal) {
  mText = Text{std::move(text), isLocal};
  OnLocalize();
}

void BaseUILocalize::SetText(int32_t idx, std::string text, bool isLocal) {
  if (idx < 0 || static_cast<size_t>(idx) >= mTexts.size()) return;
  mTexts[static_cast<size_t>(idx)] = Text{std::move(text), isLocal};
  OnLocalize();
}

void BaseUILocalize::OnLocalize() {
  // An empty main text leaves the element as it is, even when there are arguments.
  if (mText.text.empty()) return;
  std::optional<std::string> r;
  // Without arguments every style falls back to the resolved main text alone, so a pattern is then
  // shown with its placeholders.
  if (mStyle != Style::None && !mTexts.empty()) {
    std::string f = Resolve(mText);
    // Resolving waits until a style needs it, because CustomFormat passes on the unresolved
    // arguments.
    auto args = [&] {
      std::vector<std::string> a;
      a.reserve(mTexts.size());
      for (const Text& t : mTexts) a.push_back(Resolve(t));
      return a;
    };
    switch (mStyle) {
      case Style::Format: {
        std::vector<engine::Value> values;
        for (std::string& a : args()) values.emplace_back(std::move(a));
        // A downloaded translation may hold a pattern that does not format: the
        // label keeps what it shows.
        try {
          r = FormatComposite(f, values);
        } catch (const zorv::util::Error& e) {
          engine::Log::Error("BaseUILocalize: the text of \"" + mText.text + "\" does not format: " + e.what());
          return;
        }
        break;
      }
      case Style::CustomFormat:
        r = OnCustumFormat(f, mTexts);
        // With no result the current text is read and written back; without an element it is none
        // too, and nothing is written.
        if (!r) r = localText();
        break;
      case Style::Concat:
        r = f;
        for (const std::string& a : args()) *r += a;
        break;
      case Style::Join: {
        std::vector<std::string> a = args();
        // The main text is the separator here and does not lead the result: ", " with a, b and c
        // gives "a, b, c".
        r.emplace();
        for (size_t i = 0; i < a.size(); ++i) {
          if (i) *r += f;
          *r += a[i];
        }
        break;
      }
      // A style value outside the enum leaves the element untouched.
      default:
        return;
    }
  } else {
    r = Resolve(mText);
  }
  if (r) set_localText(std::move(*r));
}

std::optional<std::string> BaseUILocalize::OnCustumFormat(std::string_view txt, std::span<const Text> args) {
  // This error passes through OnLocalize to its caller, since the handler there covers only the
  // Format style.
  if (!customFormat) throw engine::NotImplementedError("BaseUILocalize.OnCustumFormat: not implemented without customFormat");
  std::vector<std::string> resolved;
  resolved.reserve(args.size());
  for (const Text& t : args) resolved.push_back(Resolve(t));
  return customFormat(txt, resolved);
}

void BaseUILocalize::Awake() {
  // With no main text set, the element's own text becomes the key. It must be read before
  // OnLocalize replaces it with the resolved text.
  if (mText.text.empty()) mText = Text{localText().value_or(std::string()), false};
  OnLocalize();
}

}  // namespace orlith
