// platform/tween/ease.h
#pragma once
// Easing curves of the tween package: each maps a run's time fraction 0..1 to the
// fraction of the way covered. Every curve gives exactly 0 at 0 and 1 at 1; back and
// elastic curves pass outside 0..1 in between. Pure functions, any thread.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tween {

// Codes are stable: scripts may pass either the code or the name.
enum class Ease : int32_t {
  Linear = 0,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InBack, OutBack, InOutBack,
  InElastic, OutElastic, InOutElastic,
  InBounce, OutBounce, InOutBounce,
};

inline constexpr int32_t kEaseCount = static_cast<int32_t>(Ease::InOutBounce) + 1;
// What a tween uses when no ease is given.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

// The fraction covered at time fraction t (t outside 0..1 is clamped).
[[nodiscard]] float Evaluate(Ease ease, float t);

// "linear", "inSine", "outSine", "inOutSine", ... "inOutBounce".
[[nodiscard]] std::string_view ToString(Ease ease);
[[nodiscard]] std::optional<Ease> EaseFromName(std::string_view name);
[[nodiscard]] std::optional<Ease> EaseFromCode(int64_t code);

}  // namespace tween
