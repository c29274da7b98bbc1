// The "struct" module: packing numbers and strings into byte strings.
//
// Format letters: "<" little endian, ">" big endian, "=" native, "![n]" maximum
// alignment (default 1, "!" alone: the native 8), "x" a zero byte, "b"/"B" char,
// "h"/"H" short, "i[n]"/"I[n]" integer of n bytes (default 4), "l"/"L" long (8),
// "T" size_t, "f" float, "d" double, "s" zero-terminated string, "c[n]" fixed
// string (c0: the whole string on pack, the length unpacked just before on unpack).
// Spaces are ignored.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "platform/script/guard.h"
#include "platform/script/native_modules.h"

namespace script {

namespace {

// Upper bound for the size of "i" and "I". PutInteger's buffer has this length and GetInteger
// gathers into 64 bits, so a larger limit would need both changed.
constexpr int kMaxIntSize = 8;
constexpr int kNativeAlign = 8;

// Byte order and alignment limit in force while a format is read. Pack, Unpack and Size each start
// with a fresh one, so a control letter affects the items after it in the same call and nothing
// later.
struct Header {
  bool little = true;
  int align = 1;
};

// Reads the decimal digits after an option and moves fmt past them; without a digit it returns
// fallback and leaves fmt where it is. For "c12b" the call made after "c" returns 12 and leaves
// fmt at "b".
int ReadNumber(const char*& fmt, int fallback) {
  if (!(*fmt >= '0' && *fmt <= '9')) return fallback;
  int n = 0;
  while (*fmt >= '0' && *fmt <= '9') {
    n = n * 10 + (*fmt++ - '0');
    // Stops long before n could overflow an int.
    if (n > (1 << 20)) break;
  }
  return n;
}

// Size of one item; 0 for items without a fixed size ("s", "c0"); -1 for controls.
int ItemSize(lua_State* L, const char*& fmt, char op, Header& h) {
  // Pack, Unpack and Size all take their sizes from here, which keeps their layouts in step. The
  // caller has already consumed op; the cases with a count move fmt further.
  switch (op) {
    case 'b': case 'B': return 1;
    case 'h': case 'H': return 2;
    case 'l': case 'L': return 8;
    case 'T': return static_cast<int>(sizeof(size_t));
    case 'f': return 4;
    case 'd': return 8;
    case 'x': return 1;
    case 's': return 0;
    case 'c': return ReadNumber(fmt, 1);
    case 'i': case 'I': {
      int n = ReadNumber(fmt, 4);
      if (n < 1 || n > kMaxIntSize) luaL_error(L, "integral size %d is out of limits [1, %d]", n, kMaxIntSize);
      return n;
    }
    case ' ': return -1;
    case '<': h.little = true; return -1;
    case '>': h.little = false; return -1;
    case '=': h.little = true; return -1;  // x86-64 and Arm64 are little endian
    case '!': {
      int a = ReadNumber(fmt, kNativeAlign);
      // Padding masks with a - 1, which needs a power of two.
      if (a < 1 || (a & (a - 1)) != 0) luaL_error(L, "alignment %d is not a power of 2", a);
      h.align = a;
      return -1;
    }
    default:
      return luaL_error(L, "invalid format option '%c'", op);
  }
}

// Zero bytes needed so that an item starts at a multiple of its own size or of the alignment
// limit, whichever is smaller. At offset 5 a 4-byte item under "!8" has a = 4, so (4 - 1) & 3 = 3
// bytes bring it to 8. At offset 8 the outer mask turns 4 into 0.
size_t Padding(size_t offset, int size, const Header& h, char op) {
  if (op == 'c' || op == 's' || op == 'x' || size <= 1) return 0;
  int a = size < h.align ? size : h.align;
  // A size such as the 3 of "i3" under "!8" is no power of two, so the item goes unaligned.
  if ((a & (a - 1)) != 0) return 0;
  return (a - (offset & (a - 1))) & (a - 1);
}

// Writes the low size bytes of v and drops the rest: 300 is 0x12c, so "b" stores 0x2c, which is
// 44.
void PutInteger(std::string& out, uint64_t v, int size, bool little) {
  char bytes[kMaxIntSize];
  for (int i = 0; i < size; ++i) {
    bytes[little ? i : size - 1 - i] = static_cast<char>(v & 0xff);
    v >>= 8;
  }
  out.append(bytes, size);
}

uint64_t GetInteger(const unsigned char* p, int size, bool little, bool isSigned) {
  uint64_t v = 0;
  for (int i = 0; i < size; ++i) v = (v << 8) | p[little ? size - 1 - i : i];
  if (isSigned && size < 8) {
    uint64_t sign = uint64_t{1} << (size * 8 - 1);
    // Sign extension: flipping the sign bit and subtracting it carries it into the upper bytes.
    // The byte 0xfe gives 254 ^ 128 = 126, then 126 - 128 = -2. Eight-byte values already fill v.
    v = (v ^ sign) - sign;
  }
  return v;
}

template <class T>
void PutFloat(std::string& out, T value, bool little) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &value, sizeof(T));
  if (!little) {
    for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
  }
  out.append(bytes, sizeof(T));
}

