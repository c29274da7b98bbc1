#include "host/lua/lua_util.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <stdexcept>
#include <string>

#include "core/engine_extend.h"
#include "core/type_util.h"
#include "util/security/base64.h"
#include "host/lua/date_text.h"
#include "host/lua/detail/script_bytes.h"
#include "platform/engine/component.h"
#include "platform/engine/enum_info.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/ticks.h"
#include "platform/script/checks.h"
#include "platform/script/guard.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/script/value_types.h"
#include "util/security/encryption.h"
#include "util/security/md5.h"

namespace orlith {
namespace {

using detail::ScriptBytes;
using zorv::security::Encryption;

constexpr int64_t kUnixEpochTicks = 621'355'968'000'000'000;

// Seconds east of UTC of the local zone at that instant.
int32_t LocalOffsetAt(double utcSeconds) {
  const std::time_t t = static_cast<std::time_t>(std::floor(utcSeconds));
  std::tm local{};
  localtime_r(&t, &local);
  return static_cast<int32_t>(local.tm_gmtoff);
}

// DT_O_LOCAL: 1970-01-01 00:00:00 UTC in local civil time, as seconds from the
// civil epoch; that is the zone's offset then. Taken once per start (Register).
std::atomic<int32_t> gEpochLocalOffset{0};

double NowUtcSeconds() {
  const double local = static_cast<double>(engine::WallTicks() - kUnixEpochTicks) / engine::kTicksPerSecond;
  return local - LocalOffsetAt(local - LocalOffsetAt(local));
}

int Timestamp(lua_State* L) {
  const int n = lua_gettop(L);
  if (n == 0) {
    lua_pushnumber(L, NowUtcSeconds());
    return 1;
  }
  if (lua_type(L, 1) != LUA_TSTRING) {
    lua_pushnil(L);
    return 1;
  }
  auto parsed = ParseDateText(script::CheckString(L, 1));
  if (!parsed) {
    lua_pushnil(L);
    return 1;
  }
  double civil = parsed->civilSeconds;
  if (parsed->zoneOffset) {
    const double instant = civil - *parsed->zoneOffset;
    civil = instant + LocalOffsetAt(instant);
  }
  lua_pushnumber(L, civil - gEpochLocalOffset.load());
  return 1;
}

int GetBit(lua_State* L) {
  if (lua_gettop(L) != 2) {
    lua_pushboolean(L, false);
    return 1;
  }
  const int32_t value = script::NumberToInt(script::CheckNumber(L, 1));
  const int32_t bit = script::NumberToInt(script::CheckNumber(L, 2)) & 31;
  lua_pushboolean(L, value != 0 && ((static_cast<uint32_t>(value) >> bit) & 1u) != 0);
  return 1;
}

int Base64ToTable(lua_State* L) {
  const int n = lua_gettop(L);
  if (n != 1 && n != 2) return 0;
  const std::string_view text = script::CheckString(L, 1);
  if (text.empty()) return 0;
  const std::vector<uint8_t> bytes = zorv::security::base64::DecodeOrThrow(text);
  if (n == 2 && lua_toboolean(L, 2)) {
    script::NewTable(L, static_cast<int>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i) {
      lua_pushinteger(L, bytes[i]);
      lua_rawseti(L, -2, static_cast<int>(i) + 1);
    }
    return 1;
  }
  lua_newtable(L);
  for (size_t i = 0; i < bytes.size(); ++i) {
    for (int k = 7; k >= 0; --k) {
      if (((bytes[i] >> k) & 1) == 0) continue;
      lua_pushboolean(L, true);
      lua_rawseti(L, -2, static_cast<int>(i * 8 + (7 - k) + 1));
    }
  }
  return 1;
}

int Md5(lua_State* L) {
  if (lua_gettop(L) != 1 || lua_type(L, 1) != LUA_TSTRING) {
    lua_pushnil(L);
    return 1;
  }
  script::PushString(L, zorv::security::MD5::Get(script::CheckString(L, 1), false));
  return 1;
}

// The data argument of the scramble functions: a Lua string (Base64 with a true
// second argument), a byte array, a web request's body or a text asset's bytes.
std::optional<ScriptBytes> ScrambleData(lua_State* L) {
  if (lua_gettop(L) == 0) return std::nullopt;
  if (lua_type(L, 1) == LUA_TSTRING) {
    return detail::StringBytes(L, 1, lua_gettop(L) >= 2 && lua_type(L, 2) == LUA_TBOOLEAN && lua_toboolean(L, 2));
  }
  if (auto body = detail::RequestBytes(L, 1)) return body;
  if (auto text = detail::TextAssetBytes(L, 1)) return text;
  return detail::ArrayBytes(L, 1);
}

int Encrypt(lua_State* L) {
  auto data = ScrambleData(L);
  if (!data) {
    lua_pushnil(L);
    return 1;
  }
  Encryption::Encrypt(data->span);
  detail::PushBytes(L, *data);
  return 1;
}

int Decrypt(lua_State* L) {
  auto data = ScrambleData(L);
  if (!data) {
    lua_pushnil(L);
    return 1;
  }
  Encryption::Decrypt(data->span);
  detail::PushBytes(L, *data);
  return 1;
}

int DecryptText(lua_State* L) {
  auto data = ScrambleData(L);
  if (!data) {
    lua_pushliteral(L, "");
    return 1;
  }
  Encryption::Decrypt(data->span);
  detail::PushUtf8Text(L, data->span);
  return 1;
}

int32_t PackStep(lua_State* L) { return lua_gettop(L) > 1 ? script::CheckInteger(L, 2) : 0; }

// The data argument of the packing functions: a Lua string (Base64 with a true
// third argument), a byte array, a web request's body or a text asset's bytes.
std::optional<ScriptBytes> PackData(lua_State* L) {
  if (lua_gettop(L) == 0) return std::nullopt;
  if (lua_type(L, 1) == LUA_TSTRING) {
    return detail::StringBytes(L, 1, lua_gettop(L) >= 3 && lua_type(L, 3) == LUA_TBOOLEAN && lua_toboolean(L, 3));
  }
  if (auto body = detail::RequestBytes(L, 1)) return body;
  if (auto text = detail::TextAssetBytes(L, 1)) return text;
  return detail::ArrayBytes(L, 1);
}

int Compress(lua_State* L) {
  const int32_t step = PackStep(L);
  auto data = PackData(L);
  if (!data) {
    lua_pushnil(L);
    return 1;
  }
  detail::PushNewBytes(L, Encryption::Compress(std::span<const uint8_t>(data->span), step, 0));
  return 1;
}

std::optional<std::vector<uint8_t>> Unpack(lua_State* L) {
  const int32_t step = PackStep(L);
  auto data = PackData(L);
  if (!data) return std::nullopt;
  return Encryption::Decompress(data->span, step);  // unscrambles the script's array in place
}

int UnCompress(lua_State* L) {
  auto bytes = Unpack(L);
  if (!bytes) {
    lua_pushnil(L);
    return 1;
  }
  detail::PushNewBytes(L, std::move(*bytes));
  return 1;
}

int UnCompressText(lua_State* L) {
  auto bytes = Unpack(L);
  if (!bytes) {
    lua_pushnil(L);
    return 1;
  }
  detail::PushUtf8Text(L, *bytes);
  return 1;
}

int E2I(lua_State* L) {
  if (lua_gettop(L) != 1) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushinteger(L, script::CheckEnum(L, 1));
  return 1;
}

int ToEnum(lua_State* L) {
  if (lua_gettop(L) != 2) {
    lua_pushnil(L);
    return 1;
  }
  const engine::Type* type = lua_type(L, 2) == LUA_TSTRING ? TypeUtil::GetType(script::CheckString(L, 2), true)
                                                            : script::CheckType(L, 2);
  const engine::EnumInfo* info = type ? engine::EnumInfoOf(*type) : nullptr;
  if (!info) {
    lua_pushnil(L);
    return 1;
  }
  std::optional<int64_t> value;
  switch (lua_type(L, 1)) {
    case LUA_TNUMBER:
      value = script::NumberToInt(lua_tonumber(L, 1));
      break;
    case LUA_TSTRING: {
      auto parsed = info->Parse(script::CheckString(L, 1));
      if (!parsed.value) throw std::invalid_argument(parsed.error);
      lua_pushnumber(L, static_cast<double>(*parsed.value));
      return 1;
    }
    default: {
      const int code = script::ValueTypeOf(L, 1);
      if (code == script::ValueTypeCode::Int64 || code == script::ValueTypeCode::UInt64) {
        value = script::CheckInt64(L, 1);
      }
    }
  }
  if (value && info->IsDefined(*value)) {
    lua_pushnumber(L, static_cast<double>(info->Normalize(*value)));
  } else {
    lua_pushnil(L);
  }
  return 1;
}

void DestroyObject(engine::Object* o) {
  if (!o || o->destroyed()) return;
  if (auto* c = dynamic_cast<engine::Component*>(o)) {
    EngineExtend::DestructGameObject(c);
  } else {
    EngineExtend::Destruct(o);
  }
}

int DesGo(lua_State* L) {
  const int n = lua_gettop(L);
  if (n == 0) script::InvalidArguments(L, "CS", "DesGo");
  if (n == 1) {
    DestroyObject(script::CheckObject(L, 1, engine::Object::StaticType()));
    return 0;
  }
  for (int i = 1; i <= n; ++i) DestroyObject(script::ToObject(L, i));
  return 0;
}

int IsGo(lua_State* L) {
  engine::Object* o = lua_gettop(L) == 1 ? script::ToObject(L, 1) : nullptr;
  lua_pushboolean(L, o && &o->GetType() == &engine::GameObject::StaticType());
  return 1;
}

int NotNull(lua_State* L) {
  bool present = false;
  if (lua_gettop(L) == 1 && !lua_isnil(L, 1)) {
    present = !script::IsObjectUserdata(L, 1) || script::ToObject(L, 1) != nullptr;
  }
  lua_pushboolean(L, present);
  return 1;
}

}  // namespace

void LuaUtil::Register(lua_State* L) {
  gEpochLocalOffset = LocalOffsetAt(0);
  script::Registrar r(L);
  r.BeginModule();
  r.BeginStaticLib("CS");
  r.Function<&Timestamp>("Timestamp");
  r.Function<&GetBit>("GetBit");
  r.Function<&Base64ToTable>("Base64ToTable");
  r.Function<&Md5>("MD5");
  r.Function<&Encrypt>("Encrypt");
  r.Function<&Decrypt>("Decrypt");
  r.Function<&DecryptText>("DecryptText");
  r.Function<&Compress>("Compress");
  r.Function<&UnCompress>("UnCompress");
  r.Function<&UnCompressText>("UnCompressText");
  r.Function<&E2I>("E2I");
  r.Function<&ToEnum>("ToEnum");
  r.Function<&DesGo>("DesGo");
  r.Function<&IsGo>("IsGo");
  r.Function<&NotNull>("NotNull");
  r.EndStaticLib();
  r.EndModule();
}

std::optional<std::string> LuaUtil::AsString(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TSTRING) return std::nullopt;
  size_t n = 0;
  const char* s = lua_tolstring(L, index, &n);
  return std::string(s, n);
}

