// platform/engine/gui/gui.h
#pragma once
// The immediate GUI recorder: hand-drawn GUI in OnDrawGui, laid out anew on every
// pass. Positions are pixels with the origin at the top-left of the screen, y down.
//
// Layout is a stack of groups: a window's content is a vertical group inside its
// frame; controls without a size take their text's size; each control goes below
// the one before in a vertical group and beside it in a horizontal one. A scroll
// view fills what is left of its group and clamps its position to its content (as
// measured on the pass before), so the largest float scrolls to the end.
//
// Hits come from the Input pointer: a primary button that went down this frame
// over a control presses it, once per click however many GUI passes the frame has.
// Only the frame's last pass counts for drawing and for `lastPassControls`: its
// controls draw as flat boxes with their texts (rich colour tags decoded) as overlay
// draw items sorted after everything else, and their kind, label, state and
// rectangle can be read after the frame. Main thread only.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/math/color.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"

namespace engine {

class Gui {
 public:
  enum class Kind : uint8_t { Window, Box, Tab, Button, Toggle, Label, ScrollView };
  struct Control {
    Kind kind;
    std::string label;  // texts as given (rich tags kept)
    bool state = false;  // a toggle that is on, a selected tab
    Rect rect;           // on the screen, top-left origin
    bool shown = true;   // false when its scroll view does not show all of it
  };

  static constexpr float kLineHeight = 20;
  static constexpr int32_t kFontSize = 13;

  // A window with a title bar; `content` lays out its controls. Returns the rect
  // (windows are not dragged here).
  static Rect Window(int32_t id, Rect rect, const std::function<void(int32_t)>& content, std::string_view title);

  // "box" draws the group's background as a box; other styles draw nothing.
  static void BeginHorizontal(std::string_view style = {});
  static void EndHorizontal();
  static void BeginVertical(std::string_view style = {});
  static void EndVertical();

  // The tab pressed this frame, else `selected`. Tabs share the row's width.
  static int32_t Toolbar(int32_t selected, std::span<const std::string> labels, float height);
  // Width or height 0: from the text.
  static bool Button(std::string_view label, float width = 0, float height = 0);
  // The flipped value when pressed this frame.
  static bool Toggle(bool value, std::string_view label, float width = 0, float height = 0);
  static void Label(std::string_view richText, float width = 0);

  static Vector2 BeginScrollView(Vector2 position);
  static void EndScrollView();

  // The controls of the last GUI pass of the last frame that has been drawn.
  static std::span<const Control> lastPassControls();
  // Rich text without its colour tags.
  static std::string PlainText(std::string_view richText);
  // Pixel size of a text in the GUI font (lines by '\n').
  static Vector2 TextSize(std::string_view richText);

  // Forgets scroll extents and controls (a new Player starts clean).
  static void Reset();
};

// One coloured run of a rich text.
struct RichRun {
  std::string text;
  Color32 color;
};
// Splits "<color=#rrggbbaa>...</color>" (or #rrggbb) markup into runs; unknown or
// broken tags stay as text.
std::vector<RichRun> ParseRichColor(std::string_view text, Color32 base);

}  // namespace engine
