// game/battle/bu_map_strategy.h
#pragma once
// BU_MapStrategy: the overview strip of the whole battlefield. A toolkit widget that
// draws one square of its atlas sprite for every occupied cell of the map's
// occupancy grid (column c, row r at element c x height + r), coloured by the unit
// class in the cell (class k takes colors[k - 1]; other values are empty cells), and
// moves the `frame` widget over itself to mark the share of the battlefield that the
// screen shows. It is refilled every frame, so what the scripts write into the grid
// shows at the next frame. A press on the strip's own collider, and each drag over
// it, jump the map's view to the touched place; every press and release also reaches
// the view as a press, drags never do.
//
// A map of no rows or columns draws nothing, and a map whose horizontal extent
// (origin.x + size.x) is not above 0 or not finite leaves the marker where it is.
// A grid longer than width x height draws its extra cells past the strip's right
// edge, as the index gives them. Main thread only.

#include <vector>

#include "game/battle/bu_atlas_widget.h"
#include "game/battle/bu_map.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/math/vector.h"
#include "platform/script/registrar.h"

namespace orlith {

class BU_MapStrategy : public BU_AtlasWidget {
  ENGINE_OBJECT(BU_MapStrategy, BU_AtlasWidget)

 public:
  BU_MapStrategy() = default;

  engine::Ref<BU_Map> map;
  engine::Ref<toolkit::Widget> frame;
  // Share of a cell's width and height that its square covers (1 fills it).
  float space = 0;
  std::vector<engine::Color> colors;

  void OnFill(toolkit::UIGeometry& geometry) override;

  // The script face's "colors": reading gives a copy (an array of Color); writing
  // takes nil, a table of Colors or an array of Color. Added while the class that
  // the reflection declaration made is open.
  static void AddScriptMembers(script::Registrar& r);

  // The event camera's messages.
  void OnPress(bool pressed);
  void OnDrag(engine::Vector2 delta);

 protected:
  void Update() override;
  void OnAtlasChanged() override;

 private:
  // A jump of the view to the last hit, when it lies on the strip's own collider.
  void JumpToHit();

  engine::Rect mOuterUV{};
  std::vector<engine::Color> mCors;
};

}  // namespace orlith