std::optional<std::vector<uint8_t>> LuaUtil::GetLuaByte(engine::ByteStream* stream, int64_t count) {
  if (!stream || !stream->CanRead()) {
    engine::Log::Warning("Stream can not be read");
    if (stream) stream->Close();
    return std::nullopt;
  }
  struct Closer {
    engine::ByteStream* s;
    ~Closer() { s->Close(); }
  } closer{stream};
  const uint64_t limit = count < 0 ? UINT64_MAX : static_cast<uint64_t>(count);
  std::vector<uint8_t> bytes;
  bytes.reserve(static_cast<size_t>(std::min<uint64_t>(limit, 4096)));
  while (bytes.size() < limit) {
    const int b = stream->ReadByte();
    if (b < 0) break;
    bytes.push_back(static_cast<uint8_t>(b));
  }
  if (bytes.empty()) return std::nullopt;
  return bytes;
}

int LuaUtil::CompressToB64(lua_State* L) {
  try {
    const int32_t step = PackStep(L);
    auto data = PackData(L);
    if (!data) {
      lua_pushnil(L);
      return 1;
    }
    script::PushString(L, zorv::security::base64::Encode(Encryption::Compress(std::span<const uint8_t>(data->span), step, 0)));
    return 1;
  } catch (...) {
    if (!script::detail::PushCurrentException(L)) throw;
  }
  return lua_error(L);
}

}  // namespace orlith
