/*
 * Turns a component's byte stream into one Lua value, left on the stack for the calling script.
 * DecodeLua checks the component and hands over to Decode, which loops over the elements: tag,
 * value, key, store into the parent. Reader supplies the bytes and reports a short or malformed
 * stream as a StreamError, which Decode catches. Nesting needs no recursion: the tables themselves
 * lie on the Lua stack while Records keep their counts, and the two must stay in step.
 */
#include "host/lua_srf.h"

#include <fmt/format.h>

#include <bit>
#include <cmath>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "host/lua/value_type_extend.h"
#include "platform/engine/log.h"
#include "platform/engine/math/animation_curve.h"
#include "platform/engine/math/gradient.h"
#include "platform/engine/reflection.h"
#include "platform/script/any.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/script/script_error.h"
#include "platform/script/value_types.h"

namespace orlith {

ENGINE_DEFINE_TYPE(LuaSrf, "Orlith.LuaSrf", "Orlith.Host")

ENGINE_REFLECT(LuaSrf) {
  r.Field("mVer", &LuaSrf::mVer);
  r.Field("mObjs", &LuaSrf::mObjs);
  r.Field("mSrlzData", &LuaSrf::mSrlzData);
}

// Registered at start-up, so scene files and lookups by name find the class.
[[maybe_unused]] const bool kLuaSrfRegistered = (LuaSrf::StaticType(), true);

namespace {

// These numbers are the stream format itself, so authored data breaks if one changes. Typed arrays
// derive the element tag by subtraction: 0x84 is an array of strings, since 0x84 - 0x80 = 4.
enum Tag : uint8_t {
  kNil = 0,
  kTable = 1,
  kObject = 2,
  kNumber = 3,
  kString = 4,
  kVector2 = 5,
  kVector3 = 6,
  kVector4 = 7,
  kRect = 8,
  kBounds = 9,
  kColor = 10,
  kGradient = 11,
  kCurve = 12,
  kArray = 0x80,      // elements carry their own tags
  kTypedLast = 0x8C,  // 0x81..0x8C: every element has the type tag - 0x80
};

constexpr double kColorDivisor = 255.0;

// Tags above kTypedLast are not tables; they reach PushScalar and become nil without consuming any
// payload.
bool IsTableTag(int tag) { return tag == kTable || (tag >= kArray && tag <= kTypedLast); }

// A stream that ends early or contradicts itself.
class StreamError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bounded reads: nothing past the end is ever touched.
class Reader {
 public:
  // The data must hold at least one byte: pos_ starts at 1, and data_.size() - pos_ would wrap
  // round on an empty span. Decode's early return on an empty stream ensures it.
  explicit Reader(std::span<const uint8_t> data) : data_(data) {}

  uint8_t Byte() {
    Need(1);
    return data_[pos_++];
  }
  // Assembles the bytes lowest first, whatever the byte order of the machine: 00 00 80 3F gives
  // 0x3F800000, which is 1.0.
  float Float() {
    Need(4);
    uint32_t bits = static_cast<uint32_t>(data_[pos_]) | static_cast<uint32_t>(data_[pos_ + 1]) << 8 |
                    static_cast<uint32_t>(data_[pos_ + 2]) << 16 | static_cast<uint32_t>(data_[pos_ + 3]) << 24;
    pos_ += 4;
    return std::bit_cast<float>(bits);
  }
  float Unit() { return static_cast<float>(Byte() / kColorDivisor); }
  std::string_view Text(size_t n) {
    Need(n);
    std::string_view s(reinterpret_cast<const char*>(data_.data() + pos_), n);
    pos_ += n;
    return s;
  }
  // Up to 255 bytes and their terminating 0.
  std::string_view CString() {
    // 256 covers the longest string plus its 0, so a full window without a 0 means too long, and a
    // shorter one means the stream ran out.
    size_t limit = std::min(data_.size() - pos_, size_t{256});
    for (size_t i = 0; i < limit; ++i) {
      if (data_[pos_ + i] == 0) {
        std::string_view s = Text(i);
        ++pos_;
        return s;
      }
    }
    if (limit == 256) throw StreamError(fmt::format("a string at byte {} is longer than 255 bytes", pos_));
    throw StreamError(fmt::format("the stream ends inside a string at byte {}", pos_));
  }

