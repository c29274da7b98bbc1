/*
 * Lua C functions that read their arguments off the script stack, resolve them to engine objects
 * and forward to the toolkit helpers or write component fields directly. Data runs one way in most
 * of them: argument readers turn stack slots into objects, flags and indexes, the body acts, and
 * the return value tells Lua how many results were pushed. Arguments are read before a component
 * is added or a list is changed in the binders and popup functions, so a script error leaves the
 * object as it was. The registration methods at the end attach these functions to whichever script
 * class is open at that moment, so they must run between that class's begin and end. Depth
 * comparison has a single shared comparer object, which scripts receive as a property.
 */
#include "components/toolkit/toolkit_lua_extend.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "components/extend/detail/conventions.h"
#include "core/system_extend.h"
#include "platform/engine/component.h"
#include "platform/engine/game_object.h"
#include "platform/engine/transform.h"
#include "platform/script/any.h"
#include "platform/script/checks.h"
#include "platform/script/guard.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/script/value_types.h"
#include "platform/toolkit/controls/input_field.h"
#include "platform/toolkit/controls/popup_list.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/rect_base.h"
#include "platform/toolkit/scroll/scroll_view.h"
#include "platform/toolkit/sprites.h"
#include "platform/toolkit/tweeners/tweener.h"
#include "platform/toolkit/widget.h"
#include "widgets/assets/avatar_loader.h"
#include "widgets/effects/sprite_timer.h"
#include "widgets/layout/binders.h"
#include "widgets/layout/nui_input_logic.h"
#include "widgets/layout/nui_rotation_view.h"
#include "widgets/layout/toolkit_extend.h"

