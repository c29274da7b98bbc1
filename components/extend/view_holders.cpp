/*
 * Forwards the callbacks of wrap and rotation views to functions in a script component's table,
 * and exposes both holders to Lua. A callback first asks Target for the component to call, then
 * goes through Call, or through CallBool where the view expects an answer. The names and the
 * transferView flag are read at each callback from the same fields that the script properties
 * write, so a change from Lua applies to the next callback. On the script side, Self checks the
 * receiver for the accessors, and BeginHolder registers the members both holders share before each
 * Register adds its own and closes the class.
 */
#include "components/extend/view_holders.h"

#include "platform/engine/reflection.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {

ENGINE_DEFINE_TYPE(LuaWrapViewHolder, "Orlith.LuaWrapViewHolder", "Orlith.Components")
ENGINE_DEFINE_TYPE(LuaRotationViewHolder, "Orlith.LuaRotationViewHolder", "Orlith.Components")

ENGINE_REFLECT(LuaWrapViewHolder) {
  r.Field("mLuaCmp", &LuaWrapViewHolder::mLuaCmp);
  r.Field("transferView", &LuaWrapViewHolder::transferView);
  r.Field("onItemInit", &LuaWrapViewHolder::onItemInit);
  r.Field("onItemAlign", &LuaWrapViewHolder::onItemAlign);
  r.Field("onRequestCount", &LuaWrapViewHolder::onRequestCount);
}

ENGINE_REFLECT(LuaRotationViewHolder) {
  r.Field("mLuaCmp", &LuaRotationViewHolder::mLuaCmp);
  r.Field("transferView", &LuaRotationViewHolder::transferView);
  r.Field("onItemInit", &LuaRotationViewHolder::onItemInit);
  r.Field("onItemAlign", &LuaRotationViewHolder::onItemAlign);
  r.Field("onDragStarted", &LuaRotationViewHolder::onDragStarted);
  r.Field("onDragFinished", &LuaRotationViewHolder::onDragFinished);
}

namespace {

// The script component to call, or null when no call is to be made.
LuaCmp* Target(const engine::Ref<LuaCmp>& cmp, const std::string& name) {
  return name.empty() ? nullptr : cmp.Get();
}

// A view reaches Lua as the engine object that implements the interface.
template <class View>
engine::Object* ViewObject(View* view) {
  // A cast across from the interface to the engine object; it gives null for a view that is not an
  // engine object, and the script call then receives that null.
  return dynamic_cast<engine::Object*>(view);
}

// Calls name with [view,] args....
template <class View, class... A>
void Call(LuaCmp& cmp, const std::string& name, bool transfer, View* view, const A&... args) {
  // With an item and an index, the script function gets (view, item, index) when transfer is set
  // and (item, index) when it is not. A drag callback without transfer has nothing to pass and
  // uses the form with the name alone.
  if (transfer) {
    cmp.CallFunction(name, ViewObject(view), args...);
  } else if constexpr (sizeof...(A) == 0) {
    cmp.CallFunction(name);
  } else {
    cmp.CallFunction(name, args...);
  }
}

template <class View, class... A>
bool CallBool(LuaCmp& cmp, const std::string& name, bool transfer, View* view, const A&... args) {
  // Stays false unless CallFunction writes a result through Out.
  bool result = false;
  if (transfer) {
    cmp.CallFunction(name, LuaCmp::Out(result), ViewObject(view), args...);
  } else {
    cmp.CallFunction(name, LuaCmp::Out(result), args...);
  }
  return result;
}

}  // namespace

void LuaWrapViewHolder::set_luaCmp(LuaCmp* cmp) {
  // Compares the stored pointer with Raw, not Get, so assigning null still replaces a reference
  // whose component has been destroyed.
  if (mLuaCmp.Raw() != cmp) mLuaCmp = engine::Ref<LuaCmp>(cmp);
}

bool LuaWrapViewHolder::OnWrapViewInitItem(IWrapView* view, engine::GameObject* item, int32_t index) {
  LuaCmp* cmp = Target(mLuaCmp, onItemInit);
  return cmp ? CallBool(*cmp, onItemInit, transferView, view, item, index) : true;
}

void LuaWrapViewHolder::OnWrapViewAlignItem(IWrapView* view, int32_t index) {
  if (LuaCmp* cmp = Target(mLuaCmp, onItemAlign)) Call(*cmp, onItemAlign, transferView, view, index);
}

