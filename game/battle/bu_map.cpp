/*
 * Implements the map's native operations and exposes its state to Lua. The two grid questions are
 * forwarded to the component's script table, while InitCombatUnits manages the shared occupancy
 * array. The binding half builds one C function per field or setting from templates, lists them in
 * two tables, and Register feeds those tables to the registrar. Reads through a bad receiver give
 * nil, whereas writes raise an error.
 */
#include "game/battle/bu_map.h"

#include <fmt/core.h>

#include <memory>
#include <type_traits>
#include <vector>

#include "game/battle/bu_map_view.h"
#include "platform/engine/reflection.h"
#include "platform/script/checks.h"
#include "platform/script/convert.h"
#include "platform/script/guard.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {

ENGINE_DEFINE_TYPE(BU_Map, "BU_Map", "Game")

ENGINE_REFLECT(BU_Map) {
  r.Field("prefabSoldier", &BU_Map::prefabSoldier);
  r.Field("prefabArrow", &BU_Map::prefabArrow);
  r.Field("uiRoot", &BU_Map::uiRoot);
  r.Field("view", &BU_Map::view);
  r.Field("atkHero", &BU_Map::atkHero);
  r.Field("defHero", &BU_Map::defHero);
  r.Field("origin", &BU_Map::origin);
  r.Field("size", &BU_Map::size);
  r.Field("tilt", &BU_Map::tilt);
  r.Field("width", &BU_Map::width);
  r.Field("height", &BU_Map::height);
  r.Field("active", &BU_Map::active);
}

engine::Vector2 BU_Map::InversePosition(engine::Vector2 point) {
  engine::Vector2 grid{0, 0};
  // The result is written through grid, whose zero start is what remains when the table lacks the
  // function.
  CallFunction("InversePosition", Out<engine::Vector2>(grid), point);
  return grid;
}

int32_t BU_Map::GetDepth(int32_t row) {
  int32_t depth = 0;
  CallFunction("GetDepth", Out<int32_t>(depth), row);
  return depth;
}

bool BU_Map::InitCombatUnits() {
  if (combatUnits) {
    // Zeroed in place rather than replaced, so scripts already holding the array see the cleared
    // cells. Its length stays even if width or height has changed since.
    for (int32_t& cell : combatUnits->items) cell = 0;
    return true;
  }
  // In 64 bits: two ints multiply past an int's range.
  const int64_t cells = int64_t{width} * height;
  // The default 57 x 13 makes 741 cells. A product of zero is accepted and gives an empty array.
  if (cells < 0 || cells > kMaxCells) return false;
  auto zeros = std::make_shared<std::vector<int32_t>>(static_cast<size_t>(cells));
  // The span does not own its memory; the shared pointer beside it keeps the vector alive for as
  // long as a view holds it.
  combatUnits = script::ArrayView<int32_t>{std::span<int32_t>(*zeros), zeros};
  return true;
}

// ---------------------------------------------------------------------------
// Script class

