// The LuaSrf decoder over any bytes. Byte 0 holds the options (bit 0: weighted curve
// keys, bit 1: decode into a target table), the rest is the stream. Decoding never
// raises: it leaves exactly its results on the stack, one value or none.
//
// One state for the whole run, made before the first input; each input ends with a
// full collection, so what it made is freed before the leak check (whose scan does
// not reach into the Lua heap).
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "host/lua/value_type_extend.h"
#include "host/lua_srf.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/script/objects.h"
#include "platform/script/state.h"

namespace {

struct Setup {
  Setup() {
    engine::Log::SetConsoleLevel(engine::Log::Level::Off);
    holder = engine::GameObject::Create("fuzz");
    srf = holder->AddComponent<orlith::LuaSrf>();
    other = engine::GameObject::Create("referenced");
    srf->mObjs = {engine::Ref<engine::Object>(other.Get()), {}};
    state = script::LuaState::Create();
    state->Start();
    state->DoString(R"(
      Rect = {}
      local mt = { __index = Rect }
      function Rect.New(x, y, w, h) return setmetatable({ x = x, y = y, width = w, height = h }, mt) end
      function Rect.Get(r) return r.x, r.y, r.width, r.height end
      ValueType.Register(mt, 13)
    )", "rect");
    orlith::LuaValueTypeExtend::Register(state->L());
    script::PushObject(state->L(), srf.Get());
    lua_setglobal(state->L(), "srf");
    lua_gc(state->L(), LUA_GCCOLLECT, 0);
  }
  engine::Ref<engine::GameObject> holder, other;
  engine::Ref<orlith::LuaSrf> srf;
  std::shared_ptr<script::LuaState> state;
};

Setup* gSetup = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gSetup = new Setup();
  // Closed before the leak check at exit.
  std::atexit([] { gSetup->state->Dispose(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  lua_State* L = gSetup->state->L();
  lua_settop(L, 0);
  lua_getglobal(L, "srf");
  if (data[0] & 2) lua_newtable(L);
  gSetup->srf->mVer = (data[0] & 1) ? 1 : 0;
  gSetup->srf->mSrlzData.assign(data + 1, data + size);
  const int top = lua_gettop(L);
  const int results = gSetup->srf->Decode(L);
  if ((results != 0 && results != 1) || lua_gettop(L) != top + results) __builtin_trap();
  lua_settop(L, 0);
  lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}
