#include "host/lua/lua_str.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <exception>
#include <memory>
#include <stdexcept>
#include <string>

#include "core/system_extend.h"
#include "core/utf16.h"
#include "host/lua/detail/script_bytes.h"
#include "host/lua/detail/warned.h"
#include "host/lua/encoding.h"
#include "platform/engine/font.h"
#include "platform/engine/log.h"
#include "platform/script/array.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "util/security/base64.h"
#include "util/string_util.h"

namespace orlith {
namespace {

using detail::Warned;

// The count test of "Len", "TrimBOM" and "LDP", as a C++ failure so it is warned.
void RequireCount(lua_State* L, int n) {
  if (lua_gettop(L) != n) {
    throw std::invalid_argument("no overload for method takes '" + std::to_string(lua_gettop(L)) + "' arguments");
  }
}

int PushNil(lua_State* L) {
  lua_pushnil(L);
  return 1;
}

int Len(lua_State* L) {
  RequireCount(L, 1);
  auto text = script::CheckStringOrNil(L, 1);
  lua_pushinteger(L, text ? static_cast<lua_Integer>(Utf16Length(*text)) : 0);
  return 1;
}

int TrimBOM(lua_State* L) {
  RequireCount(L, 1);
  script::PushString(L, SystemExtend::TrimBOM(script::CheckString(L, 1)));
  return 1;
}

int LDP(lua_State* L) {
  RequireCount(L, 2);
  lua_pushnumber(L, SystemExtend::LevenshteinDistancePercent(script::CheckString(L, 1), script::CheckString(L, 2)));
  return 1;
}

int HasInvChar(lua_State* L) {
  const int n = lua_gettop(L);
  if (n == 1) {
    engine::Log::Warning("please use HasInvisibleChar(font, size) instead");
    lua_pushboolean(L, false);
    return 1;
  }
  if (n != 3) script::RaiseError(L, "String.HasInvisibleChar arg error");
  const std::string_view text = script::CheckString(L, 1);
  const engine::Font* font = script::CheckObject<engine::Font>(L, 2);
  const int32_t size = script::CheckInteger(L, 3);
  lua_pushboolean(L, SystemExtend::HasInvisibleChar(text, font, size));
  return 1;
}

int ByteToUTF8(lua_State* L) {
  if (lua_gettop(L) != 1) return PushNil(L);
  auto bytes = detail::ArrayBytes(L, 1);
  if (!bytes) return PushNil(L);
  detail::PushUtf8Text(L, bytes->span);
  return 1;
}

int UTF8ToByte(lua_State* L) {
  if (lua_gettop(L) != 1 || lua_type(L, 1) != LUA_TSTRING) return PushNil(L);
  const std::string_view text = script::CheckString(L, 1);
  // The text's UTF-8 as an encoder writes it: malformed input becomes U+FFFD.
  const std::string clean = detail::Utf16ToUtf8(detail::Utf8ToUtf16(text));
  detail::PushNewBytes(L, std::vector<uint8_t>(clean.begin(), clean.end()));
  return 1;
}

int UTF8ByteCount(lua_State* L) {
  const int n = lua_gettop(L);
  if (n == 0) {
    lua_pushinteger(L, 0);
    return 1;
  }
  const std::u16string text = detail::Utf8ToUtf16(script::CheckString(L, 1));
  const auto bytesOf = [](std::u16string_view units) { return static_cast<lua_Integer>(detail::Utf16ToUtf8(units).size()); };
  if (text.empty()) {
    lua_pushinteger(L, 0);
    return 1;
  }
  if (n == 1) {
    lua_pushinteger(L, bytesOf(text));
    return 1;
  }
  const int64_t length = static_cast<int64_t>(text.size());
  const int64_t start = std::max<int64_t>(0, script::CheckInteger(L, 2));
  const int64_t remaining = length - start;
  if (remaining < 2) {
    lua_pushinteger(L, 0);
    return 1;
  }
  const int64_t count = n >= 3 ? std::min<int64_t>(remaining, script::CheckInteger(L, 3)) : remaining;
  if (count < 0) throw std::out_of_range("Non-negative number required. (Parameter 'count')");
  if (count < length) {
    lua_pushinteger(L, bytesOf(std::u16string_view(text).substr(static_cast<size_t>(start), static_cast<size_t>(count))));
  } else {
    lua_pushinteger(L, bytesOf(text));
  }
  return 1;
}

int Base64ToByte(lua_State* L) {
  if (lua_gettop(L) != 1 || lua_type(L, 1) != LUA_TSTRING) return PushNil(L);
  detail::PushNewBytes(L, zorv::security::base64::DecodeOrThrow(script::CheckString(L, 1)));
  return 1;
}

int Base64ToJson(lua_State* L) {
  if (lua_gettop(L) != 1 || lua_type(L, 1) != LUA_TSTRING) return PushNil(L);
  const std::vector<uint8_t> bytes = zorv::security::base64::DecodeOrThrow(script::CheckString(L, 1));
  std::string out = "[";
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i) out += ',';
    out += std::to_string(bytes[i]);
  }
  out += ']';
  script::PushString(L, out);
  return 1;
}