namespace orlith {

using DepthComparer = ToolkitLuaExtend::UIWidgetDepthCompare;

ENGINE_DEFINE_TYPE(DepthComparer, "Orlith.ToolkitLuaExtend.UIWidgetDepthCompare", "Orlith.Components")

namespace {

// ---- argument readers

template <class T>
T* At(lua_State* L, int index) {
  // Yields null instead of raising when the value is not a T, which lets a caller turn a wrong
  // first argument into a quiet no-op. Use Required where the script should get an error.
  return engine::Cast<T>(script::ToObject(L, index));
}

// A transform, or a scene object or component standing for its transform; null
// for anything else.
engine::Transform* TransformAt(lua_State* L, int index) {
  // The casts run from the most specific kind to the more general ones, and the first match
  // decides.
  engine::Object* o = script::ToObject(L, index);
  if (auto* t = engine::Cast<engine::Transform>(o)) return t;
  if (auto* c = engine::Cast<engine::Component>(o)) return c->transform();
  if (auto* go = engine::Cast<engine::GameObject>(o)) return go->transform();
  return nullptr;
}

// The component of type T on the object, added when there is none.
template <class T>
T* TakeOrAdd(engine::Component& on) {
  // Reusing an existing component means that repeated binds update one binder instead of stacking
  // several on the same object.
  engine::Ref<T> c = on.gameObject()->GetComponent<T>();
  if (!c) c = on.gameObject()->AddComponent<T>();
  return c.Get();
}
template <class T>
void DestroyOn(engine::Component& on) {
  // With no such component nothing happens, so unbinding something that was never bound is
  // harmless.
  if (engine::Ref<T> c = on.gameObject()->GetComponent<T>()) engine::Destroy(c.Get());
}

template <class T>
T& Required(lua_State* L, int index, std::string_view expected) {
  // A null from CheckObject becomes a type error naming the expected class. The dereference below
  // relies on TypeError not returning.
  T* o = script::CheckObject<T>(L, index);
  if (!o) script::TypeError(L, index, expected);
  return *o;
}

// A flag that counts as true unless it is the boolean false.
bool FlagAt(lua_State* L, int index) { return !lua_isboolean(L, index) || lua_toboolean(L, index) != 0; }

// ---- scene objects and components

constexpr std::string_view kAddWidget = "AddWidget(GameObject/Component, string/Type, string name = \"\")";

// ---- rects and widgets

int ChangeAnchor(lua_State* L) {
  const int n = lua_gettop(L);
  // An empty call must not read slot 1, hence the count test before the cast.
  auto* rect = n > 0 ? At<toolkit::RectBase>(L, 1) : nullptr;
  if (!rect) return 0;
  toolkit::RectBase::AnchorPoint* sides[] = {&rect->leftAnchor, &rect->rightAnchor, &rect->topAnchor,
                                             &rect->bottomAnchor};
  // Arguments 2 to 5 map to left, right, top and bottom. A side whose argument is absent or is no
  // transform gets a null target, not its old one: ChangeAnchor(rect, t) has n = 2, so left
  // becomes t and the other three are cleared.
  for (int i = 0; i < 4; ++i) sides[i]->target = engine::Ref<engine::Transform>(n >= i + 2 ? TransformAt(L, i + 2) : nullptr);
  // The anchors are reset and updated only after all four targets are in place, so neither call
  // sees a mix of old and new sides.
  rect->ResetAnchors();
  rect->UpdateAnchors();
  return 0;
}

// The binder B on the widget at 1 for the source at 2: removed with no source or
// the widget itself as its source; else taken or added and given the source and
// what `read` took of the rest (read first, so a bad argument changes nothing).
template <class B, class Read, class Set>
int BindWidget(lua_State* L, Read&& read, Set&& set) {
  const int n = lua_gettop(L);
  auto* w = At<toolkit::Widget>(L, 1);
  if (!w) return 0;
  // The source is checked before the unbind test, so an argument that fails the check raises
  // without removing the current binder.
  toolkit::Widget* source = n >= 2 ? script::CheckObject<toolkit::Widget>(L, 2) : nullptr;
  // A widget bound to itself would follow its own value, so that case is treated as a request to
  // unbind. For example BindDepth(w) and BindDepth(w, w) both remove the binder, while
  // BindDepth(w, other) takes or adds one.
  if (n < 2 || source == w) {
    DestroyOn<B>(*w);
    return 0;
  }
  // `read` receives the argument count so that it can choose defaults for trailing arguments; its
  // result is handed unchanged to `set`.
  auto rest = read(n);
  set(*TakeOrAdd<B>(*w), source, rest);
  return 0;
}

// Colour binding has no further arguments, so `read` returns a dummy 0 that `set` ignores.
int BindColor(lua_State* L) {
  return BindWidget<BindWidgetColor>(
      L, [](int) { return 0; },
      [](BindWidgetColor& b, toolkit::Widget* source, int) { b.set_Bind(engine::Ref<toolkit::Widget>(source)); });
}

// The offset defaults to 1: BindDepth(w, src) binds with 1, BindDepth(w, src, 5) with 5.
int BindDepth(lua_State* L) {
  return BindWidget<BindWidgetDepth>(
      L, [L](int n) { return n >= 3 ? script::CheckInteger(L, 3) : 1; },
      [](BindWidgetDepth& b, toolkit::Widget* source, int32_t offset) { b.Bind(source, offset); });
}

int SetEnable(lua_State* L) {
  if (lua_gettop(L) < 2) return 0;
  auto* w = At<toolkit::Widget>(L, 1);
  if (!w) return 0;
  // The flag must pass CheckBoolean here, unlike the lenient flags of LoadAvatar.
  ToolkitExtend::SetEnable(w, script::CheckBoolean(L, 2));
  return 0;
}

int DepthCompare(lua_State* L) {
  script::PushObject(L, DepthComparer::instane());
  return 1;
}

// The argument count tells the two call forms apart. comparer:Compare(a, b) puts the comparer in
// slot 1, giving three values and first = 2; comparer.Compare(a, b) gives two values and first =
// 1. A dot call with an extra third argument would therefore be read as a colon call.
int CompareValues(lua_State* L) {
  // Called as comparer:Compare(x, y) or comparer.Compare(x, y).
  const int first = lua_gettop(L) >= 3 ? 2 : 1;
  lua_pushinteger(L, DepthComparer::Compare(script::ToObject(L, first), script::ToObject(L, first + 1)));
  return 1;
}

// Unlike BindWidget, a missing source or the panel itself as source is ignored and leaves an
// existing binder in place; this function has no way to unbind.
int BindPanelTo(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 2) return 0;
  auto* panel = At<toolkit::Panel>(L, 1);
  if (!panel) return 0;
  toolkit::Panel* source = script::CheckObject<toolkit::Panel>(L, 2);
  if (source == panel) return 0;
  // Both optional values are read before TakeOrAdd, so a bad offset or flag cannot leave a freshly
  // added, half-filled binder on the panel. They default to an offset of 1 and an enabled
  // bindEnable.
  const int32_t offset = n >= 3 ? script::CheckInteger(L, 3) : 1;
  const bool bindEnable = n >= 4 ? script::CheckBoolean(L, 4) : true;
  BindPanel* b = TakeOrAdd<BindPanel>(*panel);
  b->bind = engine::Ref<toolkit::Panel>(source);
  b->depthOffset = offset;
  b->bindEnable = bindEnable;
  return 0;
}

// ---- texture widgets and sprites

int LoadAvatar(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 2) return 0;
  auto* w = At<toolkit::TextureWidget>(L, 1);
  if (!w) return 0;
  // The address is copied into a C++ string, so the call below does not depend on the Lua string's
  // storage.
  const std::string url(script::CheckString(L, 2));
  // Absent flags and non-boolean values count as true: LoadAvatar(w, url, nil, false) passes true
  // and then false. Whatever the loader returns is pushed as the script's result.
  script::PushObject(L, AvatarLoader::LoadAvatar(w, url, n < 3 || FlagAt(L, 3), n < 4 || FlagAt(L, 4)));
  return 1;
}

