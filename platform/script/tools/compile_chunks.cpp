// Compiles the script layer's start-up Lua modules at build time into a C++ source
// of bytecode constants (one per module, in name order, plus a table). A state then
// loads each module without parsing it; the bytecode keeps its debug information, so
// errors and tracebacks name "<module>.lua" and its lines as the source would.
//
//   compile_chunks OUTPUT.cpp a.lua b.lua ...
// A module that does not compile fails the build with the compiler's message.

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "platform/script/lua.h"

namespace {

int Collect(lua_State*, const void* p, size_t size, void* ud) {
  auto* out = static_cast<std::string*>(ud);
  out->append(static_cast<const char*>(p), size);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: compile_chunks OUTPUT.cpp module.lua...\n");
    return 2;
  }
  const std::string output = argv[1];
  std::vector<std::filesystem::path> inputs(argv + 2, argv + argc);
  std::sort(inputs.begin(), inputs.end(),
            [](const auto& a, const auto& b) { return a.stem().string() < b.stem().string(); });

  lua_State* L = luaL_newstate();
  std::ostringstream body, table;
  body << "// Generated from platform/script/lua/*.lua by compile_chunks; do not edit.\n"
          "#include \"platform/script/detail/embedded.h\"\n\nnamespace script::detail {\nnamespace {\n";
  for (size_t i = 0; i < inputs.size(); ++i) {
    std::ifstream in(inputs[i], std::ios::binary);
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!in.good() && !in.eof()) {
      std::fprintf(stderr, "compile_chunks: cannot read %s\n", inputs[i].c_str());
      return 1;
    }
    const std::string name = inputs[i].stem().string();
    const std::string chunkName = "@" + name + ".lua";
    if (luaL_loadbuffer(L, source.data(), source.size(), chunkName.c_str()) != 0) {
      std::fprintf(stderr, "compile_chunks: %s\n", lua_tostring(L, -1));
      return 1;
    }
    std::string bytecode;
    if (lua_dump(L, Collect, &bytecode) != 0 || bytecode.empty()) {
      std::fprintf(stderr, "compile_chunks: cannot dump %s\n", inputs[i].c_str());
      return 1;
    }
    lua_pop(L, 1);
    body << "const unsigned char kChunk" << i << "[] = {";
    for (size_t b = 0; b < bytecode.size(); ++b) {
      body << (b % 24 == 0 ? "\n    " : " ") << static_cast<unsigned>(static_cast<unsigned char>(bytecode[b])) << ',';
    }
    body << "\n};\n";
    table << "      {\"" << name << "\", reinterpret_cast<const char*>(kChunk" << i << "), sizeof(kChunk" << i
          << ")},\n";
  }
  lua_close(L);
  body << "}  // namespace\n\nstd::span<const EmbeddedScript> EmbeddedScripts() {\n"
          "  static const EmbeddedScript scripts[] = {\n"
       << table.str() << "  };\n  return scripts;\n}\n\n}  // namespace script::detail\n";

  // Rewritten only when it changes, so an unchanged module rebuilds nothing.
  const std::string text = body.str();
  {
    std::ifstream old(output, std::ios::binary);
    const std::string previous((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>());
    if (old && previous == text) return 0;
  }
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << text;
  return out.good() ? 0 : 1;
}
