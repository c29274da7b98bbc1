// components/toolkit/toolkit_lua_drag_drop_item.cpp
#include "components/toolkit/toolkit_lua_drag_drop_item.h"

#include <array>
#include <cmath>
#include <stdexcept>
#include <string_view>

#include "components/toolkit/toolkit_lua_shared.h"
#include "host/lua_manager.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {

ENGINE_DEFINE_TYPE(ToolkitLuaDragDropItem, "Orlith.ToolkitLuaDragDropItem", "Orlith.Components")

// mParam stays out: a copy must not share the param's handle.
ENGINE_REFLECT(ToolkitLuaDragDropItem) {
  r.Field("dragParent", &ToolkitLuaDragDropItem::dragParent);
  r.Field("luaCmp", &ToolkitLuaDragDropItem::luaCmp);
  r.Field("transfer", &ToolkitLuaDragDropItem::transfer);
  r.Field("onDragDropStart", &ToolkitLuaDragDropItem::onDragDropStart);
  r.Field("onDragDropMove", &ToolkitLuaDragDropItem::onDragDropMove);
  r.Field("onDragDropEnd", &ToolkitLuaDragDropItem::onDragDropEnd);
}

void ToolkitLuaDragDropItem::OnClone(engine::GameObject* original) {
  toolkit::DragDropItem::OnClone(original);
  engine::Ref<ToolkitLuaDragDropItem> source =
      original ? original->GetComponent<ToolkitLuaDragDropItem>() : engine::Ref<ToolkitLuaDragDropItem>();
  if (!source.Live()) return;
  script::Any param = source->mParam.get();
  // One hold more, so source and copy each release theirs.
  if (param.table) param.table->AddHold();
  if (param.function) param.function->AddHold();
  mParam.Set(std::move(param));
}

void ToolkitLuaDragDropItem::OnDragDropStart() {
  toolkit::DragDropItem::OnDragDropStart();
  if (dragParent.Live()) transform()->SetParent(dragParent.Get(), true);
  CallPhase(onDragDropStart, nullptr);
}

void ToolkitLuaDragDropItem::OnDragDropMove(engine::Vector2 delta) {
  toolkit::DragDropItem::OnDragDropMove(delta);
  CallPhase(onDragDropMove, nullptr);
}

void ToolkitLuaDragDropItem::OnDragDropRelease(engine::GameObject* surface) {
  engine::Ref<ToolkitLuaDragDropItem> keep(this);  // a copy ends itself here
  toolkit::DragDropItem::OnDragDropRelease(surface);
  script::Any on;
  if (surface) on.value = engine::Value(static_cast<engine::Object*>(surface));
  CallPhase(onDragDropEnd, &on);
}

void ToolkitLuaDragDropItem::CallPhase(const std::string& name, const script::Any* surface) {
  if (!luaCmp.Live() || name.empty()) return;
  LuaDispatch{.name = name,
              .owner = luaCmp.Get(),
              .value = surface,
              .transfer = transfer.Get(),
              .param = mParam.IsSet() ? &mParam.get() : nullptr}
      .Run();
}

void ToolkitLuaDragDropItem::OnDestroy() {
  mParam.Release();
  toolkit::DragDropItem::OnDestroy();
}

void ToolkitLuaDragDropItem::ReleaseHeld() {
  dragParent = nullptr;
  luaCmp = nullptr;
  transfer = nullptr;
  mParam.Release();
  toolkit::DragDropItem::ReleaseHeld();
}

// ---------------------------------------------------------------------------
// Script class

