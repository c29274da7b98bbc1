// components/toolkit/nui_lua_widget.cpp
#include "components/toolkit/nui_lua_widget.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "host/lua_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/script/checks.h"
#include "platform/script/guard.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/script/script_error.h"
#include "platform/script/universe_lock.h"
#include "platform/script/value_types.h"
#include "platform/toolkit/draw_call.h"

namespace orlith {

// The geometry function is not among the reflected fields: scripts store it through the OnFill
// property, and Dispose lets it go.
ENGINE_DEFINE_TYPE(NUILuaWidget, "Orlith.NUILuaWidget", "Orlith.Components")

ENGINE_REFLECT(NUILuaWidget) {
  r.Field("mTexture", &NUILuaWidget::mTexture, toolkit::kLinkField);
  r.Field("mShader", &NUILuaWidget::mShader, toolkit::kLinkField);
  r.Field("isActualBounds", &NUILuaWidget::isActualBounds);
}

// With isActualBounds set, the box comes from mPosMin and mPosMax, which ReadResults refreshes
// after a good fill. A minimum of (0, 0) and a maximum of (10, 20) give (0, 0), (0, 20), (10, 20),
// (10, 0), all at z 0. The returned reference is to one member array, so the next call overwrites
// it.
const NUILuaWidget::Corners& NUILuaWidget::localCorners() const {
  if (!isActualBounds) return toolkit::Widget::localCorners();
  actualCorners_ = {engine::Vector3(mPosMin.x, mPosMin.y, 0), engine::Vector3(mPosMin.x, mPosMax.y, 0),
                    engine::Vector3(mPosMax.x, mPosMax.y, 0), engine::Vector3(mPosMax.x, mPosMin.y, 0)};
  return actualCorners_;
}

toolkit::DrawCall* NUILuaWidget::OwnDrawCall() const {
  toolkit::DrawCall* dc = drawCall();
  // A draw call shared with other widgets must not be changed directly, since their look would
  // change too; null sends the setters to Rebatch instead.
  return dc && dc->widgetCount == 1 && !mMat ? dc : nullptr;
}

void NUILuaWidget::set_material(engine::Ref<engine::Material> m) {
  if (m == mMat) return;
  // While a material is set, shader() reads the material's, so the widget's own is dropped and
  // cannot come back when the material is cleared.
  mShader = nullptr;
  mMat = std::move(m);
  Rebatch();
}

engine::Ref<engine::Texture> NUILuaWidget::mainTexture() const {
  // The widget's own texture wins over the material's; setting it to null falls back to the
  // material.
  if (mTexture) return mTexture;
  if (mMat) return mMat->mainTexture();
  return nullptr;
}

void NUILuaWidget::set_mainTexture(engine::Ref<engine::Texture> t) {
  if (t == mTexture) return;
  mTexture = std::move(t);
  if (toolkit::DrawCall* dc = OwnDrawCall()) {
    dc->set_mainTexture(mTexture);
  } else {
    Rebatch();
  }
}

engine::Ref<engine::Shader> NUILuaWidget::shader() const { return mMat ? mMat->shader() : mShader; }

void NUILuaWidget::set_shader(engine::Ref<engine::Shader> s) {
  // Compared with the shader in effect, so asking for the one the material already uses keeps that
  // material.
  if (s == shader()) return;
  mShader = std::move(s);
  if (toolkit::DrawCall* dc = OwnDrawCall()) {
    dc->set_shader(mShader);
  } else {
    // shader() prefers the material's, so the new shader takes effect only once the material is
    // gone. The material's texture goes with it, leaving mTexture as the sole source for
    // mainTexture().
    mMat = nullptr;
    Rebatch();
  }
}

// ---------------------------------------------------------------------------
// The held function

void NUILuaWidget::Dispose() {
  // A held state marks that there is something to release, so repeated calls do nothing.
  if (!mLuaState) return;
  // Moving the pointer out keeps the state alive to the end of this method and makes a nested call
  // return at once.
  std::shared_ptr<script::LuaState> state = std::move(mLuaState);
  // A closed state took its registry with it, so only an open one gets the reference back. The
  // notice is removed in both cases.
  if (mFuncRef > 0 && state->IsOpen()) {
    script::UniverseGuard universe(state->L());
    luaL_unref(state->L(), LUA_REGISTRYINDEX, mFuncRef);
  }
  mFuncRef = 0;
  state->OnDestroyed().Remove(shutdownHandler_);
  shutdownHandler_ = 0;
}

void NUILuaWidget::SetFunction(lua_State* L, int index, std::shared_ptr<script::LuaState> state) {
  // luaL_ref pops this copy, so the caller's stack ends as it began.
  lua_pushvalue(L, index);
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  // The old function goes only after the new reference is taken. Dispose also clears mLuaState and
  // mFuncRef, so it has to run before they are assigned.
  Dispose();
  mLuaState = std::move(state);
  mFuncRef = ref;
  // The handler holds a bare pointer to the widget, which is why OnDestroy must call Dispose to
  // remove it.
  shutdownHandler_ = mLuaState->OnDestroyed().Add([this] { Dispose(); });
}

// The shutdown notice must not reach a widget that is gone.
void NUILuaWidget::OnDestroy() {
  Dispose();
  toolkit::Widget::OnDestroy();
}

// ---------------------------------------------------------------------------
// Filling

namespace {

// Clamped to 0..1, scaled and rounded to nearest, halves to even.
uint8_t ToByte(float c) { return static_cast<uint8_t>(std::nearbyint(std::clamp(c, 0.0f, 1.0f) * 255.0f)); }

// Appends element 1..n of the table at `index` through `read`; false at the first
// element that is not of the value type `code`. Nil adds nothing.
template <class T, class Read>
bool AppendArray(lua_State* L, int index, int code, std::vector<T>& out, Read read) {
  if (lua_isnil(L, index)) return true;
  if (!lua_istable(L, index)) return false;
  // The length operator sets the count, so a nil hole inside it fails the type check below and
  // rejects the list.
  const int n = static_cast<int>(lua_objlen(L, index));
  for (int i = 1; i <= n; ++i) {
    lua_rawgeti(L, index, i);
    const bool ok = script::ValueTypeOf(L, -1) == code;
    if (ok) out.push_back(read(L, -1));
    lua_pop(L, 1);
    // Elements appended before the bad one stay in `out`; ReadResults cuts them off again.
    if (!ok) return false;
  }
  return true;
}

}  // namespace

void NUILuaWidget::ReadResults(lua_State* L, int top, toolkit::UIGeometry& g, int32_t firstVertex,
                               int32_t firstIndex) {
  // The lists are read in order and the first bad one stops the rest, so the counts logged below
  // can be 0 for lists that were never read.
  const bool ok =
      AppendArray(L, top + 1, script::ValueTypeCode::Vector3, g.verts(), script::CheckVector3) &&
      AppendArray(L, top + 2, script::ValueTypeCode::Vector2, g.uvs(), script::CheckVector2) &&
      AppendArray(L, top + 3, script::ValueTypeCode::Color, g.colors(), [](lua_State* s, int i) {
        const engine::Color c = script::CheckColor(s, i);
        return engine::Color32{ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
      });
  // Counts are taken from where this fill began, as the buffers may already hold earlier vertices.
  // With firstVertex 4 and sizes 8, 8 and 6, four vertices were added but only two colours, so all
  // three lists go back to 4.
  const size_t added = g.verts().size() - static_cast<size_t>(firstVertex);
  const size_t first = static_cast<size_t>(firstVertex);
  // Short uv or colour lists would leave the buffer unable to draw what it holds.
  if (!ok || g.uvs().size() - first != added || g.colors().size() - first != added) {
    const std::string counts = std::to_string(added) + ", " + std::to_string(g.uvs().size() - first) + ", " +
                               std::to_string(g.colors().size() - first);
    // Discard cuts by the vertex count; the other two lists are cut to the same offset.
    g.uvs().resize(std::min(g.uvs().size(), first));
    g.colors().resize(std::min(g.colors().size(), first));
    g.Discard(firstVertex, firstIndex);
    // Logged once per widget, because a faulty script would otherwise repeat it at each fill.
    if (!unequalLogged_) {
      unequalLogged_ = true;
      engine::Log::Error("NUILuaWidget.OnFill: the vertex, uv and colour lists differ (" + counts +
                         "); nothing is drawn");
    }
    return;
  }
  g.GenerateQuardIndices(firstVertex);
  // A rejected fill returns earlier, so the bounds of the last good one stay in use.
  if (isActualBounds) g.GetVertsMinMax(mPosMin, mPosMax, 0);
}

void NUILuaWidget::OnFill(toolkit::UIGeometry& g) {
  // Leaves before BeginFill, so the geometry is not touched without a texture.
  if (!mainTexture()) return;
  const FillStart start = BeginFill(g);
  if (mFuncRef > 0 && mLuaState && mLuaState->IsOpen()) {
    lua_State* L = mLuaState->L();
    script::UniverseGuard universe(L);
    const int top = lua_gettop(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, mFuncRef);
    // Asking for exactly three results makes Lua pad missing ones with nil, which AppendArray
    // takes as an empty list. A function returning nothing therefore adds no vertices and logs no
    // error.
    if (lua_pcall(L, 0, 3, 0) != 0) {
      size_t length = 0;
      const char* text = lua_tolstring(L, -1, &length);
      // Copied before the stack is reset, since the text belongs to Lua and may be collected once
      // its value is popped.
      std::string message = text ? std::string(text, length) : std::string("error object is not a string");
      lua_settop(L, top);
      throw script::ScriptError(message);
    }
    try {
      ReadResults(L, top, g, start.vertex, start.index);
    } catch (...) {
      // The stack is restored on the exception path too, so a failed read leaves no results behind
      // on the shared state.
      lua_settop(L, top);
      throw;
    }
    lua_settop(L, top);
  }
  EndFill(g, start);
}

// ---------------------------------------------------------------------------
// Script class

namespace {

constexpr std::string_view kClass = "UILuaWidget";

// Another class raises the binding layer's type error; nil or a destroyed widget
// gives null (skipped).
NUILuaWidget* ToWidget(lua_State* L) { return script::CheckObject<NUILuaWidget>(L, 1); }

// Puts the setter's signature before the reason, so the script error shows which call failed.
[[noreturn]] void Raise(lua_State* L, std::string_view why) {
  const std::string text = "UILuaWidget.set_onFill(UILuaWidget w, LuaFunction onFill = nil), " + std::string(why);
  script::RaiseError(L, text);
}

int GetOnFill(lua_State* L) {
  if (lua_gettop(L) != 1) script::InvalidArguments(L, kClass, "get_onFill");
  NUILuaWidget* w = ToWidget(L);
  // A reference number has meaning only in the registry it came from, so a caller from another
  // state gets nil, as does a null widget or one without a function.
  if (w && w->mFuncRef > 0 && w->mLuaState && script::LuaState::From(L) == w->mLuaState.get()) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, w->mFuncRef);
  } else {
    lua_pushnil(L);
  }
  return 1;
}

int SetOnFill(lua_State* L) {
  if (lua_gettop(L) != 2) script::InvalidArguments(L, kClass, "set_onFill");
  NUILuaWidget* w = ToWidget(L);
  if (!w) return 0;
  if (lua_isfunction(L, 2)) {
    // The state is fetched on each call, and the widget then shares ownership of it through
    // SetFunction.
    std::shared_ptr<script::LuaState> main = LuaManager::mainState();
    if (!main || !main->IsOpen()) {
      Raise(L, "the State was Disposed");
    }
    // The reference is taken where the function lives: one of another state would
    // be read from the main state's registry as something else.
    if (script::LuaState::From(L) != main.get()) {
      Raise(L, "the function is not of the main State");
    }
    w->SetFunction(L, 2, std::move(main));
  } else if (lua_isnil(L, 2)) {
    // Nil removes the function; a value of another type matches neither branch and leaves the held
    // one in place.
    w->Dispose();
  }
  return 0;
}

}  // namespace

void NUILuaWidget::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginClass<NUILuaWidget>("NUILuaWidget");
  r.Metamethod("__eq", &LuaManager::op_Equality);
  r.Metamethod("__tostring", &script::ObjectToString);
  r.Property("OnFill", &GetOnFill, &SetOnFill);
  r.EndClass();
}

}  // namespace orlith
