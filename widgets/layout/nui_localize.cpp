/*
 * Turns a key into localised text and puts it on the widget of the same object. NUILabelLocalize
 * merely gives its base class access to the label's stored text. NUILocalize settles key and
 * separator once in Start; OnLocalize then builds the whole text from them and set_value picks the
 * widget or control that receives it, so OnLocalize can be called again at any time after Start.
 */
#include "widgets/layout/nui_localize.h"

#include "host/localization.h"
#include "platform/engine/game_object.h"
#include "platform/toolkit/controls/button.h"
#include "platform/toolkit/controls/input_field.h"
#include "platform/toolkit/sprites.h"
#include "ui/localize/text_binding.h"

namespace orlith {

ENGINE_DEFINE_TYPE(NUILabelLocalize, "Orlith.NUILabelLocalize", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(NUILocalize, "Orlith.NUILocalize", "Orlith.Widgets")

ENGINE_REFLECT(NUILabelLocalize) {}

ENGINE_REFLECT(NUILocalize) {
  r.Field("key", &NUILocalize::key);
  r.Field("head", &NUILocalize::head);
  r.Field("tail", &NUILocalize::tail);
  r.Field("split", &NUILocalize::split);
  r.Field("spPerfect", &NUILocalize::spPerfect);
  r.Method("OnLocalize", &NUILocalize::OnLocalize);
}

// ---------------------------------------------------------------------------
// NUILabelLocalize

void NUILabelLocalize::Awake() {
  // Found before the base's Awake runs, so that anything it does through localText or
  // set_localText already has the label.
  mLabel = GetComponent<toolkit::Label>();
  BaseUILocalize::Awake();
}

std::optional<std::string> NUILabelLocalize::localText() const { return BoundText(mLabel); }
void NUILabelLocalize::set_localText(std::string text) { SetBoundText(mLabel, std::move(text)); }

void NUILabelLocalize::ReleaseHeld() {
  mLabel = {};
  BaseUILocalize::ReleaseHeld();
}

// ---------------------------------------------------------------------------
// NUILocalize

namespace {

// Every two-character escape `from` in `s` becomes `to`.
void ReplaceAll(std::string& s, std::string_view from, char to) {
  // The search goes on one past the character just written, so a replacement is not examined
  // again.
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + 1)) s.replace(at, from.size(), 1, to);
}

}  // namespace

void NUILocalize::Start() {
  // Has to happen before the first OnLocalize, which overwrites the label; from then on the label
  // holds the translation and no longer the key.
  if (key.empty()) {
    if (auto label = GetComponent<toolkit::Label>()) key = label->text();
  }
  if (!split.empty()) {
    ReplaceAll(split, "\\n", '\n');
    ReplaceAll(split, "\\r", '\r');
    ReplaceAll(split, "\\t", '\t');
  }
  OnLocalize();
}

void NUILocalize::OnLocalize() {
  if (key.empty()) return;
  std::string_view k = key;
  // A key that already carries the prefix or suffix loses it here, as both are added again at the
  // end: with "[" and "]", the key "[HP]" is looked up as "HP". The suffix is tested on what the
  // prefix left, so the two cannot overlap.
  if (!head.empty() && k.starts_with(head)) k.remove_prefix(head.size());
  if (!tail.empty() && k.ends_with(tail)) k.remove_suffix(tail.size());
  std::string s;
  if (split.empty()) {
    s = L::Get(k);
  } else {
    size_t from = 0;
    // Empty pieces between separators are skipped but the separators stay: "A,,B" split at ","
    // looks up "A" and "B" and keeps both commas.
    for (size_t at = k.find(split); at != std::string_view::npos; at = k.find(split, from)) {
      if (at > from) s += L::Get(k.substr(from, at - from));
      s += split;
      from = at + split.size();
    }
    s += L::Get(k.substr(from));
  }
  set_value(head + s + tail);
}

void NUILocalize::set_value(const std::string& v) {
  if (v.empty()) return;
  engine::Ref<toolkit::Widget> widget = GetComponent<toolkit::Widget>();
  if (!widget.Live()) return;
  if (auto* label = engine::Cast<toolkit::Label>(widget.Get())) {
    engine::Ref<toolkit::InputField> input = gameObject()->GetComponentInParent<toolkit::InputField>();
    // The field manages this label's text, so writing to the label directly would replace what the
    // field shows, typed text included.
    if (input.Live() && input->label.Get() == label) {
      input->set_defaultText(v);
    } else {
      label->set_text(v);
    }
    return;
  }
  if (auto* sprite = engine::Cast<toolkit::Sprite>(widget.Get())) {
    engine::Ref<toolkit::Button> button = gameObject()->GetComponentInParent<toolkit::Button>();
    // The button keeps its own sprite name for its normal state; left alone, that would still be
    // the previous language's picture.
    if (button.Live() && button->tweenTarget.Get() == gameObject()) button->set_normalSprite(v);
    sprite->set_spriteName(v);
    // Done after the name is set, so that the size is taken from the new picture.
    if (spPerfect) sprite->MakePixelPerfect();
  }
}

}  // namespace orlith