 private:
  void Need(size_t n) const {
    // Comparing with what is left, instead of adding n to pos_, cannot overflow; it relies on pos_
    // never passing the end.
    if (data_.size() - pos_ < n) {
      throw StreamError(fmt::format("the stream ends at byte {}, {} more needed", data_.size(), n - (data_.size() - pos_)));
    }
  }
  std::span<const uint8_t> data_;
  size_t pos_ = 1;  // the first tag is read apart, at 0
};

struct Record {
  int idx;  // elements read so far
  int qty;  // elements in all
  int typ;  // the table's tag
};

// The first byte packs three fields: bits 0-1 the mode, 2-4 the alpha count less one, 5-7 the
// colour count less one. 0x24 means mode 0 with two alpha and two colour keys. Three bits give 1
// to 8 keys, so the arrays of eight cannot overrun.
engine::Gradient ReadGradient(Reader& in) {
  uint8_t mode = in.Byte();
  int alphaCount = ((mode >> 2) & 7) + 1;
  int colorCount = ((mode >> 5) & 7) + 1;
  engine::GradientAlphaKey alphas[8];
  engine::GradientColorKey colors[8];
  for (int i = 0; i < alphaCount; ++i) {
    // Read into a local first: the time precedes the value in the stream, and C++ leaves the order
    // of argument evaluation open.
    float time = in.Float();
    alphas[i] = engine::GradientAlphaKey(in.Unit(), time);
  }
  for (int i = 0; i < colorCount; ++i) {
    float time = in.Float();
    float r = in.Unit(), g = in.Unit(), b = in.Unit();
    colors[i] = engine::GradientColorKey(engine::Color(r, g, b, 1.0f), time);
  }
  engine::Gradient gradient;
  gradient.SetKeys(std::span(colors, static_cast<size_t>(colorCount)), std::span(alphas, static_cast<size_t>(alphaCount)));
  gradient.set_mode(static_cast<engine::GradientMode>(mode & 3));
  return gradient;
}

// A key takes 17 bytes, or 26 when weighted, so a wrong flag misplaces every read after the first
// key.
engine::AnimationCurve ReadCurve(Reader& in, bool weighted) {
  int count = in.Byte();
  uint8_t wrap = in.Byte();
  std::vector<engine::Keyframe> keys(static_cast<size_t>(count));
  for (engine::Keyframe& key : keys) {
    key.time = in.Float();
    key.value = in.Float();
    key.inTangent = in.Float();
    key.outTangent = in.Float();
    key.tangentMode = in.Byte();
    if (weighted) {
      key.inWeight = in.Float();
      key.outWeight = in.Float();
      key.weightedMode = static_cast<engine::WeightedMode>(in.Byte());
    }
  }
  engine::AnimationCurve curve(keys);
  // The low four bits hold the mode after the last key, the high four the mode before the first:
  // 0x21 gives post 1 and pre 2.
  curve.set_postWrapMode(static_cast<engine::WrapMode>(wrap & 0x0F));
  curve.set_preWrapMode(static_cast<engine::WrapMode>(wrap >> 4));
  return curve;
}

// Rectangles are the scripts' own values: made by their "Rect.New", called
// protected with no handler.
void PushRect(lua_State* L, Reader& in) {
  // All four reads come before the first push, so a short stream throws with the Lua stack
  // untouched.
  float x = in.Float(), y = in.Float(), w = in.Float(), h = in.Float();
  LuaValueTypeExtend::GetPackRect(L);
  lua_pushnumber(L, x);
  lua_pushnumber(L, y);
  lua_pushnumber(L, w);
  lua_pushnumber(L, h);
  if (lua_pcall(L, 4, 1, 0) != 0) {
    size_t n = 0;
    const char* text = lua_tolstring(L, -1, &n);
    std::string message = text ? std::string(text, n) : std::string("error in the rectangle packer");
    lua_pop(L, 1);
    throw script::ScriptError(message);
  }
}

// Pushes a value of a tag that is not a table.
void PushScalar(lua_State* L, int tag, Reader& in, const LuaSrf& srf) {
  // Each case must consume exactly the payload of its tag, because the key or the next tag follows
  // directly.
  switch (tag) {
    case kObject: {
      size_t index = in.Byte();
      engine::Object* object = index < srf.mObjs.size() ? srf.mObjs[index].Get() : nullptr;
      script::PushObject(L, object);  // nil for an empty or destroyed slot
      return;
    }
    case kNumber: lua_pushnumber(L, in.Float()); return;
    case kString: script::PushString(L, in.CString()); return;
    case kVector2: {
      float x = in.Float(), y = in.Float();
      script::Push(L, engine::Vector2(x, y));
      return;
    }
    case kVector3: {
      float x = in.Float(), y = in.Float(), z = in.Float();
      script::Push(L, engine::Vector3(x, y, z));
      return;
    }
    case kVector4: {
      float x = in.Float(), y = in.Float(), z = in.Float(), w = in.Float();
      script::Push(L, engine::Vector4(x, y, z, w));
      return;
    }
    case kRect: PushRect(L, in); return;
    case kBounds: {
      float cx = in.Float(), cy = in.Float(), cz = in.Float();
      float sx = in.Float(), sy = in.Float(), sz = in.Float();
      script::Push(L, engine::Bounds(engine::Vector3(cx, cy, cz), engine::Vector3(sx, sy, sz)));
      return;
    }
    case kColor: {
      float r = in.Unit(), g = in.Unit(), b = in.Unit(), a = in.Unit();
      script::Push(L, engine::Color(r, g, b, a));
      return;
    }
    case kGradient: script::PushAny(L, engine::Value(ReadGradient(in))); return;
    case kCurve: script::PushAny(L, engine::Value(ReadCurve(in, srf.mVer == 1))); return;
    default: lua_pushnil(L); return;  // nil, and tags without a meaning
  }
}

// A leading byte n above 0 announces a string of n - 1 bytes: 5 means four bytes, 1 the empty
// string. 0 announces a float key, and 1.0 lands in the same slot as array index 1.
void PushKey(lua_State* L, Reader& in) {
  int n = in.Byte();
  if (n > 0) {
    script::PushString(L, in.Text(static_cast<size_t>(n - 1)));
    return;
  }
  float key = in.Float();
  if (std::isnan(key)) throw StreamError("a number key is NaN");  // Lua tables refuse it
  lua_pushnumber(L, key);
}

// The component is argument 1, so the optional target table is found at index 2.
int DecodeLua(lua_State* L) {
  LuaSrf* srf = lua_gettop(L) >= 1 ? script::CheckObject<LuaSrf>(L, 1) : nullptr;
  if (!srf) script::InvalidArguments(L, "LuaSrf", "Decode");
  return srf->Decode(L);
}

}  // namespace

// Example: 01 01 03 00 00 80 3F 02 61 decodes to {a = 1}. It reads as a table, one element, a
// number, the float 1.0, then a key of 2 - 1 = 1 byte, "a".
int LuaSrf::Decode(lua_State* L) {
  if (mSrlzData.empty()) return 0;
  const int top = lua_gettop(L);
  const bool target = top >= 2 && lua_type(L, 2) == LUA_TTABLE;
  Reader in(mSrlzData);
  std::vector<Record> open;
  open.reserve(8);
  // Empty until a root table is read; afterwards the table being filled, which lies on top of the
  // Lua stack between elements.
  std::optional<Record> cur;
  try {
    if (!lua_checkstack(L, 8)) throw StreamError("stack overflow (LuaSrf.Decode(IntPtr L))");
    int tag = mSrlzData[0];
    for (;;) {
      // The value of the tag.
      std::optional<Record> table;
      if (IsTableTag(tag)) {
        Record record{0, in.Byte(), tag};
        // Lua guarantees a C function only 20 free slots, so room is requested again at each
        // nested table.
        if (!lua_checkstack(L, static_cast<int>(open.size()) + 8)) {
          throw StreamError("stack overflow (LuaSrf.Decode(IntPtr L))");
        }
        // Entries already in the target stay unless a decoded key replaces them, and the raw
        // stores bypass its metamethods.
        if (!cur && target) {
          lua_pushvalue(L, 2);  // the caller's table takes the root's elements
        } else if (tag == kTable) {
          lua_createtable(L, 0, record.qty);
        } else {
          lua_createtable(L, record.qty, 0);
        }
        table = record;
      } else {
        PushScalar(L, tag, in, *this);
      }

      // Stored in its parent; the root has none.
      if (!cur) {
        if (!table) break;
        cur = table;
      } else {
        // Counted before the store, so array indices start at 1; a nil value still uses up its
        // index and leaves a hole.
        ++cur->idx;
        if (cur->typ == kTable) {
          PushKey(L, in);
        } else {
          lua_pushinteger(L, cur->idx);
        }
        if (table) {
          // parent, child, key -> parent, child: the child stays open above.
          lua_pushvalue(L, -2);
          // Storing the child before its elements are read lets a failed decode still return them
          // through the root.
          lua_rawset(L, -4);
          // Only unfinished parents are queued, so a popped record always has elements left. With
          // nothing queued, a finished table stays on the stack, as it may be the root that the
          // final settop must find at top + 1.
          if (cur->idx < cur->qty) {
            open.push_back(*cur);
          } else if (!open.empty()) {
            lua_remove(L, -2);  // complete: its own parent holds it
          }
          cur = table;
        } else {
          // parent, value, key -> parent
          lua_insert(L, -2);
          lua_rawset(L, -3);
        }
      }

      // The next element: leave the tables that are complete.
      bool done = false;
      // A table with no elements is complete at once and is left before any tag is read.
      while (cur->idx >= cur->qty) {
        if (open.empty()) {
          done = true;
          break;
        }
        lua_pop(L, 1);
        cur = open.back();
        open.pop_back();
      }
      if (done) break;
      // Typed arrays store no tag per element: 0x83 is followed by plain floats after its count.
      tag = cur->typ > kArray ? cur->typ - kArray : in.Byte();
    }
    lua_settop(L, top + 1);
    return 1;
  } catch (const std::exception& e) {
    engine::Log::Exception(fmt::format("LuaSrf.Decode of '{}': {}", name(), e.what()));
    // More slots than on entry means a value was pushed; one still waiting for its key is dropped.
    const int now = lua_gettop(L);
    if (now < top) {
      engine::Log::Warning(fmt::format("LuaSrf.Decode luatop err: old={}  new={}", top, now));
      return 0;
    }
    if (now == top) return 0;  // failed before the first value
    lua_settop(L, top + 1);   // the partly filled root
    return 1;
  }
}

void LuaSrf::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginModule();
  r.BeginClass<LuaSrf>("LuaSrf");
  r.Metamethod("__eq", script::ObjectEquals);
  r.Metamethod("__tostring", script::ObjectToString);
  r.Function("Decode", DecodeLua);
  r.EndClass();
  r.EndModule();
}

}  // namespace orlith