int UnLoadAvatar(lua_State* L) {
  // Any count other than one is a quiet no-op, extra arguments included.
  if (lua_gettop(L) != 1) return 0;
  if (auto* w = At<toolkit::TextureWidget>(L, 1)) AvatarLoader::UnLoadAvatar(w);
  return 0;
}

int BeginTimer(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 2) return 0;
  auto* sprite = script::CheckObject<toolkit::Sprite>(L, 1);
  const auto time = static_cast<float>(script::CheckNumber(L, 2));
  // The third argument is the time already passed; without it the timer is begun with 0.
  const float passTime = n >= 3 ? static_cast<float>(script::CheckNumber(L, 3)) : 0.0f;
  NUISpriteTimer::Begin(sprite, time, passTime);
  return 0;
}

int EndTimer(lua_State* L) {
  // Unlike BeginTimer, which returns quietly on too few arguments, this one goes through the exact
  // count check.
  script::CheckCount(L, 1);
  NUISpriteTimer::End(script::CheckObject<toolkit::Sprite>(L, 1));
  return 0;
}

// ---- scroll views

int ConstraintPivot(lua_State* L) {
  const int n = lua_gettop(L);
  // The pivot and the first flag are tested by raw type, so a numeric string or a nil in either
  // place makes the call do nothing instead of raising.
  if (n < 3 || lua_type(L, 2) != LUA_TNUMBER || !lua_isboolean(L, 3)) return 0;
  auto* view = At<toolkit::ScrollView>(L, 1);
  if (!view) return 0;
  // Absent means false. A fourth argument that is present goes through CheckBoolean, so it is
  // stricter than the tests above.
  const bool hideInactive = n >= 4 && script::CheckBoolean(L, 4);
  ToolkitExtend::ConstraintPivot(view, static_cast<toolkit::Pivot>(script::CheckEnum(L, 2)), lua_toboolean(L, 3) != 0,
                                 hideInactive);
  return 0;
}

int MoveTo(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 2) return 0;
  auto* view = At<toolkit::ScrollView>(L, 1);
  if (!view) return 0;
  const auto to = script::CheckValue<engine::Vector3>(L, 2);
  // The last flag defaults to true when the argument is left out.
  ToolkitExtend::MoveTo(view, to, n < 3 || script::CheckBoolean(L, 3));
  return 0;
}

// ---- inputs and labels

int ClearText(lua_State* L) {
  script::CheckCount(L, 1);
  auto& input = Required<toolkit::InputField>(L, 1, "InputField");
  // The value is emptied before the label is touched, so the default text and colour below are the
  // last things this function writes to the label. An input without a label just loses its value.
  input.set_value("");
  if (toolkit::Label* label = input.label.Get()) {
    label->set_text(input.defaultText());
    label->set_color(input.defaultColor());
  }
  return 0;
}