template <class T>
T GetFloat(const unsigned char* p, bool little) {
  unsigned char bytes[sizeof(T)];
  // The item may lie at an unaligned address, so its bytes are copied out instead of being read
  // through a T pointer.
  std::memcpy(bytes, p, sizeof(T));
  if (!little) {
    for (size_t i = 0; i < sizeof(T) / 2; ++i) std::swap(bytes[i], bytes[sizeof(T) - 1 - i]);
  }
  T value;
  std::memcpy(&value, bytes, sizeof(T));
  return value;
}

int Pack(lua_State* L) {
  const char* fmt = luaL_checkstring(L, 1);
  Header h;
  int arg = 2;
  std::string out;
  while (*fmt) {
    char op = *fmt++;
    int size = ItemSize(L, fmt, op, h);
    if (size < 0) continue;
    out.append(Padding(out.size(), size, h, op), '\0');
    switch (op) {
      case 'x': out.push_back('\0'); break;
      case 'b': case 'B': case 'h': case 'H': case 'l': case 'L': case 'T': case 'i': case 'I': {
        lua_Number n = luaL_checknumber(L, arg++);
        if (!(n > -9223372036854775808.0 - 1 && n < 18446744073709551616.0)) {
          luaL_argerror(L, arg - 1, "number out of the range of a 64-bit integer");
        }
        // Converting a negative double straight to an unsigned type is undefined, so it goes
        // through int64_t; -1 becomes eight 0xff bytes, of which PutInteger keeps size.
        uint64_t v = n < 0 ? static_cast<uint64_t>(static_cast<int64_t>(n)) : static_cast<uint64_t>(n);
        PutInteger(out, v, size, h.little);
        break;
      }
      case 'f': PutFloat(out, static_cast<float>(luaL_checknumber(L, arg++)), h.little); break;
      case 'd': PutFloat(out, static_cast<double>(luaL_checknumber(L, arg++)), h.little); break;
      case 'c': case 's': {
        size_t len = 0;
        const char* s = luaL_checklstring(L, arg++, &len);
        if (op == 's') {
          out.append(s, len);
          out.push_back('\0');
        } else if (size == 0) {
          out.append(s, len);
        } else {
          // A longer string is cut to size, a shorter one is an error rather than padded. arg has
          // already moved on, hence arg - 1.
          if (len < static_cast<size_t>(size)) luaL_argerror(L, arg - 1, "string too short");
          out.append(s, size);
        }
        break;
      }
    }
  }
  lua_pushlstring(L, out.data(), out.size());
  return 1;
}

