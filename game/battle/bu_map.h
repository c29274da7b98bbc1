// game/battle/bu_map.h
#pragma once
// BU_Map: the script component at the root of a battle scene. The battle is played
// by its Lua table; the map holds what the scripts and the native battle widgets
// share: the grid (57 x 13 by default), its occupancy array, templates, heroes, the
// view, the map's layout and six process-wide depth settings. It asks its table two
// questions that only the scripts can answer: where a point lies on the grid and
// which draw depth a grid row has.
//
// The occupancy array holds width x height integers in column-major order (column
// c, row r at c * height + r); 0 or less is an empty cell, k >= 1 a unit class. It is
// shared by reference: scripts get the very array the map holds and write into it.
// Its shape is fixed when it is made; later changes of width or height leave it.
//
// Script class "BU_Map" (base "LuaCmp"): Register, run by the game's binding step.
// Main thread only.

#include <cstdint>
#include <optional>

#include "components/core/lua_cmp.h"
#include "platform/engine/game_object.h"
#include "platform/engine/math/vector.h"
#include "platform/script/array.h"

namespace orlith {

class BU_MapView;

class BU_Map : public LuaCmp {
  ENGINE_SCRIPT(BU_Map, LuaCmp)

 public:
  // Our cap on a new occupancy array: past it, width x height is refused as a
  // negative one is.
  static constexpr int64_t kMaxCells = int64_t{1} << 20;

  // Process-wide depth settings; the effect binders read them when they run.
  static inline int32_t FightSpace = 6;
  static inline int32_t DepthSpace = 20;
  static inline int32_t SkillDepthSpace = 10;
  static inline int32_t SkillHeadDepth = 400;
  static inline int32_t SkillFootDepth = 3;
  static inline int32_t SkillSkyDepth = 600;

  BU_Map() = default;

  engine::Ref<engine::GameObject> prefabSoldier;
  engine::Ref<engine::GameObject> prefabArrow;
  engine::Ref<engine::GameObject> uiRoot;
  engine::Ref<BU_MapView> view;
  engine::Ref<engine::GameObject> atkHero;
  engine::Ref<engine::GameObject> defHero;
  engine::Vector2 origin{0, 0};
  engine::Vector2 size{1, 1};
  float tilt = 45;
  int32_t width = 57;
  int32_t height = 13;
  // None until the scripts set one or InitCombatUnits makes it.
  std::optional<script::ArrayView<int32_t>> combatUnits;
  bool active = false;

  // The table's "InversePosition"(table, point): the point in grid coordinates;
  // (0, 0) when the table has no such function. Script errors and a result that is
  // no Vector2 leave as script::ScriptError.
  engine::Vector2 InversePosition(engine::Vector2 point);
  // The table's "GetDepth"(table, row): the draw depth of the row; 0 without the
  // function. Failures as above.
  int32_t GetDepth(int32_t row);

  // Clears the array in place (keeping its length), or makes one of width x height
  // zeros. False, nothing changed, when that product is negative or above kMaxCells.
  [[nodiscard]] bool InitCombatUnits();

  // Registers the script class "BU_Map" in the open module.
  static void Register(lua_State* L);
};

}  // namespace orlith
