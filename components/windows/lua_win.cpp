/*
 * Connects windows and pages to their Lua tables. Public actions such as Open or Refresh call a
 * named script function, while binding copies the C++ settings into the table with raw writes
 * before the base class continues. A floating window also listens to global presses and asks its
 * script to exit when one lands outside it; a single subscription id tracks that listener, and it
 * is dropped on dispose and on destroy. Panel, transform and animation references are looked up on
 * demand and looked up again once dead.
 */
#include "components/windows/lua_win.h"

#include <exception>
#include <stdexcept>

#include "components/windows/detail/stack_top.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "platform/engine/transform.h"
#include "platform/script/objects.h"
#include "platform/script/value_types.h"
#include "platform/script/universe_lock.h"
#include "platform/toolkit/global_press.h"

namespace orlith {

ENGINE_DEFINE_ENUM(LuaWin::SizeStyle, "Orlith.LuaWin.SizeStyle", "Orlith.Components",
                   {"Calc", LuaWin::SizeStyle::Calc}, {"Empty", LuaWin::SizeStyle::Empty},
                   {"FullScreen", LuaWin::SizeStyle::FullScreen}, {"Custom", LuaWin::SizeStyle::Custom})

ENGINE_DEFINE_TYPE(LuaWin, "Orlith.LuaWin", "Orlith.Components")

ENGINE_REFLECT(LuaWin) {
  // OnBindLua writes these same field names into the Lua table by hand, so a field added, renamed
  // or removed here needs the matching change there.
  r.Field("mAutoHide", &LuaWin::mAutoHide);
  r.Field("mIsFloat", &LuaWin::mIsFloat);
  r.Field("mFloatLower", &LuaWin::mFloatLower);
  r.Field("mIsFixed", &LuaWin::mIsFixed);
  r.Field("mIsBackLayer", &LuaWin::mIsBackLayer);
  r.Field("mNoCover", &LuaWin::mNoCover);
  r.Field("mMutex", &LuaWin::mMutex);
  r.Field("mSort", &LuaWin::mSort);
  r.Field("mLifeTime", &LuaWin::mLifeTime);
  r.Field("mSizeStyle", &LuaWin::mSizeStyle);
  r.Field("mRect", &LuaWin::mRect);
  r.Field("mAnima", &LuaWin::mAnima);
  r.Method("Close", &LuaWin::Close);
  r.Method("Return", &LuaWin::Return);
  r.Method("Refresh", &LuaWin::Refresh);
  r.Method("Help", &LuaWin::Help);
}

ENGINE_DEFINE_TYPE(LuaPage, "Orlith.LuaPage", "Orlith.Components")

ENGINE_REFLECT(LuaPage) {
  r.Field("mAnima", &LuaPage::mAnima);
  r.Field("mMutex", &LuaPage::mMutex);
  r.Field("mLifeTime", &LuaPage::mLifeTime);
  r.Method("Show", &LuaPage::Show);
  r.Method("Hide", &LuaPage::Hide);
  r.Method("Refresh", &LuaPage::Refresh);
  r.Method("Help", &LuaPage::Help);
}

namespace {

// t[key] = the value on top, raw; t at `table`.
void RawSet(lua_State* L, int table, const char* key) {
  // lua_rawset wants the key below the value, hence the swap. It pops both, so each push paired
  // with RawSet leaves the stack level. `table` must be an absolute index, as the pushed key would
  // shift a relative one. Being raw, the write does not trigger __newindex.
  lua_pushstring(L, key);
  lua_insert(L, -2);
  lua_rawset(L, table);
}

}  // namespace

// ---------------------------------------------------------------------------
// LuaWin

LuaWin::~LuaWin() = default;

// Leaves exactly one value on the stack on each normal return, a rectangle or nil, which is what
// RawSet then consumes.
void LuaWin::PushRect(lua_State* L, const engine::Rect& r) {
  try {
    script::PushValue(L, r);
  } catch (const std::logic_error&) {  // no rectangle module
    lua_pushnil(L);
    return;
  }
  // A failing constructor leaves its (logged) error text: no rectangle either.
  if (lua_type(L, -1) == LUA_TSTRING) {
    // Setting the top to -2 pops one value, the error text, so the nil takes its place.
    lua_settop(L, -2);
    lua_pushnil(L);
  }
}

// The span covers the single by-value argument and is valid only for the duration of this call.
void LuaWin::Open(engine::Value arg) { CallFunction(Func_Enter, std::span<const engine::Value>(&arg, 1)); }
void LuaWin::Close() { CallFunction(Func_Exit); }
void LuaWin::Return() {
  // The exit function is the fallback when CallFunction reports false for the return function.
  if (!CallFunction(Func_Return)) CallFunction(Func_Exit);
}
void LuaWin::Refresh() { CallFunction(Func_Refresh); }
void LuaWin::Help() { CallFunction(Func_Help); }

engine::Transform* LuaWin::cachedTransform() {
  if (!mTrans.Live()) mTrans = engine::Ref<engine::Transform>(transform());
  return mTrans.Get();
}

toolkit::Panel* LuaWin::CheckPanel() {
  // Without an object or a panel the result is null; depth and alpha then read as 0 and their
  // setters do nothing.
  if (!mPanel.Live() && gameObject()) mPanel = gameObject()->GetComponent<toolkit::Panel>();
  return mPanel.Get();
}

int32_t LuaWin::depth() {
  toolkit::Panel* p = CheckPanel();
  return p ? p->depth() : 0;
}
void LuaWin::set_depth(int32_t depth) {
  if (toolkit::Panel* p = CheckPanel()) p->set_depth(depth);
}
float LuaWin::alpha() {
  toolkit::Panel* p = CheckPanel();
  return p ? p->alpha() : 0;
}
void LuaWin::set_alpha(float alpha) {
  if (toolkit::Panel* p = CheckPanel()) p->set_alpha(alpha);
}

AnimationAdapter* LuaWin::anima() {
  if (!mAnima.Live() && gameObject()) mAnima = gameObject()->GetComponent<AnimationAdapter>();
  return mAnima.Get();
}

void LuaWin::set_isFloat(bool on) {
  // Only the C++ flag and the subscription change here; the table's mIsFloat is the copy taken
  // when the table was bound.
  mIsFloat = on;
  if (on) {
    Subscribe();
  } else {
    Unsubscribe();
  }
}

void LuaWin::Subscribe() {
  // A non-zero id means already subscribed, so turning float on twice, or binding after
  // set_isFloat, still leaves one handler.
  if (pressId_ != 0) return;
  // The handle keeps the memory, not the window: step 1 of the handler finds it dead.
  pressId_ = toolkit::OnGlobalPress().Add([self = engine::Ref<LuaWin>(this)](engine::GameObject* go, bool pressed) {
    self.Raw()->OnGlobalPress(go, pressed);
  });
}

void LuaWin::Unsubscribe() {
  if (pressId_ == 0) return;
  // The id is cleared while the argument is evaluated, before Remove runs, so another Unsubscribe
  // finds 0 and returns.
  toolkit::OnGlobalPress().Remove(std::exchange(pressId_, 0));
}

void LuaWin::OnBindLua() {
  int ref = 0;
  lua_State* L = nullptr;
  // An error while filling the table is held back so that a floating window still subscribes, and
  // is rethrown after that. The base bind is skipped in that case.
  std::exception_ptr failed;
  if (CheckTable(ref, L)) {
    script::UniverseGuard universe(L);  // a bind may come from outside a script call
    detail::StackTop restore(L);
    try {
      if (!lua_checkstack(L, 4)) throw script::ScriptError("LuaWin.OnBindLua: the Lua stack cannot grow");
      lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
      // Taken as an absolute index, since every push below would move a relative one.
      const int t = lua_gettop(L);
      // The comma operator guarantees that the push is complete before RawSet runs. The table
      // receives copies: later changes to the C++ fields do not reach it through these writes.
      lua_pushboolean(L, mAutoHide), RawSet(L, t, "mAutoHide");
      lua_pushboolean(L, mIsFloat), RawSet(L, t, "mIsFloat");
      lua_pushboolean(L, mFloatLower), RawSet(L, t, "mFloatLower");
      lua_pushboolean(L, mIsFixed), RawSet(L, t, "mIsFixed");
      lua_pushboolean(L, mIsBackLayer), RawSet(L, t, "mIsBackLayer");
      lua_pushboolean(L, mNoCover), RawSet(L, t, "mNoCover");
      lua_pushnumber(L, mMutex), RawSet(L, t, "mMutex");
      lua_pushnumber(L, mSort), RawSet(L, t, "mSort");
      lua_pushnumber(L, mLifeTime), RawSet(L, t, "mLifeTime");
      // Lua has the style as its plain number, not as an enum object.
      lua_pushnumber(L, static_cast<int32_t>(mSizeStyle)), RawSet(L, t, "mSizeStyle");
      PushRect(L, mRect), RawSet(L, t, "mRect");
      // Without an adapter the key is left as it is, in contrast to LuaPage, which clears its key.
      if (AnimationAdapter* a = anima()) script::PushObject(L, a), RawSet(L, t, "mAnima");
    } catch (...) {
      failed = std::current_exception();
    }
  }
  if (mIsFloat) Subscribe();
  if (failed) std::rethrow_exception(failed);
  // Runs last, so the settings are already in the table when the base class continues the bind.
  LuaCmp::OnBindLua();
}

void LuaWin::OnDispose() {
  // The listener goes first, so no press can call into the script once the base has begun
  // disposing.
  Unsubscribe();
  LuaCmp::OnDispose();
}

void LuaWin::OnDestroy() {
  // A window that never bound a table is not disposed; its handler leaves here.
  Unsubscribe();
  LuaContainer::OnDestroy();
}

void LuaWin::OnGlobalPress(engine::GameObject* pressed, bool isPressed) {
  if (destroyed()) {
    Unsubscribe();
    return;
  }
  // Acts on the press and ignores the release, so one click asks for at most one exit.
  if (!isPressed) return;
  engine::Transform* own = cachedTransform();
  engine::Transform* hit = pressed ? pressed->transform() : nullptr;
  // A press on something inside the window never closes it. A press that hit nothing has a null
  // `hit`, skips both exceptions and closes the window.
  if (own && hit && hit->IsChildOf(own)) return;
  if (mFloatLower && own && hit) {
    toolkit::Panel* mine = toolkit::Panel::Find(own);
    toolkit::Panel* theirs = toolkit::Panel::Find(hit);
    // With mFloatLower, a press on a strictly higher panel is ignored: for a window at depth 10, a
    // hit at 12 keeps it open, while 10 or 8 closes it. If either panel is missing, the window
    // closes.
    if (mine && theirs && theirs->depth() > mine->depth()) return;
  }
  CallFunction(Func_Exit);
}

// ---------------------------------------------------------------------------
// LuaPage

void LuaPage::Init(engine::Value data) { CallFunction(Func_Init, std::span<const engine::Value>(&data, 1)); }

AnimationAdapter* LuaPage::anima() {
  if (!mAnima.Live() && gameObject()) mAnima = gameObject()->GetComponent<AnimationAdapter>();
  return mAnima.Get();
}

void LuaPage::OnBindLua() {
  int ref = 0;
  lua_State* L = nullptr;
  // Unlike LuaWin, errors may leave at once here, as there is no subscription to complete first;
  // the guards restore the stack and release the lock.
  if (CheckTable(ref, L)) {
    script::UniverseGuard universe(L);  // a bind may come from outside a script call
    detail::StackTop restore(L);
    if (!lua_checkstack(L, 4)) throw script::ScriptError("LuaPage.OnBindLua: the Lua stack cannot grow");
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    const int t = lua_gettop(L);
    if (AnimationAdapter* a = anima()) {
      script::PushObject(L, a);
    } else {
      // Writing nil removes the key, so a table that is bound again does not keep an adapter that
      // is gone.
      lua_pushnil(L);
    }
    RawSet(L, t, "mAnim");
    lua_pushnumber(L, mMutex), RawSet(L, t, "mMutex");
    lua_pushnumber(L, mLifeTime), RawSet(L, t, "mLifeTime");
  }
  LuaCmp::OnBindLua();
}

}  // namespace orlith
