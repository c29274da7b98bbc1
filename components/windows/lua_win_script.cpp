// The script classes "LuaWin" and "LuaPage" (base "LuaContainer").

#include "components/windows/lua_win.h"
#include "host/lua/value_type_extend.h"
#include "host/lua_manager.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {

namespace {

// Reads argument 1 as T and throws std::invalid_argument naming the class when that gives null, so
// the accessors below can dereference the result unchecked.
template <class T>
T* Receiver(lua_State* L) {
  T* self = script::CheckObject<T>(L, 1);
  if (!self) throw std::invalid_argument(std::string(T::StaticType().Name()) + ": the component is nil or destroyed");
  return self;
}

int GetBounds(lua_State* L) {
  // PushRect leaves nil when the scripts have no rectangle form, so there is one result either
  // way.
  LuaWin::PushRect(L, Receiver<LuaWin>(L)->mRect);
  return 1;
}

int SetBounds(lua_State* L) {
  // Two arguments: the receiver and the new rectangle.
  script::CheckCount(L, 2);
  LuaWin* self = Receiver<LuaWin>(L);
  // The field is assigned only once the value has been converted, so a throw there leaves the old
  // rectangle in place.
  self->mRect = LuaValueTypeExtend::CheckRectValue(L, 2);
  return 0;
}

}  // namespace

void LuaWin::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginClass<LuaWin>("LuaWin", "LuaContainer");
  r.Metamethod("__eq", &LuaManager::op_Equality);
  r.Metamethod("__tostring", &script::ObjectToString);
  r.Property<&LuaWin::CheckPanel, nullptr>("panel");
  r.Property<&LuaWin::anima, &LuaWin::set_anima>("anima");
  r.Property<&LuaWin::depth, &LuaWin::set_depth>("depth");
  r.Property<&LuaWin::alpha, &LuaWin::set_alpha>("alpha");
  r.Property<&LuaWin::mAutoHide>("autoHide");
  // Reads take the field directly, but writes must go through set_isFloat: storing the flag alone
  // would leave the press handler's subscription out of step with it.
  r.Property<&LuaWin::mIsFloat, &LuaWin::set_isFloat>("isFloat");
  r.Property<&LuaWin::mFloatLower>("floatLower");
  r.Property<&LuaWin::mIsFixed>("isFixed");
  r.Property<&LuaWin::mIsBackLayer>("isBackLayer");
  r.Property<&LuaWin::mNoCover>("noCover");
  r.Property<&LuaWin::mMutex>("mutex");
  r.Property<&LuaWin::mSort>("sort");
  r.Property<&LuaWin::mLifeTime>("lifeTime");
  r.Property<&LuaWin::mSizeStyle>("sizeStyle");
  r.Property("bounds", &GetBounds, &SetBounds);
  r.EndClass();
}

void LuaPage::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginClass<LuaPage>("LuaPage", "LuaContainer");
  r.Metamethod("__eq", &LuaManager::op_Equality);
  r.Metamethod("__tostring", &script::ObjectToString);
  // Repeated from LuaWin because LuaPage derives from LuaContainer and so inherits none of the
  // window's properties.
  r.Property<&LuaPage::anima, &LuaPage::set_anima>("anima");
  r.Property<&LuaPage::mMutex>("mutex");
  r.Property<&LuaPage::mLifeTime>("lifeTime");
  r.EndClass();
}

}  // namespace orlith
