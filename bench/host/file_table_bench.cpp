// "File.ReadText" of a 1 MB UTF-8 file through real Lua, against the anchor of fread
// into a buffer plus lua_pushlstring. Report: ours / anchor.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "host/lua/lua_io.h"
#include "platform/script/state.h"

namespace {

// Arg 0: script-like ASCII text with a UTF-8 comment every 48 bytes; arg 1: text
// dense in UTF-8; arg 2: ASCII only.
const std::string& FilePath(int64_t kind) {
  // All three files are written on the first call, whichever kind is asked for; later calls only
  // return the stored path. The process id in the name keeps concurrent runs apart.
  static const std::string paths[3] = {[] {
    std::string p = "/tmp/orlith_file_table_bench_a." + std::to_string(::getpid());
    std::string text;
    while (text.size() < (1u << 20)) text += "local function f(a, b) return a + b end -- 注释\n";
    text.resize(1u << 20);
    while ((static_cast<unsigned char>(text.back()) & 0x80) != 0) text.pop_back();
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // closed before the path can be read back.
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }(), [] {
    std::string p = "/tmp/orlith_file_table_bench_m." + std::to_string(::getpid());
    std::string text;
    while (text.size() < (1u << 20)) text += "line of text with ünïcödé 中文 ";
    text.resize(1u << 20);
    // Continuation and lead bytes are both dropped, so trimming stops at an ASCII byte and may
    // take a whole character too: 28,339 phrases of 37 bytes leave 33 bytes, ending in a complete
    // 中, and the file ends up 1,048,573 bytes long.
    while ((static_cast<unsigned char>(text.back()) & 0xC0) == 0x80 || static_cast<unsigned char>(text.back()) >= 0xC0)
      text.pop_back();  // no cut sequence at the end
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }(), [] {
    std::string p = "/tmp/orlith_file_table_bench_p." + std::to_string(::getpid());
    std::string text;
    while (text.size() < (1u << 20)) text += "local function f(a, b) return a + b end -- sum\n";
    // Every byte is a whole character here, so this cut needs no trimming.
    text.resize(1u << 20);
    std::ofstream(p, std::ios::binary) << text;
    return p;
  }()};
  // The index is unchecked: kind must be 0, 1 or 2.
  return paths[kind];
}

void BM_ReadText_Ours(benchmark::State& state) {
  auto lua = script::LuaState::Create();
  orlith::LuaIO::Register(lua->L());
  lua->Start();
  lua_State* L = lua->L();
  lua_getglobal(L, "File");
  lua_getfield(L, -1, "ReadText");
  // An absolute index stays valid as the loop pushes and pops, and keeps the two lookups out of
  // the timing.
  const int fn = lua_gettop(L);
  for (auto _ : state) {
    lua_pushvalue(L, fn);
    lua_pushstring(L, FilePath(state.range(0)).c_str());
    lua_call(L, 1, 1);
    benchmark::DoNotOptimize(lua_tostring(L, -1));
    lua_pop(L, 1);
    lua_gc(L, LUA_GCSTEP, 0);
  }
  state.SetBytesProcessed(state.iterations() * (1 << 20));
  lua->Dispose();
}

void BM_ReadText_FreadPushlstring(benchmark::State& state) {
  auto lua = script::LuaState::Create();
  lua->Start();
  lua_State* L = lua->L();
  for (auto _ : state) {
    FILE* f = std::fopen(FilePath(state.range(0)).c_str(), "rb");
    std::fseek(f, 0, SEEK_END);
    const long size = std::ftell(f);
    std::fseek(f, 0, SEEK_SET);
    std::string buffer(static_cast<size_t>(size), '\0');
    // Shrinks to the bytes actually read, so a short read pushes no zero padding.
    buffer.resize(std::fread(buffer.data(), 1, buffer.size(), f));
    std::fclose(f);
    lua_pushlstring(L, buffer.data(), buffer.size());
    benchmark::DoNotOptimize(lua_tostring(L, -1));
    lua_pop(L, 1);
    // Same collector step as in the other loop, so both timings carry it.
    lua_gc(L, LUA_GCSTEP, 0);
  }
  state.SetBytesProcessed(state.iterations() * (1 << 20));
  lua->Dispose();
}

BENCHMARK(BM_ReadText_Ours)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_ReadText_FreadPushlstring)->Arg(0)->Arg(1)->Arg(2);

}  // namespace