bool LuaWrapViewHolder::OnWrapViewRequestCount(IWrapView* view) {
  LuaCmp* cmp = Target(mLuaCmp, onRequestCount);
  return cmp ? CallBool(*cmp, onRequestCount, transferView, view) : false;
}

void LuaRotationViewHolder::set_luaCmp(LuaCmp* cmp) {
  if (mLuaCmp.Raw() != cmp) mLuaCmp = engine::Ref<LuaCmp>(cmp);
}

void LuaRotationViewHolder::OnRotationViewInitItem(IRotationView* view, engine::Transform* item, int32_t index) {
  // The script gets a Transform here, whereas the wrap view's callback passes a GameObject.
  if (LuaCmp* cmp = Target(mLuaCmp, onItemInit)) Call(*cmp, onItemInit, transferView, view, item, index);
}

void LuaRotationViewHolder::OnRotationViewAlignItem(IRotationView* view, int32_t index) {
  if (LuaCmp* cmp = Target(mLuaCmp, onItemAlign)) Call(*cmp, onItemAlign, transferView, view, index);
}

void LuaRotationViewHolder::OnRotationViewDragStarted(IRotationView* view) {
  // This name and onDragFinished start out empty, so drags call nothing until a script or the
  // field data names a function.
  if (LuaCmp* cmp = Target(mLuaCmp, onDragStarted)) Call(*cmp, onDragStarted, transferView, view);
}

void LuaRotationViewHolder::OnRotationViewDragFinished(IRotationView* view) {
  if (LuaCmp* cmp = Target(mLuaCmp, onDragFinished)) Call(*cmp, onDragFinished, transferView, view);
}

namespace {

template <class H>
H* Self(lua_State* L, std::string_view member) {
  // The count test keeps CheckObject from reading an empty stack. InvalidArguments does not
  // return, so callers get a non-null holder.
  H* self = lua_gettop(L) >= 1 ? script::CheckObject<H>(L, 1) : nullptr;
  if (!self) script::InvalidArguments(L, H::kScriptName, member);
  return self;
}

// Adapter for the registrar's member-pointer properties, which fetch the holder through Get for a
// read and Set for a write.
template <class H>
struct Receiver {
  static H* Get(lua_State* L) { return Self<H>(L, "get"); }
  static H* Set(lua_State* L) { return Self<H>(L, "set"); }
};

template <class H>
int GetLuaCmp(lua_State* L) {
  script::PushObject(L, Self<H>(L, "get_luaCmp")->luaCmp());
  return 1;
}

template <class H>
int SetLuaCmp(lua_State* L) {
  script::CheckCount(L, 2);
  H* self = Self<H>(L, "set_luaCmp");
  // A nil at 2 arrives as null and clears the component, which stops further calls.
  self->set_luaCmp(script::CheckObject<LuaCmp>(L, 2));
  return 0;
}

// Leaves the class open on return: the caller adds its own properties and must call EndClass.
template <class H>
void BeginHolder(script::Registrar& r) {
  r.BeginClass<H>(H::kScriptName);
  r.Metamethod("__eq", &script::ObjectEquals);
  r.Metamethod("__tostring", &script::ObjectToString);
  r.Property("luaCmp", &GetLuaCmp<H>, &SetLuaCmp<H>);
  r.template Property<Receiver<H>, &H::transferView>("transferView");
  r.template Property<Receiver<H>, &H::onItemInit>("onItemInit");
  r.template Property<Receiver<H>, &H::onItemAlign>("onItemAlign");
}

}  // namespace

void LuaWrapViewHolder::Register(lua_State* L) {
  script::Registrar r(L);
  BeginHolder<LuaWrapViewHolder>(r);
  r.Property<Receiver<LuaWrapViewHolder>, &LuaWrapViewHolder::onRequestCount>("onRequestCount");
  r.EndClass();
}

void LuaRotationViewHolder::Register(lua_State* L) {
  script::Registrar r(L);
  BeginHolder<LuaRotationViewHolder>(r);
  r.Property<Receiver<LuaRotationViewHolder>, &LuaRotationViewHolder::onDragStarted>("onDragStarted");
  r.Property<Receiver<LuaRotationViewHolder>, &LuaRotationViewHolder::onDragFinished>("onDragFinished");
  r.EndClass();
}

}  // namespace orlith
