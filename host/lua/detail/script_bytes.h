// host/lua/detail/script_bytes.h
#pragma once
// The byte data of a script argument for the tables "CS", "STR" and "File": a Lua
// string's bytes as stored, a native byte array, or the bytes of a web request or a
// text asset. A writable array is worked on in
// place (the script sees the change); a read-only view is copied.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/script/lua.h"

namespace orlith::detail {

struct ScriptBytes {
  std::vector<uint8_t> owned;  // copies and decodings
  int arrayIndex = 0;          // stack index of the script's own writable array, else 0
  std::span<uint8_t> span;     // the bytes to work on: the array's or owned's

  static ScriptBytes Owned(std::vector<uint8_t> bytes) {
    ScriptBytes b;
    b.owned = std::move(bytes);
    b.span = b.owned;
    return b;
  }
};

// A native array of bytes at index (writable: in place; read-only: copied); none
// for anything else.
std::optional<ScriptBytes> ArrayBytes(lua_State* L, int index);
// The body of a web request object at index (a copy); none for anything else, and
// for a request without download handler (`isRequest` tells them apart).
std::optional<ScriptBytes> RequestBytes(lua_State* L, int index, bool* isRequest = nullptr);
// The bytes of a text asset object at index (a copy: the asset is shared); none for
// anything else.
std::optional<ScriptBytes> TextAssetBytes(lua_State* L, int index);
// A Lua string's bytes, Base64-decoded when `base64` (bad Base64 throws).
ScriptBytes StringBytes(lua_State* L, int index, bool base64);
// Pushes the bytes as a byte array: the script's own array again, else a new one.
void PushBytes(lua_State* L, ScriptBytes& bytes);
void PushNewBytes(lua_State* L, std::vector<uint8_t> bytes);
bool IsWellFormedUtf8(std::span<const uint8_t> bytes);
// Text as UTF-8 decoding sees it: malformed sequences become U+FFFD.
void PushUtf8Text(lua_State* L, std::span<const uint8_t> bytes);

}  // namespace orlith::detail