int SetLogic(lua_State* L) {
  const int n = lua_gettop(L);
  if (n == 0) return 0;
  auto* input = At<toolkit::InputField>(L, 1);
  if (!input) return 0;
  // SetLogic(input) with nothing else removes the logic component; passing any second argument,
  // even nil, keeps or adds it.
  if (n == 1) {
    DestroyOn<NUIInputLogic>(*input);
    return 0;
  }
  NUIInputLogic* logic = TakeOrAdd<NUIInputLogic>(*input);
  // Each setting is written only when its argument has the right type; otherwise the component
  // keeps its present value. SetLogic(input, nil, 12) thus changes widthLimit to 12 and leaves
  // byteLimit, disableCN and TrimSpace alone.
  if (lua_type(L, 2) == LUA_TNUMBER) logic->byteLimit = script::CheckInteger(L, 2);
  if (n >= 3 && lua_type(L, 3) == LUA_TNUMBER) logic->widthLimit = script::CheckInteger(L, 3);
  if (n >= 4 && lua_isboolean(L, 4)) logic->disableCN = lua_toboolean(L, 4) != 0;
  if (n >= 5 && lua_isboolean(L, 5)) logic->TrimSpace = lua_toboolean(L, 5) != 0;
  return 0;
}

int HasInvChar(lua_State* L) {
  script::CheckCount(L, 1);
  auto& input = Required<toolkit::InputField>(L, 1, "InputField");
  const std::string text = input.value();
  const toolkit::Label* label = input.label.Get();
  // With a label, the check uses that label's font and size; without one, it gets a null font and
  // a fixed size.
  lua_pushboolean(L, label ? SystemExtend::HasInvisibleChar(text, label->trueTypeFont().Get(), label->fontSize())
                           : SystemExtend::HasInvisibleChar(text, nullptr, 2));
  return 1;
}

int GetByteIndexAtPosition(lua_State* L) {
  const int n = lua_gettop(L);
  // Too few arguments still give the script an integer, 0, so the result can be used in arithmetic
  // without a nil test.
  if (n < 2) {
    lua_pushinteger(L, 0);
    return 1;
  }
  const toolkit::Label* label = script::CheckObject<toolkit::Label>(L, 1);
  const auto at = script::CheckValue<engine::Vector3>(L, 2);
  const bool precise = n >= 3 && script::CheckBoolean(L, 3);
  lua_pushinteger(L, ToolkitExtend::GetByteIndexAtPosition(label, at, precise));
  return 1;
}

// ---- popup lists

constexpr std::string_view kPopupClass = "UIPopupList";

// An index of [0, size] (inserting) or [0, size) (removing), else a script error.
size_t CheckIndex(lua_State* L, int index, size_t size, bool end, std::string_view member) {
  // `end` admits the position just past the last item. With 3 items, index 3 is accepted for
  // inserting and refused for removing, while -1 and 4 are refused for both. The sign is tested
  // first because casting a negative number to size_t would make it huge.
  const int32_t i = script::CheckInteger(L, index);
  if (i < 0 || static_cast<size_t>(i) > size || (!end && static_cast<size_t>(i) == size)) {
    script::RaiseError(L, std::string(kPopupClass) + "." + std::string(member) + ": index " + std::to_string(i) +
                              " is out of range (" + std::to_string(size) + " items)");
  }
  return static_cast<size_t>(i);
}

int SetData(lua_State* L) {
  script::CheckCount(L, 2);
  auto& list = Required<toolkit::PopupList>(L, 1, "PopupList");
  // Looks for the first entry in itemData equal to the value and passes the item text at the same
  // position to Set. Later duplicates are not considered, and no match leaves the list alone.
  const engine::Value v = script::ToAny(L, 2).value;
  for (size_t i = 0; i < list.itemData.size(); ++i) {
    if (!(list.itemData[i] == v)) continue;
    // itemData can be longer than items; a match beyond the last item selects nothing, and the
    // search still ends there.
    if (i < list.items.size()) list.Set(list.items[i], true);
    break;
  }
  return 0;
}

