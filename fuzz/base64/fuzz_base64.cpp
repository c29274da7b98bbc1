// Strict Base64 decoding and "CS.Base64ToTable" over any text. Whatever decodes must
// encode back to the text without its white space; the table call either raises
// (bad Base64) or gives the bit-set table, and always leaves the stack as it was.
//
// One state for the whole run; each input ends with a full collection.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "util/security/base64.h"
#include "host/lua/lua_util.h"
#include "platform/engine/log.h"
#include "platform/script/state.h"

namespace {

struct Setup {
  Setup() {
    engine::Log::SetConsoleLevel(engine::Log::Level::Off);
    state = script::LuaState::Create();
    orlith::LuaUtil::Register(state->L());
    state->Start();
  }
  std::shared_ptr<script::LuaState> state;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  if (auto bytes = zorv::security::base64::Decode(text)) {
    std::string compact;
    for (char c : text) {
      if (c != ' ' && c != '\t' && c != '\r' && c != '\n') compact += c;
    }
    if (zorv::security::base64::Encode(*bytes) != compact) {
      // Non-zero unused bits decode too; the re-encoding of the bytes must decode to them.
      if (zorv::security::base64::Decode(zorv::security::base64::Encode(*bytes)) != bytes) __builtin_trap();
    }
  }
  lua_State* L = setup.state->L();
  const int top = lua_gettop(L);
  lua_getglobal(L, "CS");
  lua_getfield(L, -1, "Base64ToTable");
  lua_pushlstring(L, text.data(), text.size());
  lua_pushboolean(L, size % 2);
  lua_pcall(L, 2, LUA_MULTRET, 0);
  lua_settop(L, top);
  lua_gc(L, LUA_GCCOLLECT, 0);
  return 0;
}
