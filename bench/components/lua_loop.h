// bench/components/lua_loop.h
#pragma once
// A Lua loop compiled once and run kLoopCalls times per timed iteration, for the
// benchmarks that compare a scripted call with its hand-written C API anchor.
// Batch stands apart (and by that name) so that count_instructions.sh can count
// exactly one run of the loop under callgrind.

#include <benchmark/benchmark.h>

#include <string>

#include "platform/script/lua.h"

namespace orlith::bench {

inline constexpr int kLoopCalls = 1000;

[[gnu::noinline]] inline bool Batch(lua_State* L, int fn) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, fn);
  lua_pushinteger(L, kLoopCalls);
  if (lua_pcall(L, 1, 1, 0) != 0) return false;
  benchmark::DoNotOptimize(lua_touserdata(L, -1));
  lua_settop(L, 0);
  return true;
}

// Runs the statement `body` (which may assign the local r, returned) in the loop.
inline void RunLoop(benchmark::State& s, lua_State* L, const std::string& body) {
  const std::string code = "return function(n) local r for i = 1, n do " + body + " end return r end";
  if (luaL_loadstring(L, code.c_str()) != 0 || lua_pcall(L, 0, 1, 0) != 0) {
    s.SkipWithError(lua_tostring(L, -1));
    lua_settop(L, 0);
    return;
  }
  const int fn = luaL_ref(L, LUA_REGISTRYINDEX);
  for (auto _ : s) {
    if (!Batch(L, fn)) {
      s.SkipWithError(lua_tostring(L, -1));
      break;
    }
  }
  luaL_unref(L, LUA_REGISTRYINDEX, fn);
  s.SetItemsProcessed(s.iterations() * kLoopCalls);
}

}  // namespace orlith::bench
