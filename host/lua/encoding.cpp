/*
 * Turns UTF-8 script text into the bytes of a chosen encoding and back with ICU, with UTF-16 as
 * the middle form in both directions. The factories settle the ICU name, the web name and the code
 * page once, after ICU has opened the converter. The conversions then open a fresh converter from
 * the stored name, so calls share no conversion state. The Lua functions check the stack, call the
 * conversions and push the result, and Register ties them to the script class.
 */
#include "host/lua/encoding.h"

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include <memory>
#include <stdexcept>

#include "core/utf16.h"
#include "host/lua/detail/script_bytes.h"
#include "platform/script/array.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"

namespace orlith {
namespace {

struct CodePageName {
  int32_t codePage;
  const char* icu;
  const char* web;
};
constexpr CodePageName kCodePages[] = {
    {65001, "UTF-8", "utf-8"},        {1200, "UTF-16LE", "utf-16"},          {1201, "UTF-16BE", "utf-16BE"},
    {936, "GBK", "gb2312"},           {54936, "GB18030", "GB18030"},         {950, "Big5", "big5"},
    {932, "Shift_JIS", "shift_jis"},  {1252, "windows-1252", "Windows-1252"}, {20127, "US-ASCII", "us-ascii"},
    {28591, "ISO-8859-1", "iso-8859-1"}, {949, "windows-949", "ks_c_5601-1987"}, {12000, "UTF-32LE", "utf-32"},
};

struct ConverterCloser {
  void operator()(UConverter* c) const { ucnv_close(c); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

Converter Open(const std::string& name) {
  UErrorCode status = U_ZERO_ERROR;
  Converter c(ucnv_open(name.c_str(), &status));
  if (U_FAILURE(status) || !c) throw std::invalid_argument("'" + name + "' is not a supported encoding name.");
  return c;
}


}  // namespace

engine::Ref<Encoding> Encoding::ForCodePage(int32_t codePage) {
  for (const CodePageName& c : kCodePages) {
    if (c.codePage == codePage) {
      auto e = engine::New<Encoding>();
      e->icuName_ = c.icu;
      e->webName_ = c.web;
      e->codePage_ = codePage;
      // Opened only to throw here, at creation, if ICU lacks the converter; the temporary closes
      // at once.
      Open(e->icuName_);
      return e;
    }
  }
  if (codePage <= 0 || codePage > 65535) {
    throw std::invalid_argument("Valid values are between 0 and 65535, inclusive. (Parameter 'codepage')");
  }
  const std::string name = "cp" + std::to_string(codePage);
  UErrorCode status = U_ZERO_ERROR;
  Converter c(ucnv_open(name.c_str(), &status));
  if (U_FAILURE(status) || !c) throw std::invalid_argument("No data is available for encoding " + std::to_string(codePage) + ".");
  auto e = engine::New<Encoding>();
  e->icuName_ = name;
  e->webName_ = name;
  e->codePage_ = codePage;
  return e;
}

engine::Ref<Encoding> Encoding::ForName(std::string_view name) {
  const std::string n(name);
  Converter c = Open(n);
  UErrorCode status = U_ZERO_ERROR;
  const char* canonical = ucnv_getName(c.get(), &status);
  for (const CodePageName& cp : kCodePages) {
    UErrorCode s2 = U_ZERO_ERROR;
    Converter other(ucnv_open(cp.icu, &s2));
    const char* otherName = other ? ucnv_getName(other.get(), &s2) : nullptr;
    // Names are compared in ICU's canonical form, so an alias of a listed encoding gets the same
    // web name and code page as ForCodePage gives. A table entry ICU cannot open is passed over.
    if (otherName && canonical && std::string_view(otherName) == canonical) return ForCodePage(cp.codePage);
  }
  // An encoding outside the table keeps code page 0.
  auto e = engine::New<Encoding>();
  e->icuName_ = n;
  // ICU calls return at once on a status that already holds a failure, so it is reset before each
  // lookup.
  status = U_ZERO_ERROR;
  const char* mime = ucnv_getStandardName(n.c_str(), "MIME", &status);
  if (!mime) {
    status = U_ZERO_ERROR;
    mime = ucnv_getStandardName(n.c_str(), "IANA", &status);
  }
  e->webName_ = mime ? mime : n;
  return e;
}

std::vector<uint8_t> Encoding::GetBytes(std::string_view text) const {
  const std::u16string units = detail::Utf8ToUtf16(text);
  Converter c = Open(icuName_);
  UErrorCode status = U_ZERO_ERROR;
  // With no buffer ICU only reports the byte count, and the overflow status is then the expected
  // answer. For "é" in windows-1252 the UTF-8 bytes C3 A9 become one UTF-16 unit and need is 1;
  // the second call writes E9.
  const int32_t need = ucnv_fromUChars(c.get(), nullptr, 0, reinterpret_cast<const UChar*>(units.data()),
                                       static_cast<int32_t>(units.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
  std::vector<uint8_t> out(static_cast<size_t>(need));
  status = U_ZERO_ERROR;
  ucnv_fromUChars(c.get(), reinterpret_cast<char*>(out.data()), need, reinterpret_cast<const UChar*>(units.data()),
                  static_cast<int32_t>(units.size()), &status);
  // The buffer has exactly need bytes and no room for a terminator, so the not-terminated warning
  // is normal.
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) throw std::runtime_error(u_errorName(status));
  return out;
}

std::string Encoding::GetString(std::span<const uint8_t> bytes) const {
  Converter c = Open(icuName_);
  UErrorCode status = U_ZERO_ERROR;
  // need counts UTF-16 units here, not bytes: D6 D0 in GBK is one unit, U+4E2D, and leaves as the
  // three UTF-8 bytes E4 B8 AD.
  const int32_t need = ucnv_toUChars(c.get(), nullptr, 0, reinterpret_cast<const char*>(bytes.data()),
                                     static_cast<int32_t>(bytes.size()), &status);
  if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status)) throw std::runtime_error(u_errorName(status));
  std::u16string units(static_cast<size_t>(need), u'\0');
  status = U_ZERO_ERROR;
  ucnv_toUChars(c.get(), reinterpret_cast<UChar*>(units.data()), need, reinterpret_cast<const char*>(bytes.data()),
                static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status) && status != U_STRING_NOT_TERMINATED_WARNING) throw std::runtime_error(u_errorName(status));
  return detail::Utf16ToUtf8(units);
}

namespace {

Encoding* Self(lua_State* L) {
  Encoding* e = script::CheckObject<Encoding>(L, 1);
  if (!e) script::TypeError(L, 1, "Encoding");
  return e;
}

int LuaGetBytes(lua_State* L) {
  script::CheckCount(L, 2);
  script::PushArray(L, Self(L)->GetBytes(script::CheckString(L, 2)));
  return 1;
}

int LuaGetString(lua_State* L) {
  const int n = lua_gettop(L);
  // The count includes the receiver: bytes alone, or bytes with a zero-based index and a count.
  if (n != 2 && n != 4) script::CountError(L);
  Encoding* self = Self(L);
  auto bytes = detail::ArrayBytes(L, 2);
  if (!bytes) script::TypeError(L, 2, "number[]");
  // The span points into the script's array or into the buffer of bytes, so bytes has to stay
  // alive until GetString returns.
  std::span<const uint8_t> span = bytes->span;
  if (n == 4) {
    const int32_t index = script::CheckInteger(L, 3), count = script::CheckInteger(L, 4);
    // Negatives are tested first, as the casts would turn them into huge sizes. With 10 bytes,
    // index 8 and count 2 pass (8 + 2 = 10), count 3 throws, and index 10 with count 0 gives an
    // empty range.
    if (index < 0 || count < 0 || static_cast<size_t>(index) + static_cast<size_t>(count) > span.size()) {
      throw std::out_of_range("Index and count must refer to a location within the buffer.");
    }
    span = span.subspan(static_cast<size_t>(index), static_cast<size_t>(count));
  }
  script::PushString(L, self->GetString(span));
  return 1;
}

int LuaWebName(lua_State* L) {
  script::PushString(L, Self(L)->WebName());
  return 1;
}
int LuaCodePage(lua_State* L) {
  lua_pushinteger(L, Self(L)->CodePage());
  return 1;
}

}  // namespace

void Encoding::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginModule();
  r.BeginClass<Encoding>("Engine.Encoding");
  r.Metamethod("__eq", script::ObjectEquals);
  r.Metamethod("__tostring", script::ObjectToString);
  r.Function("GetBytes", &LuaGetBytes);
  r.Function("GetString", &LuaGetString);
  r.Property("WebName", &LuaWebName);
  r.Property("CodePage", &LuaCodePage);
  r.EndClass();
  r.EndModule();
}

}  // namespace orlith

ENGINE_DEFINE_TYPE(orlith::Encoding, "Engine.Encoding", "Engine.CoreModule")