namespace {

// Reads go through any value: nil, another kind of object or a destroyed map read nil.
BU_Map* ReadReceiver(lua_State* L) { return engine::Cast<BU_Map>(script::ToObject(L, 1)); }

// Writes take exactly the map and the value.
BU_Map& WriteReceiver(lua_State* L) {
  script::CheckCount(L, 2);
  BU_Map* map = script::CheckObject<BU_Map>(L, 1);
  // CheckObject can yield null, so that case must raise here before the reference is formed.
  if (!map) script::TypeError(L, 1, "BU_Map");
  return *map;
}

// The member pointer is a template argument, so each field gets its own plain lua_CFunction and
// needs no upvalue to tell which field it serves.
template <auto Member>
int GetField(lua_State* L) {
  BU_Map* map = ReadReceiver(L);
  if (!map) {
    lua_pushnil(L);
    return 1;
  }
  script::Push(L, map->*Member);
  return 1;
}

template <auto Member>
int SetField(lua_State* L) {
  BU_Map& map = WriteReceiver(L);
  using V = std::remove_cvref_t<decltype(map.*Member)>;
  // The field's own type selects the conversion, which runs before the assignment, so a value of
  // the wrong kind leaves the field unchanged.
  map.*Member = script::Check<V>(L, 2);
  return 0;
}

// The integer conversion (truncation), kept as a float.
int SetTilt(lua_State* L) {
  BU_Map& map = WriteReceiver(L);
  // A script that writes 45.9 reads back 45.
  map.tilt = static_cast<float>(script::CheckInteger(L, 2));
  return 0;
}

void PushUnits(lua_State* L, const BU_Map& map) {
  if (!map.combatUnits) {
    lua_pushnil(L);
    return;
  }
  // The owner travels with the span, so a script may keep the array after the map has dropped it.
  script::PushArray(L, map.combatUnits->items, map.combatUnits->owner);  // the same value each time
}

int GetUnits(lua_State* L) {
  BU_Map* map = ReadReceiver(L);
  if (!map) {
    lua_pushnil(L);
    return 1;
  }
  PushUnits(L, *map);
  return 1;
}

// nil clears; a table of numbers is copied; a native array of int32 is shared.
int SetUnits(lua_State* L) {
  BU_Map& map = WriteReceiver(L);
  if (lua_isnil(L, 2)) {
    // Only the map's hold is released; the next InitCombatUnits makes a new array instead of
    // clearing the old one.
    map.combatUnits.reset();
    return 0;
  }
  if (lua_istable(L, 2)) {
    auto copy = std::make_shared<std::vector<int32_t>>(lua_objlen(L, 2));
    for (size_t i = 0; i < copy->size(); ++i) {
      // Lua counts from 1, so table entry 1 lands in cell 0. The raw read bypasses metamethods.
      lua_rawgeti(L, 2, static_cast<int>(i + 1));
      (*copy)[i] = script::CheckInteger(L, -1);
      // Popping each value keeps the stack level, however long the table is.
      lua_pop(L, 1);
    }
    // Stored only after each entry has converted, so a bad entry leaves the previous array in
    // place. Later writes to the Lua table do not reach this copy.
    map.combatUnits = script::ArrayView<int32_t>{std::span<int32_t>(*copy), copy};
    return 0;
  }
  map.combatUnits = script::CheckArray<int32_t>(L, 2);
  return 0;
}

int ScriptInitCombatUnits(lua_State* L) {
  if (lua_gettop(L) != 1) script::InvalidArguments(L, "BU_Map", "InitCombatUnits");
  BU_Map* map = script::CheckObject<BU_Map>(L, 1);  // another kind raises its type error
  if (!map) script::InvalidArguments(L, "BU_Map", "InitCombatUnits");
  if (!map->InitCombatUnits()) {
    script::RaiseError(L, fmt::format("BU_Map.InitCombatUnits: {} x {} is no cell count from 0 to {}", map->width,
                                      map->height, BU_Map::kMaxCells));
  }
  // Hands back the same array that the combatUnits property gives.
  PushUnits(L, *map);
  return 1;
}

template <int32_t* Setting>
int GetSetting(lua_State* L) {
  lua_pushnumber(L, *Setting);
  return 1;
}

// Exactly one value, an integer (fractions truncate).
template <int32_t* Setting>
int SetSetting(lua_State* L) {
  // A static property has no receiver, so the value sits at index 1, not at 2 as in the instance
  // setters.
  script::CheckCount(L, 1);
  *Setting = script::CheckInteger(L, 1);
  return 0;
}

// One row of the binding tables: the script name with its getter and setter.
struct Member {
  const char* name;
  lua_CFunction get;
  lua_CFunction set;
};

constexpr Member kSettings[] = {
    {"FightSpace", GetSetting<&BU_Map::FightSpace>, SetSetting<&BU_Map::FightSpace>},
    {"DepthSpace", GetSetting<&BU_Map::DepthSpace>, SetSetting<&BU_Map::DepthSpace>},
    {"SkillDepthSpace", GetSetting<&BU_Map::SkillDepthSpace>, SetSetting<&BU_Map::SkillDepthSpace>},
    {"SkillHeadDepth", GetSetting<&BU_Map::SkillHeadDepth>, SetSetting<&BU_Map::SkillHeadDepth>},
    {"SkillFootDepth", GetSetting<&BU_Map::SkillFootDepth>, SetSetting<&BU_Map::SkillFootDepth>},
    {"SkillSkyDepth", GetSetting<&BU_Map::SkillSkyDepth>, SetSetting<&BU_Map::SkillSkyDepth>},
};

// A new script-visible field needs a row here. Most rows use the templates; tilt has its own
// setter, and combatUnits its own pair, because their conversions differ.
constexpr Member kVariables[] = {
    {"prefabSoldier", GetField<&BU_Map::prefabSoldier>, SetField<&BU_Map::prefabSoldier>},
    {"prefabArrow", GetField<&BU_Map::prefabArrow>, SetField<&BU_Map::prefabArrow>},
    {"uiRoot", GetField<&BU_Map::uiRoot>, SetField<&BU_Map::uiRoot>},
    {"view", GetField<&BU_Map::view>, SetField<&BU_Map::view>},
    {"atkHero", GetField<&BU_Map::atkHero>, SetField<&BU_Map::atkHero>},
    {"defHero", GetField<&BU_Map::defHero>, SetField<&BU_Map::defHero>},
    {"origin", GetField<&BU_Map::origin>, SetField<&BU_Map::origin>},
    {"size", GetField<&BU_Map::size>, SetField<&BU_Map::size>},
    {"tilt", GetField<&BU_Map::tilt>, SetTilt},
    {"width", GetField<&BU_Map::width>, SetField<&BU_Map::width>},
    {"height", GetField<&BU_Map::height>, SetField<&BU_Map::height>},
    {"combatUnits", GetUnits, SetUnits},
    {"active", GetField<&BU_Map::active>, SetField<&BU_Map::active>},
};

}  // namespace

void BU_Map::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginClass<BU_Map>("BU_Map", "LuaCmp");
  r.Metamethod("__eq", &script::ObjectEquals);
  r.Metamethod("__tostring", &script::ObjectToString);
  r.Function("InitCombatUnits", &ScriptInitCombatUnits);
  // Settings belong to the class and variables to an instance, hence the two calls. Both must come
  // between BeginClass and EndClass.
  for (const Member& m : kSettings) r.StaticProperty(m.name, m.get, m.set);
  for (const Member& m : kVariables) r.Property(m.name, m.get, m.set);
  r.EndClass();
}

}  // namespace orlith
