// ui/localize/text_binding.h
#pragma once
// How a localiser reads and writes the text element it is bound to (a canvas text,
// a toolkit label): its stored text, none without a live element; a write reaches
// only a live element. Main thread only.

#include <optional>
#include <string>

#include "platform/engine/object.h"

namespace orlith {

template <class T>
std::optional<std::string> BoundText(const engine::Ref<T>& element) {
  if (const T* e = element.Get()) return std::string(e->text());
  return std::nullopt;
}

template <class T>
void SetBoundText(const engine::Ref<T>& element, std::string text) {
  if (T* e = element.Get()) e->set_text(std::move(text));
}

}  // namespace orlith
