// widgets/layout/nui_localize.h
#pragma once
// Localisation of toolkit widgets.
//   NUILabelLocalize: the localised label (ui/localize/base_ui_localize.h) bound to
//   the toolkit label on its object (its stored text).
//   NUILocalize: one key (the label's text by default), a prefix and a suffix kept
//   untranslated, optionally split at a separator with each piece translated on its
//   own; the result goes to the label, to the default text of an input field that
//   shows this label, or to a sprite's name (and a button's normal sprite when the
//   button tweens this sprite), so pictures can change per language.
// Main thread only.

#include <optional>
#include <string>

#include "platform/engine/behaviour.h"
#include "platform/engine/reflection.h"
#include "platform/toolkit/label.h"
#include "ui/localize/base_ui_localize.h"

namespace orlith {

class NUILabelLocalize : public BaseUILocalize {
  ENGINE_SCRIPT(NUILabelLocalize, BaseUILocalize)

 public:
  NUILabelLocalize() = default;

  engine::Ref<toolkit::Label> mLabel;

  std::optional<std::string> localText() const override;
  void set_localText(std::string text) override;

 protected:
  void Awake() override;
  void ReleaseHeld() override;
};

class NUILocalize : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(NUILocalize, engine::ScriptBehaviour)

 public:
  NUILocalize() = default;

  std::string key;
  std::string head;
  std::string tail;
  std::string split;
  bool spPerfect = false;

  // Applies a localised text to the widget on this object; empty does nothing.
  void set_value(const std::string& value);
  void OnLocalize();

 protected:
  void Start() override;
};

}  // namespace orlith
