// platform/tween/options.h
#pragma once
// The script-facing start of tweens: one of ten names and an option table of keys
// and values in the order given. The keys, their kinds and defaults are in
// docs/tween.md. Bad input never throws: an unknown key is logged once (per key,
// for the process) and ignored; a value of the wrong kind, a missing value or an
// unknown name is logged and no tween starts. Main thread only.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/engine/value.h"
#include "platform/tween/spec.h"

namespace tween {

// Data values (numbers, booleans, texts, vectors, colours, objects) or a function.
using OptionValue = std::variant<engine::Value, std::function<void(Tween&)>>;

struct Option {
  std::string key;
  OptionValue value;
};
using Options = std::vector<Option>;

// "MoveTo", "MoveFrom", "ScaleTo", "ScaleFrom", "RotateTo", "RotateFrom", "ColorTo",
// "ColorFrom", "ShakePosition", "ShakeScale".
[[nodiscard]] bool IsTweenName(std::string_view name);

// The Spec the option table asks for, or nullopt (logged) when it cannot start.
[[nodiscard]] std::optional<Spec> ReadOptions(std::string_view name, const Options& options);

}  // namespace tween
