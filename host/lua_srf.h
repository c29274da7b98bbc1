// host/lua_srf.h
#pragma once
// LuaSrf: a component carrying authored data for its object's script, a tagged byte
// stream (mSrlzData) and the engine objects it refers to by index (mObjs). Decode
// builds the Lua value of the stream straight on a state's stack: a tree of tables
// with numbers, strings, vectors, colours, rectangles, bounds, gradients and curves
// (as engine values), and object references. The stream form is in
// docs/srf-stream.md; nothing writes it at run time.
//
// Bad streams never fail the caller: unknown tags decode as nil, an object index
// past mObjs as nil, and a stream that ends early or is inconsistent ends the
// decoding with a message logged at exception level, the script receiving what was
// decoded so far. Every read is bounded by the stream's length, and the Lua stack
// grows by at most one slot per open table (refused, and logged, past the
// state's limit).
//
// Main thread of the state that decodes.

#include <cstdint>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/object.h"
#include "platform/script/lua.h"

namespace orlith {

class LuaSrf : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(LuaSrf, engine::ScriptBehaviour)

 public:
  static constexpr int MAX_ARR_LEN = 255;  // elements of one table: a one-byte count
  static constexpr int MAX_NM_LEN = 254;   // bytes of one key: its length + 1 fits a byte
  static constexpr float COLOR_M = 255.0f;

  // 1: curve keys carry weights; any other value: they do not.
  uint8_t mVer = 0;
  std::vector<engine::Ref<engine::Object>> mObjs;
  std::vector<uint8_t> mSrlzData;

  // Pushes the decoded value and returns 1, or returns 0 (nothing pushed) when the
  // stream is empty or fails before its first value. A table at stack index 2
  // receives the root table's elements in place of a new table, and is the value
  // pushed.
  int Decode(lua_State* L);

  // The script class "LuaSrf" (base: the class registered for the engine's script
  // component): "__eq", "__tostring" and "Decode" (srf:Decode([target])).
  static void Register(lua_State* L);
};

}  // namespace orlith
