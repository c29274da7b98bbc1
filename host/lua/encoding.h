// host/lua/encoding.h
#pragma once
// Engine.Encoding: a text encoding for scripts ("STR.UTF8", "STR.ASCII",
// "STR.GetEncoding"), on an ICU converter. Code pages map to ICU names (65001 UTF-8,
// 1200/1201 UTF-16LE/BE, 936 GBK, 54936 GB18030, 950 Big5, 932 Shift_JIS, 1252
// windows-1252, 20127 US-ASCII, 28591 ISO-8859-1, 949 windows-949, 12000 UTF-32LE;
// any other n "cp<n>"); names are ICU's (aliases included). Unknown ones throw.
// Main thread only, like every script object.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/object.h"
#include "platform/script/lua.h"

namespace orlith {

class Encoding : public engine::Object {
  ENGINE_OBJECT(Encoding, engine::Object)

 public:
  Encoding() = default;
  // Throws std::invalid_argument for a code page or name ICU does not know.
  static engine::Ref<Encoding> ForCodePage(int32_t codePage);
  static engine::Ref<Encoding> ForName(std::string_view name);

  // Texts are UTF-8 on our side; characters the encoding lacks become its
  // substitute, malformed input U+FFFD.
  std::vector<uint8_t> GetBytes(std::string_view text) const;
  std::string GetString(std::span<const uint8_t> bytes) const;
  const std::string& WebName() const { return webName_; }
  int32_t CodePage() const { return codePage_; }

  static void Register(lua_State* L);

 private:
  std::string icuName_;
  std::string webName_;
  int32_t codePage_ = 0;
};

}  // namespace orlith