namespace {

using Item = ToolkitLuaDragDropItem;
constexpr std::string_view kClass = "ToolkitLuaDragDropItem";

enum class Kind { Transfer, LuaCmp, Param, Name, Bool, Number, Restriction };

// One property: its kind and, for names and switches, its field.
struct Row {
  std::string_view name;
  Kind kind;
  std::string Item::*text = nullptr;
  bool toolkit::DragDropItem::*flag = nullptr;
};

constexpr std::array<Row, 11> kRows = {{
    {"transfer", Kind::Transfer},
    {"luaCmp", Kind::LuaCmp},
    {"param", Kind::Param},
    {"onDragDropStart", Kind::Name, &Item::onDragDropStart},
    {"onDragDropMove", Kind::Name, &Item::onDragDropMove},
    {"onDragDropEnd", Kind::Name, &Item::onDragDropEnd},
    {"clickToDrag", Kind::Bool, nullptr, &toolkit::DragDropItem::clickToDrag},
    {"cloneOnDrag", Kind::Bool, nullptr, &toolkit::DragDropItem::cloneOnDrag},
    {"interactable", Kind::Bool, nullptr, &toolkit::DragDropItem::interactable},
    {"pressAndHoldDelay", Kind::Number},
    {"restriction", Kind::Restriction},
}};

const Row& RowOf(lua_State* L) { return *static_cast<const Row*>(lua_touserdata(L, lua_upvalueindex(2))); }

[[noreturn]] void Refuse(lua_State* L, std::string_view prefix, const Row& row) {
  script::InvalidArguments(L, kClass, std::string(prefix) + std::string(row.name));
}

// The receiver: an item, in a call of exactly `count` values. `transfer` reads it
// with the binding layer's check, whose type error reaches the script.
Item& Receiver(lua_State* L, int count, std::string_view prefix, const Row& row) {
  if (lua_gettop(L) != count) Refuse(L, prefix, row);
  if (row.kind == Kind::Transfer) {
    Item* item = script::CheckObject<Item>(L, 1);
    if (!item) throw std::invalid_argument("ToolkitLuaDragDropItem." + std::string(row.name) + ": the item is nil or destroyed");
    return *item;
  }
  Item* item = engine::Cast<Item>(script::ToObject(L, 1));
  if (!item) Refuse(L, prefix, row);
  return *item;
}

int Get(lua_State* L) {
  const Row& row = RowOf(L);
  Item& item = Receiver(L, 1, "get_", row);
  switch (row.kind) {
    case Kind::Transfer: script::PushObject(L, item.transfer.Get()); break;
    case Kind::LuaCmp: script::PushObject(L, item.luaCmp.Get()); break;
    case Kind::Param: script::PushAny(L, item.mParam.get()); break;
    case Kind::Name: script::PushString(L, item.*row.text); break;
    case Kind::Bool: lua_pushboolean(L, item.*row.flag); break;
    case Kind::Number: lua_pushnumber(L, item.pressAndHoldDelay); break;
    case Kind::Restriction: lua_pushinteger(L, item.restrictionCode()); break;
  }
  return 1;
}

bool IsInteger(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TNUMBER) return false;
  const double n = lua_tonumber(L, index);
  return std::floor(n) == n && std::abs(n) < 2147483648.0;
}

int Set(lua_State* L) {
  const Row& row = RowOf(L);
  Item& item = Receiver(L, 2, "set_", row);
  const int type = lua_type(L, 2);
  switch (row.kind) {
    case Kind::Transfer:
      if (!WriteTransfer(L, 2, item.transfer, item)) Refuse(L, "set_", row);
      break;
    case Kind::LuaCmp: {
      std::optional<engine::Ref<LuaCmp>> owner = ReadOwner(L, 2);
      if (!owner) Refuse(L, "set_", row);
      item.luaCmp = std::move(*owner);
      break;
    }
    case Kind::Param: item.mParam.Set(script::ToAny(L, 2)); break;
    case Kind::Name:
      if (type != LUA_TSTRING && type != LUA_TNIL) Refuse(L, "set_", row);
      item.*row.text = type == LUA_TNIL ? std::string() : std::string(script::CheckString(L, 2));
      break;
    case Kind::Bool:
      if (type != LUA_TBOOLEAN) Refuse(L, "set_", row);
      item.*row.flag = lua_toboolean(L, 2) != 0;
      break;
    case Kind::Number:
      if (type != LUA_TNUMBER) Refuse(L, "set_", row);
      item.pressAndHoldDelay = static_cast<float>(lua_tonumber(L, 2));
      break;
    case Kind::Restriction:
      if (!IsInteger(L, 2)) Refuse(L, "set_", row);
      item.set_restrictionCode(static_cast<int32_t>(lua_tonumber(L, 2)));
      break;
  }
  return 0;
}

}  // namespace

void ToolkitLuaDragDropItem::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginClass<ToolkitLuaDragDropItem>("ToolkitLuaDragDropItem");
  r.Metamethod("__eq", &LuaManager::op_Equality);
  r.Metamethod("__tostring", &script::ObjectToString);
  for (const Row& row : kRows) r.Property(row.name, &Get, &Set, const_cast<Row*>(&row));
  r.EndClass();
}

}  // namespace orlith
