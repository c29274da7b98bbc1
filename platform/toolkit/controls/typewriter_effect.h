// platform/toolkit/controls/typewriter_effect.h
#pragma once
// TypewriterEffect: reveals the text of the label on its object a character at a
// time, `charsPerSecond` characters per second of real (unscaled) time, so text
// keeps typing while the game is paused. Markup tags of the label appear whole
// with the character after them and never count as characters. A rate of 0 or
// less shows the whole text at once. When all is shown, `onFinished` runs with
// `current` set to this effect. Main thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/toolkit/controls/event_list.h"

namespace toolkit {

class Label;

class TypewriterEffect : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(TypewriterEffect, engine::ScriptBehaviour)

 public:
  TypewriterEffect() = default;

  // The effect whose onFinished runs now; null otherwise.
  static TypewriterEffect* current;

  int32_t charsPerSecond = 20;
  EventList onFinished;

  // Still revealing.
  bool isActive() const { return active_; }
  // The whole text being revealed.
  const std::string& fullText() const { return fullText_; }
  // Characters shown so far.
  int32_t shownCount() const { return shown_; }

  // Starts over with the label's current full text.
  void ResetToBeginning();
  // Starts over with a new text.
  void ResetToBeginning(std::string text);
  // Shows everything now (running onFinished when it was revealing).
  void Finish();

 protected:
  void Start() override;
  void Update() override;

 private:
  void Show(int32_t count);
  Label* label() const;

  std::string fullText_;
  std::u32string codePoints_;
  std::vector<int32_t> rawIndex_;  // raw code point index of each shown character
  int32_t total_ = 0;
  int32_t shown_ = 0;
  double elapsed_ = 0;
  bool active_ = false;
  bool haveText_ = false;
};

}  // namespace toolkit
