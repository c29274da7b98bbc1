/*
 * Binds the text overlay to Lua. The HUD functions check the receiver and the argument shapes
 * first, convert the values and then call the method of the same name, so a bad call raises a
 * script error before the overlay is touched. Register ties these functions, the properties and
 * the enumeration values to their script names.
 */
#include "debug/lua/hud_lua.h"

#include <string>

#include "debug/hud.h"
#include "platform/script/checks.h"
#include "platform/script/convert.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/script/value_types.h"

namespace orlith {

namespace {

constexpr const char* kClass = "HUD";

HUD* SelfOf(lua_State* L, const char* member) {
  // The count is tested first, so a call without a receiver gets the error naming this member.
  HUD* self = lua_gettop(L) >= 1 ? script::CheckObject<HUD>(L, 1) : nullptr;
  if (!self) script::InvalidArguments(L, kClass, member);
  return self;
}

bool IsVector2(lua_State* L, int index) { return script::ValueTypeOf(L, index) == script::ValueTypeCode::Vector2; }

int AddElement(lua_State* L) {
  const int n = lua_gettop(L);
  HUD* self = n >= 2 && n <= 5 ? script::CheckObject<HUD>(L, 1) : nullptr;
  // Arguments three to five are optional but only from the end: an offset needs a content and a
  // pivot before it. lua_type is strict, so the string "1" is no style and the number 5 is no
  // content, although Lua could convert both.
  const bool shaped = self && lua_type(L, 2) == LUA_TNUMBER && (n < 3 || lua_type(L, 3) == LUA_TSTRING) &&
                      (n < 4 || IsVector2(L, 4)) && (n < 5 || IsVector2(L, 5));
  if (!shaped) script::InvalidArguments(L, kClass, "AddElement");
  const auto style = static_cast<HUD::Style>(script::CheckInteger(L, 2));
  std::string content = n >= 3 ? script::Check<std::string>(L, 3) : std::string();
  engine::Vector2 pivot = n >= 4 ? script::CheckVector2(L, 4) : engine::Vector2(0, 0);
  engine::Vector2 offset = n >= 5 ? script::CheckVector2(L, 5) : engine::Vector2(0, 0);
  script::PushObject(L, self->AddElement(style, std::move(content), pivot, offset));
  return 1;
}

int GetElement(lua_State* L) {
  HUD* self = SelfOf(L, "GetElement");
  script::CheckArgs(L, 2, kClass, "GetElement");
  // The index is passed on unchanged, so the first element is 0, unlike in Lua's own sequences.
  // Outside the range the overlay gives an empty reference.
  script::PushObject(L, self->GetElement(script::CheckInteger(L, 2)));
  return 1;
}

int RemoveElement(lua_State* L) {
  HUD* self = lua_gettop(L) == 2 ? script::CheckObject<HUD>(L, 1) : nullptr;
  // A number selects removal by index, which returns nothing to the script. Nil or an object
  // selects removal by reference, which returns a boolean.
  if (self && lua_type(L, 2) == LUA_TNUMBER) {
    self->RemoveElement(script::CheckInteger(L, 2));
    return 0;
  }
  if (self && (lua_isnil(L, 2) || script::IsObjectUserdata(L, 2))) {
    auto* e = engine::Cast<HUD::Element>(script::ToObject(L, 2));
    lua_pushboolean(L, self->RemoveElement(engine::Ref<HUD::Element>(e)));
    return 1;
  }
  script::InvalidArguments(L, kClass, "RemoveElement");
}

int SetScreen(lua_State* L) {
  HUD* self = SelfOf(L, "SetScreen");
  script::CheckArgs(L, 3, kClass, "SetScreen");
  self->SetScreen(static_cast<float>(script::CheckNumber(L, 2)), static_cast<float>(script::CheckNumber(L, 3)));
  return 0;
}

int ElementNew(lua_State* L) {
  if (lua_gettop(L) != 0) script::InvalidCtorArguments(L, "HUD.Element");
  // The new element belongs to no overlay and is not drawn; HUD::AddElement creates its own
  // elements.
  script::PushObject(L, engine::New<HUD::Element>());
  return 1;
}

engine::Vector2 Screen(HUD& h) { return h.screen(); }
int32_t ElementCount(HUD& h) { return h.elementCount(); }
engine::Ref<engine::Font> GetFont(HUD& h) { return h.font(); }
void SetFont(HUD& h, engine::Ref<engine::Font> f) { h.set_font(std::move(f)); }

}  // namespace

void HudLua::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginModule();
  r.BeginClass<HUD>(kClass);
  r.Function("AddElement", AddElement);
  r.Function("GetElement", GetElement);
  r.Function("RemoveElement", RemoveElement);
  r.Function("SetScreen", SetScreen);
  r.Property<&Screen>("screen");
  r.Property<&ElementCount>("elementCount");
  r.Property<&GetFont, &SetFont>("font");
  r.Property<&HUD::fpsUpdateInterval>("fpsUpdateInterval");
  r.Metamethod("__eq", script::ObjectEquals);
  r.EndClass();

  using E = HUD::Element;
  r.BeginClass<E>("HUD.Element");
  r.Function("New", ElementNew);
  // These three fields bind directly because no cached vertex depends on them. The properties
  // below go through setters, which clear the quads.
  r.Property<&E::hide>("hide");
  r.Property<&E::color>("color");
  r.Property<&E::effectColor>("effectColor");
  r.Property<&E::style, &E::set_style>("style");
  r.Property<&E::content, &E::set_content>("content");
  r.Property<&E::pivot, &E::set_pivot>("pivot");
  r.Property<&E::offset, &E::set_offset>("offset");
  r.Property<&E::scale, &E::set_scale>("scale");
  r.Property<&E::effect, &E::set_effect>("effect");
  r.Property<&E::effectOffset, &E::set_effectOffset>("effectOffset");
  r.Metamethod("__eq", script::ObjectEquals);
  r.EndClass();

  r.BeginEnum("HUD.Style");
  // These numbers repeat HUD::Style, and AddElement casts the script's number straight to it, so
  // both must change together.
  r.EnumValue("None", 0);
  r.EnumValue("Time", 1);
  r.EnumValue("Version", 2);
  r.EnumValue("FPS", 3);
  r.EndEnum();
  r.BeginEnum("HUD.Effect");
  r.EnumValue("None", 0);
  r.EnumValue("Shadow", 1);
  r.EnumValue("Outline", 2);
  r.EndEnum();
  r.EndModule();
}

}  // namespace orlith
