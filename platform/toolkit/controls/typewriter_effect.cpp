#include "platform/toolkit/controls/typewriter_effect.h"

#include <cmath>

#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/engine/time.h"
#include "platform/engine/type.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/label_markup.h"
#include "util/string_util.h"

namespace toolkit {

ENGINE_DEFINE_TYPE(TypewriterEffect, "Toolkit.TypewriterEffect", "Toolkit")

ENGINE_REFLECT(TypewriterEffect) {
  r.Field("charsPerSecond", &TypewriterEffect::charsPerSecond);
  r.Property("isActive", &TypewriterEffect::isActive);
  r.Method("Finish", &TypewriterEffect::Finish);
}

TypewriterEffect* TypewriterEffect::current = nullptr;

Label* TypewriterEffect::label() const { return gameObject()->GetComponent<Label>().Get(); }

// Started by a call before the first frame, or with the label's text at it.
void TypewriterEffect::Start() {
  if (!haveText_) ResetToBeginning();
}

void TypewriterEffect::ResetToBeginning() {
  if (!haveText_) {
    Label* l = label();
    fullText_ = l ? l->text() : std::string();
  }
  ResetToBeginning(fullText_);
}

void TypewriterEffect::ResetToBeginning(std::string text) {
  fullText_ = std::move(text);
  haveText_ = true;
  Label* l = label();
  const bool markup = l ? l->supportEncoding() : true;
  const MarkedText marked = ParseMarkup(fullText_, markup, engine::Color32{});
  rawIndex_.clear();
  for (const MarkedChar& c : marked.chars) rawIndex_.push_back(c.index);
  codePoints_ = DecodeText(fullText_);
  total_ = static_cast<int32_t>(rawIndex_.size());
  elapsed_ = 0;
  active_ = true;
  Show(0);
  if (charsPerSecond <= 0 || total_ == 0) Finish();
}

void TypewriterEffect::Show(int32_t count) {
  shown_ = count;
  Label* l = label();
  if (!l) return;
  if (count >= total_) {
    l->set_text(fullText_);
    return;
  }
  // Cut right after the last shown character: a tag shows with the character
  // after it.
  const int32_t cut = count <= 0 ? 0 : rawIndex_[static_cast<size_t>(count - 1)] + 1;
  std::string prefix;
  for (int32_t i = 0; i < cut && static_cast<size_t>(i) < codePoints_.size(); ++i) {
    zorv::util::AppendUtf8(prefix, codePoints_[static_cast<size_t>(i)]);
  }
  l->set_text(std::move(prefix));
}

void TypewriterEffect::Finish() {
  if (!active_) return;
  active_ = false;
  Show(total_);
  TypewriterEffect* previous = current;
  current = this;
  onFinished.Execute();
  current = previous;
}

void TypewriterEffect::Update() {
  if (!active_) return;
  if (charsPerSecond <= 0) {
    Finish();
    return;
  }
  const float dt = engine::Time::unscaledDeltaTime();
  if (std::isfinite(dt) && dt > 0) elapsed_ += dt;
  const double due = std::floor(elapsed_ * charsPerSecond + 1e-9);
  const int32_t count = due >= total_ ? total_ : static_cast<int32_t>(due);
  if (count != shown_) Show(count);
  if (count >= total_) Finish();
}

}  // namespace toolkit