// items and itemData are parallel lists: entry i of one belongs to entry i of the other. Both
// lengths are checked before either list changes, so an index that fits only one of them raises
// with both untouched.
int InsertItem(lua_State* L) {
  const int n = lua_gettop(L);
  if (n != 3 && n != 4) script::InvalidArguments(L, kPopupClass, "InsertItem");
  auto& list = Required<toolkit::PopupList>(L, 1, "PopupList");
  const size_t at = CheckIndex(L, 2, list.items.size(), true, "InsertItem");
  CheckIndex(L, 2, list.itemData.size(), true, "InsertItem");
  std::string text(script::CheckString(L, 3));
  // Without a fourth argument the text doubles as the data. This copy must be made before the text
  // is moved into items on the next line, or the data would be built from a moved-from string.
  engine::Value data = n == 4 ? script::ToAny(L, 4).value : engine::Value(text);
  list.items.insert(list.items.begin() + static_cast<std::ptrdiff_t>(at), std::move(text));
  list.itemData.insert(list.itemData.begin() + static_cast<std::ptrdiff_t>(at), std::move(data));
  return 0;
}

// Counterpart of InsertItem with the same double check. With 3 items and 2 data entries, index 2
// passes the first test and raises on the second, before anything is erased.
int RemoveItemAt(lua_State* L) {
  if (lua_gettop(L) != 2) script::InvalidArguments(L, kPopupClass, "RemoveItemAt");
  auto& list = Required<toolkit::PopupList>(L, 1, "PopupList");
  const size_t at = CheckIndex(L, 2, list.items.size(), false, "RemoveItemAt");
  CheckIndex(L, 2, list.itemData.size(), false, "RemoveItemAt");
  list.items.erase(list.items.begin() + static_cast<std::ptrdiff_t>(at));
  list.itemData.erase(list.itemData.begin() + static_cast<std::ptrdiff_t>(at));
  return 0;
}

// ---- tweeners and rotation views

int ResetToInit(lua_State* L) {
  // Only an empty call is filtered here, since slot 1 must exist before it is read.
  if (lua_gettop(L) == 0) return 0;
  ToolkitExtend::ResetToInit(At<toolkit::Tweener>(L, 1), true);
  return 0;
}

int RotationItems(lua_State* L) {
  const auto* view = At<NUIRotationView>(L, 1);
  // The table is created before the view test, so a script gets an empty table instead of nil for
  // a wrong object and can iterate the result either way.
  lua_newtable(L);
  if (!view) return 1;
  for (const auto& [index, item] : view->items()) {
    script::PushObject(L, item);
    // The item is on top and the table just below it, hence -2; the call pops the item. Keys are
    // the view's own indexes, so the table need not start at 1 or be free of gaps.
    lua_rawseti(L, -2, index);
  }
  return 1;
}

// One script function: the key it gets in the open class and the C function behind it.
struct Member {
  std::string_view name;
  lua_CFunction f;
};
void AddFunctions(lua_State* L, std::initializer_list<Member> members) {
  script::Registrar r(L);
  for (const Member& m : members) r.Function(m.name, m.f);
}

}  // namespace

// ---- the depth comparer

int DepthComparer::Compare(const engine::Object* x, const engine::Object* y) {
  // A failed cast gives null, so nil and objects that are not widgets fall into one group. Widget
  // against nil gives 1 - 0 = 1, nil against widget -1, and two non-widgets 0.
  const auto* a = engine::Cast<toolkit::Widget>(x);
  const auto* b = engine::Cast<toolkit::Widget>(y);
  if (!a || !b) return (a ? 1 : 0) - (b ? 1 : 0);
  if (a->depth() == b->depth()) return 0;
  // Depths are compared, not subtracted, so extreme values cannot overflow. Depths 3 and 5 give
  // -1, 5 and 3 give 1.
  return b->depth() < a->depth() ? 1 : -1;
}