int ToBase64(lua_State* L) {
  const int n = lua_gettop(L);
  if (n == 0) return PushNil(L);
  std::vector<uint8_t> bytes;
  if (lua_type(L, 1) == LUA_TNUMBER) {
    for (int i = 1; i <= n; ++i) bytes.push_back(static_cast<uint8_t>(script::CheckInteger(L, i) & 0xFF));
  } else if (lua_type(L, 1) == LUA_TSTRING) {
    const std::string_view s = script::CheckString(L, 1);
    bytes.assign(s.begin(), s.end());
  } else if (auto array = detail::ArrayBytes(L, 1)) {
    bytes.assign(array->span.begin(), array->span.end());
  } else {
    return PushNil(L);
  }
  if (bytes.empty()) return PushNil(L);
  script::PushString(L, zorv::security::base64::Encode(bytes));
  return 1;
}

int FilterEmoji(lua_State* L) {
  if (lua_gettop(L) != 1) {
    lua_pushliteral(L, "");
    return 1;
  }
  std::u16string text = detail::Utf8ToUtf16(script::CheckString(L, 1));
  // Every surrogate code unit goes, both halves of a pair included.
  std::erase_if(text, [](char16_t c) { return c >= 0xD800 && c <= 0xDFFF; });
  script::PushString(L, detail::Utf16ToUtf8(text));
  return 1;
}

int PushEncoding(lua_State* L, engine::Ref<Encoding> e) {
  script::PushObject(L, e.Get());
  return 1;
}

int UTF8(lua_State* L) { return PushEncoding(L, Encoding::ForCodePage(65001)); }
int ASCII(lua_State* L) { return PushEncoding(L, Encoding::ForCodePage(20127)); }

int GetEncoding(lua_State* L) {
  if (lua_gettop(L) == 0) return PushNil(L);
  if (lua_type(L, 1) == LUA_TNUMBER) return PushEncoding(L, Encoding::ForCodePage(script::CheckInteger(L, 1)));
  return PushEncoding(L, Encoding::ForName(script::CheckString(L, 1)));
}

// regexCn, compiled once.
const icu::RegexPattern& RegexCn() {
  static const std::unique_ptr<icu::RegexPattern> pattern = [] {
    UErrorCode status = U_ZERO_ERROR;
    UParseError where;
    std::unique_ptr<icu::RegexPattern> p(
        icu::RegexPattern::compile(icu::UnicodeString::fromUTF8("^[一-龥]{0,}$"), 0, where, status));
    if (U_FAILURE(status)) throw std::logic_error("regexCn does not compile");
    return p;
  }();
  return *pattern;
}

int IsMatchCnString(lua_State* L) {
  const int n = lua_gettop(L);
  if (n == 0 || lua_type(L, 1) != LUA_TSTRING) {
    lua_pushboolean(L, false);
    return 1;
  }
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(script::CheckString(L, 1));
  int32_t start = 0;
  if (n >= 2 && lua_type(L, 2) == LUA_TNUMBER) {
    start = script::CheckInteger(L, 2);
    if (start < 0 || start > text.length()) {
      script::RaiseError(L, "startat must be between 0 and the text's length: " + std::to_string(start));
    }
  }
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::RegexMatcher> m(RegexCn().matcher(text, status));
  if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
  // The region starts at the index, so "^" anchors there.
  m->region(start, text.length(), status);
  const bool found = m->find(status);
  if (U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
  lua_pushboolean(L, found);
  return 1;
}

int ParseUnicode(lua_State* L) {
  if (lua_gettop(L) == 0 || lua_type(L, 1) != LUA_TSTRING) return PushNil(L);
  script::PushString(L, zorv::util::StringUtil::ParseUnicode(script::CheckString(L, 1)));
  return 1;
}

}  // namespace

void LuaStr::Register(lua_State* L) {
  Encoding::Register(L);
  script::Registrar r(L);
  r.BeginModule();
  r.BeginStaticLib("STR");
  r.Function("Len", &Warned<&Len>);
  r.Function("TrimBOM", &Warned<&TrimBOM>);
  r.Function("LDP", &Warned<&LDP>);
  r.Function<&HasInvChar>("HasInvChar");
  r.Function("ByteToUTF8", &Warned<&ByteToUTF8>);
  r.Function("UTF8ToByte", &Warned<&UTF8ToByte>);
  r.Function("UTF8ByteCount", &Warned<&UTF8ByteCount>);
  r.Function("Base64ToByte", &Warned<&Base64ToByte>);
  r.Function("Base64ToJson", &Warned<&Base64ToJson>);
  r.Function("ToBase64", &Warned<&ToBase64>);
  r.Function<&FilterEmoji>("FilterEmoji");
  r.Function<&UTF8>("UTF8");
  r.Function<&ASCII>("ASCII");
  r.Function<&GetEncoding>("GetEncoding");
  r.Function<&IsMatchCnString>("IsMatchCnString");
  r.Function<&ParseUnicode>("ParseUnicode");
  r.EndStaticLib();
  r.EndModule();
}

}  // namespace orlith