int Unpack(lua_State* L) {
  const char* fmt = luaL_checkstring(L, 1);
  size_t len = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(luaL_checklstring(L, 2, &len));
  lua_Integer init = luaL_optinteger(L, 3, 1);
  // An init of len + 1 is allowed: it is the position returned after the whole string was read, so
  // a loop can pass it back in.
  if (init < 1 || static_cast<size_t>(init) > len + 1) luaL_argerror(L, 3, "offset out of string");
  size_t pos = static_cast<size_t>(init) - 1;
  Header h;
  int count = 0;
  lua_Number previous = 0;  // for "c0"
  while (*fmt) {
    char op = *fmt++;
    int size = ItemSize(L, fmt, op, h);
    if (size < 0) continue;
    // Alignment counts from the start of the data string, not from init.
    pos += Padding(pos, size, h, op);
    // Padding may have moved pos beyond len, so that is tested first; len - pos would wrap
    // otherwise. "s" and "c0" check their own lengths below.
    if (op != 's' && !(op == 'c' && size == 0) && (pos > len || len - pos < static_cast<size_t>(size))) {
      luaL_argerror(L, 2, "data string too short");
    }
    // Room for this item and for the final position.
    luaL_checkstack(L, 2, "too many results");
    switch (op) {
      case 'x': pos += 1; break;
      case 'b': case 'h': case 'l': case 'i': {
        auto v = static_cast<int64_t>(GetInteger(data + pos, size, h.little, true));
        previous = static_cast<lua_Number>(v);
        lua_pushnumber(L, previous);
        ++count;
        pos += size;
        break;
      }
      case 'B': case 'H': case 'L': case 'T': case 'I': {
        uint64_t v = GetInteger(data + pos, size, h.little, false);
        previous = static_cast<lua_Number>(v);
        lua_pushnumber(L, previous);
        ++count;
        pos += size;
        break;
      }
      case 'f':
        lua_pushnumber(L, GetFloat<float>(data + pos, h.little));
        ++count;
        pos += 4;
        break;
      case 'd':
        lua_pushnumber(L, GetFloat<double>(data + pos, h.little));
        ++count;
        pos += 8;
        break;
      case 's': {
        const void* end = pos < len ? std::memchr(data + pos, '\0', len - pos) : nullptr;
        if (!end) luaL_argerror(L, 2, "unfinished string in data");
        size_t n = static_cast<const unsigned char*>(end) - (data + pos);
        lua_pushlstring(L, reinterpret_cast<const char*>(data + pos), n);
        ++count;
        pos += n + 1;
        break;
      }
      case 'c': {
        size_t n = static_cast<size_t>(size);
        // The length is the number unpacked just before. With "bc0" on the byte 3 followed by
        // "abc", 3 is pushed, then popped again, and the caller receives "abc" and the next
        // position, 5.
        if (size == 0) {
          if (count == 0 || previous < 0) luaL_argerror(L, 1, "format 'c0' needs a previous length");
          n = static_cast<size_t>(previous);
          --count;  // the length is consumed by the string
          lua_pop(L, 1);
          if (pos > len || len - pos < n) luaL_argerror(L, 2, "data string too short");
        }
        lua_pushlstring(L, reinterpret_cast<const char*>(data + pos), n);
        ++count;
        pos += n;
        break;
      }
    }
  }
  lua_pushinteger(L, static_cast<lua_Integer>(pos + 1));
  return count + 1;
}

// Walks the format as Pack does, without values. "bi" gives 5, while "!bi" gives 8, because three
// padding bytes put the integer at offset 4.
int Size(lua_State* L) {
  const char* fmt = luaL_checkstring(L, 1);
  Header h;
  size_t pos = 0;
  while (*fmt) {
    char op = *fmt++;
    int size = ItemSize(L, fmt, op, h);
    if (size < 0) continue;
    if (size == 0) luaL_argerror(L, 1, "options 's' and 'c0' have no fixed size");
    pos += Padding(pos, size, h, op) + size;
  }
  lua_pushinteger(L, static_cast<lua_Integer>(pos));
  return 1;
}

}  // namespace

// Leaves the module table on the stack as its one result and sets no global itself.
int OpenStruct(lua_State* L) {
  lua_createtable(L, 0, 3);
  lua_pushcfunction(L, Guarded<Pack>);
  lua_setfield(L, -2, "pack");
  lua_pushcfunction(L, Guarded<Unpack>);
  lua_setfield(L, -2, "unpack");
  lua_pushcfunction(L, Guarded<Size>);
  lua_setfield(L, -2, "size");
  return 1;
}

}  // namespace script