DepthComparer* DepthComparer::instane() {
  // The static reference holds the instance between calls, so every script that reads
  // "depthCompare" is handed the same object.
  static engine::Ref<DepthComparer> one;
  if (!one) one = engine::Ref<DepthComparer>(new DepthComparer());
  return one.Get();
}

void DepthComparer::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginClass("ToolkitLuaExtend.UIWidgetDepthCompare", &StaticType());
  r.Function("Compare", &CompareValues);
  r.EndClass();
}

// ---- registrations

int ToolkitLuaExtend::AddWidget(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 2) cmp_extend::Raise(L, kAddWidget, " requires at least 2 params");
  const cmp_extend::Receiver r = cmp_extend::ResolveObject(L);
  if (!r.go) {
    const std::string found = lua_isnil(L, 1) ? std::string("null") : script::ShortTypeName(L, 1);
    cmp_extend::Raise(L, kAddWidget, " the first param[" + found + "] must be GameObject or Component");
  }
  const engine::Type* type = cmp_extend::RegistryTypeAt(L, 2);
  if (!type) cmp_extend::Raise(L, kAddWidget, " the second param must be string or Type");
  if (!type->IsA(toolkit::Widget::StaticType())) {
    cmp_extend::Raise(L, "AddWidget: " + std::string(type->FullName()), " is not a widget type");
  }
  // An empty refusal means the component may be added; otherwise its text becomes the script
  // error, before AddWidget has changed anything.
  if (std::string refusal = r.go->AddComponentRefusal(*type); !refusal.empty()) cmp_extend::Raise(L, refusal);
  // A missing or nil name becomes an empty string, matching the default in the signature text.
  std::string name = n >= 3 && !lua_isnil(L, 3) ? std::string(script::CheckString(L, 3)) : std::string();
  script::PushObject(L, ToolkitExtend::AddWidget(r.go, type, std::move(name)).Get());
  return 1;
}

void ToolkitLuaExtend::UIRectReg(lua_State* L) { AddFunctions(L, {{"ChangeAnchor", &ChangeAnchor}}); }

// depthCompare is registered as a property, so scripts read it as a value and the comparer is
// fetched by its getter, without call brackets.
void ToolkitLuaExtend::UIWidgetReg(lua_State* L) {
  AddFunctions(L, {{"BindColor", &BindColor}, {"BindDepth", &BindDepth}, {"SetEnable", &SetEnable}});
  script::Registrar(L).Property("depthCompare", &DepthCompare);
}

void ToolkitLuaExtend::UIPanelReg(lua_State* L) { AddFunctions(L, {{"BindPanel", &BindPanelTo}}); }

void ToolkitLuaExtend::UITextureReg(lua_State* L) {
  AddFunctions(L, {{"LoadAvatar", &LoadAvatar}, {"UnLoadAvatar", &UnLoadAvatar}});
}

void ToolkitLuaExtend::UISpriteReg(lua_State* L) {
  AddFunctions(L, {{"BeginTimer", &BeginTimer}, {"EndTimer", &EndTimer}});
}

void ToolkitLuaExtend::UIScrollViewReg(lua_State* L) {
  AddFunctions(L, {{"ConstraintPivot", &ConstraintPivot}, {"MoveTo", &MoveTo}});
}

void ToolkitLuaExtend::UIInputReg(lua_State* L) {
  AddFunctions(L, {{"ClearText", &ClearText}, {"SetLogic", &SetLogic}});
  script::Registrar(L).Property("hasInvChar", &HasInvChar);
}

void ToolkitLuaExtend::UILabelReg(lua_State* L) {
  AddFunctions(L, {{"GetByteIndexAtPosition", &GetByteIndexAtPosition}});
}

void ToolkitLuaExtend::UIPopupListReg(lua_State* L) {
  AddFunctions(L, {{"SetData", &SetData}, {"InsertItem", &InsertItem}, {"RemoveItemAt", &RemoveItemAt}});
}

void ToolkitLuaExtend::UITweenerReg(lua_State* L) { AddFunctions(L, {{"ResetToInit", &ResetToInit}}); }

void ToolkitLuaExtend::NUIRotationViewReg(lua_State* L) { script::Registrar(L).Property("items", &RotationItems); }

}  // namespace orlith
