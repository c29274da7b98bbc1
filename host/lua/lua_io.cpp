/*
 * Gives Lua scripts a static table, File, for reading, writing, copying, moving, deleting and
 * listing files and folders. A call first checks the count and kinds of its Lua arguments, then
 * takes its paths through PathAt, and only then touches the disk. Reads run file, unpack,
 * checksum, Lua value; writes run the same steps backwards, so a change to the order on one side
 * must be mirrored on the other. Failures leave either as a plain result (nil, false or no value)
 * or as a C++ exception, and Register wraps every function in Warned. Nothing is kept between
 * calls.
 */
#include "host/lua/lua_io.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <exception>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/lua/detail/path_name.h"
#include "host/lua/detail/script_bytes.h"
#include "host/lua/detail/warned.h"
#include "platform/engine/log.h"
#include "platform/script/array.h"
#include "platform/script/checks.h"
#include "platform/script/guard.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "util/io/kfile.h"
#include "util/security/crc16.h"
#include "util/security/encryption.h"
#include "util/security/scramble_step.h"

namespace orlith {
namespace {

namespace fs = std::filesystem;
using zorv::io::KFile;
using zorv::security::CRC;
using zorv::security::Encryption;

using detail::Warned;
// Each of these is paired with a function in Register and must agree with what that function
// returns for a refused path.
constexpr auto kNoValue = detail::WarnedResult::NoValue, kNil = detail::WarnedResult::Nil,
               kFalse = detail::WarnedResult::False;

// Numbers pass as text because Lua converts them: a path given as 12 means "12". PathArg is
// stricter and takes real strings only.
bool IsString(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING || lua_type(L, index) == LUA_TNUMBER; }
std::string Str(lua_State* L, int index) { return std::string(script::CheckString(L, index)); }

int PushNil(lua_State* L) {
  lua_pushnil(L);
  return 1;
}
int PushBool(lua_State* L, bool v) {
  lua_pushboolean(L, v);
  return 1;
}

// A path the file system takes whole, or none: one holding a NUL byte is refused
// with a warning (the binding layer's path check), and the function then gives what
// a failure gives. Pure path-name functions never reach the file system and take
// their text as it is.
std::optional<std::string> PathAt(lua_State* L, int index, const char* function) {
  // An empty path is not caught here; PathArg tests for that, while the other callers hand it on
  // to the file calls.
  auto path = script::CheckPath(L, index, function);
  if (!path) return std::nullopt;
  // An own copy, so the path no longer depends on the Lua stack.
  return std::string(*path);
}

// The path of "ReadText", "ReadByte" and "Write": a Lua string that is not empty.
std::optional<std::string> PathArg(lua_State* L, const char* emptyMessage, const char* function) {
  // The emptiness test comes first, so a missing, empty or non-string path raises a Lua error,
  // while a path that PathAt refuses only makes the caller return no value.
  if (lua_type(L, 1) == LUA_TSTRING && lua_objlen(L, 1) > 0) return PathAt(L, 1, function);
  script::RaiseError(L, emptyMessage);
}

// The whole file as text: one read of its size, the byte order mark dropped.
struct WholeText {
  std::unique_ptr<char[]> bytes;
  size_t size = 0;
  size_t skip = 0;  // the byte order mark
};
// Gives nothing for a file that cannot be opened, measured or read; an empty file is a success
// with size 0.
std::optional<WholeText> ReadWholeText(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  struct stat st {};
  WholeText text;
  // Opening a folder for reading can succeed on POSIX systems, so the kind is tested on the open
  // handle, before st_size is used as a length.
  bool failed = ::fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode);
  if (!failed) {
    // The extra byte keeps the allocation non-empty for an empty file. The buffer starts
    // uninitialised, so only the first `size` bytes may be read.
    text.bytes = std::make_unique_for_overwrite<char[]>(static_cast<size_t>(st.st_size) + 1);
    // The count really read is kept: a file that shrank since fstat gives a shorter text, and one
    // that grew is cut at the measured size.
    text.size = std::fread(text.bytes.get(), 1, static_cast<size_t>(st.st_size), f);
    failed = std::ferror(f) != 0;
  }
  std::fclose(f);
  if (failed) return std::nullopt;
  // The mark stays in the buffer and callers step over it: a 10-byte file that starts with it
  // yields 7 bytes from offset 3, and a file of the mark alone yields an empty text.
  if (text.size >= 3 && std::memcmp(text.bytes.get(), "\xEF\xBB\xBF", 3) == 0) text.skip = 3;
  return text;
}

// Steps 3 and 4 of the multi-argument reads: unpack by the second argument, strip
// the checksum by the third.
std::optional<std::vector<uint8_t>> ReadForm(lua_State* L, const std::string& path) {
  // Called only with two or more arguments. Write takes its data second, so the options sit one
  // place later there: Write(p, d, 7, true) pairs with ReadText(p, 7, true).
  auto bytes = KFile::ReadFile(path);
  if (!bytes) return std::nullopt;
  // A number is the unpacking step and true means step 0; false, nil or another kind leaves the
  // bytes as they are on disk.
  if (lua_type(L, 2) == LUA_TNUMBER) {
    bytes = Encryption::Decompress(*bytes, script::CheckInteger(L, 2));
  } else if (lua_type(L, 2) == LUA_TBOOLEAN && lua_toboolean(L, 2)) {
    bytes = Encryption::Decompress(*bytes, 0);
  }
  if (!bytes) return std::nullopt;
  // Anything but nil and false asks for the checksum here, even the number 0, whereas Write wants
  // a real boolean. It runs after unpacking because Write adds the checksum before packing.
  if (lua_gettop(L) >= 3 && lua_toboolean(L, 3) && !CRC::CheckAndStripCRC16(*bytes)) return std::nullopt;
  // A result with no bytes counts as a failure in this form, so the caller gives nil, while
  // ReadText with the path alone gives an empty text for an empty file.
  if (bytes->empty()) return std::nullopt;
  return bytes;
}

int ReadText(lua_State* L) {
  if (lua_gettop(L) == 0) return PushNil(L);
  const auto arg = PathArg(L, "FileReadText path can not be empty", "File.ReadText");
  if (!arg) return 0;
  const std::string& path = *arg;
  // The path alone means plain text. Even an explicit nil as second argument raises the count to 2
  // and selects ReadForm.
  if (lua_gettop(L) == 1) {
    auto text = ReadWholeText(path);
    if (!text) return PushNil(L);
    detail::PushUtf8Text(L, std::span(reinterpret_cast<const uint8_t*>(text->bytes.get()) + text->skip,
                                      text->size - text->skip));
    return 1;
  }
  auto bytes = ReadForm(L, path);
  if (!bytes) return PushNil(L);
  detail::PushUtf8Text(L, *bytes);
  return 1;
}

int ReadByte(lua_State* L) {
  if (lua_gettop(L) == 0) return PushNil(L);
  const auto path = PathArg(L, "FileReadText path can not be empty", "File.ReadByte");
  if (!path) return 0;
  // The bytes go out as stored when only the path is given; no byte order mark is dropped on this
  // route.
  auto bytes = lua_gettop(L) == 1 ? KFile::ReadFile(*path) : ReadForm(L, *path);
  if (!bytes) return PushNil(L);
  detail::PushNewBytes(L, std::move(*bytes));
  return 1;
}

// Unpacks the file with the step of the second argument (exactly two), else the
// program-wide step; none when unpacking fails (logged by the utility library).
std::optional<std::vector<uint8_t>> ReadPacked(lua_State* L, const std::string& path) {
  // The step must be the one used for writing, so a file written by WriteCEText with a step of its
  // own has to be read with that step.
  const int32_t step = lua_gettop(L) == 2 ? script::CheckInteger(L, 2) : zorv::security::EN_SKIP;
  auto bytes = KFile::ReadFile(path);
  // A file that cannot be read becomes zero bytes and skips unpacking, so ReadCEText gives an
  // empty text for it; its nil is left for refused arguments and failed unpacking.
  if (!bytes) return std::vector<uint8_t>{};
  return Encryption::Decompress(*bytes, step);
}

int ReadCEText(lua_State* L) {
  if (lua_gettop(L) < 1 || lua_gettop(L) > 2 || !IsString(L, 1)) return PushNil(L);
  const auto path = PathAt(L, 1, "File.ReadCEText");
  if (!path) return PushNil(L);
  auto bytes = ReadPacked(L, *path);
  if (!bytes) return PushNil(L);
  detail::PushUtf8Text(L, *bytes);
  return 1;
}

int ReadCETextCRC(lua_State* L) {
  if (lua_gettop(L) < 1 || lua_gettop(L) > 2 || !IsString(L, 1)) return PushNil(L);
  const auto path = PathAt(L, 1, "File.ReadCETextCRC");
  if (!path) return PushNil(L);
  auto bytes = ReadPacked(L, *path);
  // The test for a failed unpacking must stand first, since the checksum call dereferences the
  // result and strips it in place.
  if (!bytes || !CRC::CheckAndStripCRC16(*bytes)) return PushNil(L);
  detail::PushUtf8Text(L, *bytes);
  return 1;
}

// Zero bytes are refused as the utility library's write always refused them: false,
// and a file at the path is removed. Anything else keeps the old file on a failure.
bool WriteData(const std::string& path, std::span<const uint8_t> bytes) {
  // Also reached when packing leaves no bytes, as the callers pass on whatever Compress returned.
  if (bytes.empty()) {
    KFile::Delete(path);
    return false;
  }
  return KFile::WriteFile(path, bytes);
}

// Used only in Write's error message. Strings never get here, as Write takes them in its first
// branch, so the default stands for full userdata.
std::string LuaTypeName(int type) {
  switch (type) {
    case LUA_TNIL: return "LUA_TNIL";
    case LUA_TBOOLEAN: return "LUA_TBOOLEAN";
    case LUA_TLIGHTUSERDATA: return "LUA_TLIGHTUSERDATA";
    case LUA_TNUMBER: return "LUA_TNUMBER";
    case LUA_TTABLE: return "LUA_TTABLE";
    case LUA_TFUNCTION: return "LUA_TFUNCTION";
    case LUA_TTHREAD: return "LUA_TTHREAD";
    default: return "LUA_TUSERDATA";
  }
}

// Arguments are path, data, packing step and checksum flag. The data may be a string, a byte array
// or a web request; the branches below try them in that order, and all other kinds raise an error
// naming what was passed.
int Write(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 2) return PushBool(L, false);
  const auto path = PathArg(L, "FileWrite path can not be empty", "File.Write");
  if (!path) return 0;
  std::vector<uint8_t> data;
  if (lua_type(L, 2) == LUA_TSTRING) {
    // The length comes from Lua, so NUL bytes inside the string are written too. A number is not
    // converted here and ends in the type error as LUA_TNUMBER.
    size_t len = 0;
    const char* s = lua_tolstring(L, 2, &len);
    data.assign(s, s + len);
  } else if (auto array = detail::ArrayBytes(L, 2); array && script::ToArray<const uint8_t>(L, 2)) {
    data.assign(array->span.begin(), array->span.end());
  } else if (bool isRequest = false; auto body = detail::RequestBytes(L, 2, &isRequest)) {
    // RequestBytes also sets isRequest, which the next branch reads; the two must stay adjacent
    // and in this order, or a request without a body would be reported as a wrong type.
    data = std::move(body->owned);
  } else if (isRequest) {
    return PushBool(L, false);  // a request without download handler
  } else if (script::IsObjectUserdata(L, 2)) {
    // The raw pointer can be null for an object userdata, hence the "null" text in place of a type
    // name.
    engine::Object* o = script::ToRawObject(L, 2);
    script::RaiseError(L, "arg 2 type error :" + (o ? std::string(o->GetType().FullName()) : std::string("null")));
  } else if (script::IsArray(L, 2)) {
    script::RaiseError(L, "arg 2 type error :" + script::ShortTypeName(L, 2));
  } else {
    script::RaiseError(L, "arg 2 type error :" + LuaTypeName(lua_type(L, 2)));
  }
  if (n > 2) {
    // The checksum goes on before packing, so it covers the plain data and is packed along with
    // it. It also works unpacked: Write(p, d, false, true) is read back by ReadText(p, false,
    // true).
    if (n >= 4 && lua_type(L, 4) == LUA_TBOOLEAN && lua_toboolean(L, 4)) data = CRC::AddCRC16(data);
    if (lua_type(L, 3) == LUA_TNUMBER) {
      data = Encryption::Compress(std::span<const uint8_t>(data), script::CheckInteger(L, 3), 0);
    } else if (lua_type(L, 3) == LUA_TBOOLEAN && lua_toboolean(L, 3)) {
      data = Encryption::Compress(std::span<const uint8_t>(data), 0, 0);
    }
  }
  return PushBool(L, WriteData(*path, data));
}

int WriteByte(lua_State* L) {
  if (lua_gettop(L) != 2 || !IsString(L, 1)) return PushBool(L, false);
  // The array is checked before the path, so a wrong second argument gives false, while a refused
  // path gives no value; both are falsy in Lua.
  auto array = detail::ArrayBytes(L, 2);
  if (!array) return PushBool(L, false);
  const auto path = PathAt(L, 1, "File.WriteByte");
  if (!path) return 0;
  // Written straight from the array's span, without the copy Write makes for its optional packing.
  return PushBool(L, WriteData(*path, array->span));
}

// A view, not a copy: the text must outlive the span. Callers pass strings that stay on the Lua
// stack until the write is done.
std::span<const uint8_t> BytesOf(std::string_view s) { return {reinterpret_cast<const uint8_t*>(s.data()), s.size()}; }

int WriteText(lua_State* L) {
  if (lua_gettop(L) != 2 || !IsString(L, 1) || !IsString(L, 2)) return PushBool(L, false);
  const auto path = PathAt(L, 1, "File.WriteText");
  if (!path) return 0;
  // A number is written as its text, so 12 becomes the two bytes "12". An empty text goes down
  // WriteData's zero-byte path: the file is removed and the result is false.
  return PushBool(L, WriteData(*path, BytesOf(script::CheckString(L, 2))));
}

int WritePacked(lua_State* L, bool checksum) {
  const int n = lua_gettop(L);
  if (n < 2 || !IsString(L, 1) || !IsString(L, 2)) return PushBool(L, false);
  const auto path = PathAt(L, 1, checksum ? "File.WriteCETextCRC" : "File.WriteCEText");
  if (!path) return PushBool(L, false);
  // Only a count of exactly three selects the script's step; with more arguments the program-wide
  // one is used, as in ReadPacked.
  const int32_t step = n == 3 ? script::CheckInteger(L, 3) : zorv::security::EN_SKIP;
  std::span<const uint8_t> text = BytesOf(script::CheckString(L, 2));
  // The checksum is taken over the plain text, which is why ReadCETextCRC unpacks first and checks
  // afterwards.
  std::vector<uint8_t> payload = checksum ? CRC::AddCRC16(text) : std::vector<uint8_t>(text.begin(), text.end());
  return PushBool(L, WriteData(*path, Encryption::Compress(std::span<const uint8_t>(payload), step, 0)));
}
int WriteCEText(lua_State* L) { return WritePacked(L, false); }
int WriteCETextCRC(lua_State* L) { return WritePacked(L, true); }

int PathCombine(lua_State* L) {
  if (lua_gettop(L) != 2 || !IsString(L, 1) || !IsString(L, 2)) return PushNil(L);
  script::PushString(L, detail::PathCombine(Str(L, 1), Str(L, 2)));
  return 1;
}

// Both overloads always throw, and the code after each call relies on that. This one carries a
// path and an error code; the other only a message.
void Fail(const std::string& what, const std::string& path, const std::error_code& ec) {
  throw fs::filesystem_error(what, path, ec);
}
void Fail(const std::string& message) { throw std::runtime_error(message); }

int Copy(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 2 || n > 3 || !IsString(L, 1) || !IsString(L, 2)) return 0;
  // Only the boolean true overwrites; 1 or a string leaves the default, which is to refuse.
  const bool overwrite = n == 3 && lua_type(L, 3) == LUA_TBOOLEAN && lua_toboolean(L, 3);
  const auto sourceArg = PathAt(L, 1, "File.Copy");
  if (!sourceArg) return 0;
  const auto targetArg = PathAt(L, 2, "File.Copy");
  if (!targetArg) return 0;
  const std::string &source = *sourceArg, &target = *targetArg;
  if (!fs::is_regular_file(source)) Fail("Could not find file '" + source + "'.");
  if (fs::is_directory(target)) Fail("The target file '" + target + "' is a directory.");
  // Without the overwrite option an existing target makes copy_file throw, so the old file is
  // kept.
  fs::copy_file(source, target, overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none);
  return 0;
}

int Move(lua_State* L) {
  if (lua_gettop(L) != 2 || !IsString(L, 1) || !IsString(L, 2)) return 0;
  const auto sourceArg = PathAt(L, 1, "File.Move");
  if (!sourceArg) return 0;
  const auto targetArg = PathAt(L, 2, "File.Move");
  if (!targetArg) return 0;
  const std::string &source = *sourceArg, &target = *targetArg;
  if (!fs::is_regular_file(source)) Fail("Could not find file '" + source + "'.");
  // A rename on POSIX systems silently replaces an existing file, so the target is tested first.
  // The link's own status is used so that a link pointing nowhere also counts as existing.
  if (fs::exists(fs::symlink_status(target))) Fail("Cannot create a file when that file already exists: '" + target + "'.");
  // A rename cannot cross file systems; it throws then, and the source stays in place.
  fs::rename(source, target);
  return 0;
}

// One Lua function for each path-name helper F, working on the text alone. The result type of F
// picks the Lua type: bool becomes a boolean, anything else a string.
template <auto F>
int PathName(lua_State* L) {
  if (lua_gettop(L) != 1 || !IsString(L, 1)) return PushNil(L);
  const auto v = F(script::CheckString(L, 1));
  if constexpr (std::is_same_v<std::decay_t<decltype(v)>, bool>) {
    lua_pushboolean(L, v);
  } else {
    script::PushString(L, v);
  }
  return 1;
}

int Length(lua_State* L) {
  if (lua_gettop(L) != 1 || !IsString(L, 1)) return PushNil(L);
  const auto path = PathAt(L, 1, "File.Length");
  if (!path) return 0;
  const int64_t length = KFile::Length(*path);
  // Scripts get the low 32 bits read as a signed number: lengths up to 2147483647 come through
  // unchanged, while 3000000000 arrives as -1294967296.
  lua_pushnumber(L, static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(length))));
  return 1;
}

int Exists(lua_State* L) {
  if (lua_gettop(L) != 1 || !IsString(L, 1)) return PushBool(L, false);
  const auto path = PathAt(L, 1, "File.Exists");
  if (!path) return 0;
  std::error_code ec;
  // With the error code overload a path that cannot be examined gives false instead of an
  // exception. Folders give false too.
  return PushBool(L, fs::is_regular_file(*path, ec));
}

int Delete(lua_State* L) {
  if (lua_gettop(L) != 1 || !IsString(L, 1)) return 0;
  const auto arg = PathAt(L, 1, "File.Delete");
  if (!arg) return 0;
  const std::string& path = *arg;
  // Needed because fs::remove would also delete an empty folder. A link to a folder is refused as
  // well, since this test follows links.
  if (fs::is_directory(path)) Fail("Access to the path '" + path + "' is denied: it is a directory.");
  // A file that does not exist is no error: remove just returns false, which is ignored.
  fs::remove(path);
  return 0;
}

int DirExists(lua_State* L) {
  if (lua_gettop(L) != 1 || !IsString(L, 1)) return PushBool(L, false);
  const auto path = PathAt(L, 1, "File.DirExists");
  if (!path) return 0;
  std::error_code ec;
  return PushBool(L, fs::is_directory(*path, ec));
}

int DirCreate(lua_State* L) {
  if (lua_gettop(L) != 1 || !IsString(L, 1)) return 0;
  const auto path = PathAt(L, 1, "File.DirCreate");
  if (!path) return 0;
  // Missing parent folders are made too, and a folder that already exists is no error.
  fs::create_directories(*path);
  return 0;
}

// Files of one folder by name, then each sub-folder's in name order; folder links
// are listed as entries but never entered.
void ListFiles(const fs::path& folder, const std::string& prefix, std::string_view pattern, bool all,
               std::vector<std::string>& out) {
  std::vector<std::string> files, folders;
  for (const fs::directory_entry& e : fs::directory_iterator(folder)) {
    const std::string name = e.path().filename().string();
    // A link's own status is never a directory, so no link enters `folders`. The next branch
    // passes over links to folders and keeps links to files or to nothing as file names.
    if (e.is_symlink() ? fs::is_directory(e.symlink_status()) : e.is_directory()) {
      folders.push_back(name);
    } else if (!e.is_symlink() || !fs::is_directory(e.path())) {
      if (e.is_symlink() || e.is_regular_file()) files.push_back(name);
    }
  }
  // The directory iterator has no defined order; sorting makes the result repeatable. The order is
  // by byte, so "B" comes before "a".
  std::sort(files.begin(), files.end());
  std::sort(folders.begin(), folders.end());
  for (const std::string& f : files) {
    // The pattern filters file names only; sub-folders are searched whatever they are called. With
    // z.txt beside a folder a, z.txt is listed before the files of a.
    if (detail::MatchesPattern(f, pattern)) out.push_back(detail::PathCombine(prefix, f));
  }
  if (!all) return;
  for (const std::string& d : folders) {
    // Checked again just before entering, so a folder replaced by a link since the scan cannot
    // lead the search elsewhere or into a loop.
    if (fs::is_symlink(folder / d)) continue;
    ListFiles(folder / d, detail::PathCombine(prefix, d), pattern, all, out);
  }
}

int DirFiles(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 1 || !IsString(L, 1)) return PushNil(L);
  const auto arg = PathAt(L, 1, "File.DirFiles");
  if (!arg) return 0;
  const std::string& folder = *arg;
  std::string pattern = "*";
  if (n >= 2 && lua_type(L, 2) == LUA_TSTRING) pattern = Str(L, 2);
  const bool all = n >= 3 && lua_type(L, 3) == LUA_TBOOLEAN && lua_toboolean(L, 3);
  // The pattern is the one script-given part joined under the folder: it names
  // files, never a way out of the folder.
  if (pattern.find('/') != std::string::npos || pattern.find('\\') != std::string::npos ||
      pattern.find("..") != std::string::npos) {
    // The ".." test looks at the whole text, so a pattern such as "a..b" is refused too. The
    // script gets no value, unlike the empty array for a folder without matches.
    engine::Log::Warning("File.DirFiles: the pattern '" + pattern + "' may not hold '/', '\\' or '..'");
    return 0;
  }
  if (!fs::is_directory(folder)) Fail("Could not find a part of the path '" + folder + "'.");
  std::vector<std::string> out;
  // The folder goes in twice: once to be opened, once as the text put before each name, so a
  // relative folder gives relative results.
  ListFiles(folder, folder, pattern, all, out);
  script::PushArray(L, std::move(out));
  return 1;
}

int DirDelete(lua_State* L) {
  const int n = lua_gettop(L);
  if (n < 1 || !IsString(L, 1)) return 0;
  const auto arg = PathAt(L, 1, "File.DirDelete");
  if (!arg) return 0;
  const std::string& path = *arg;
  const bool recursive = n >= 2 && lua_type(L, 2) == LUA_TBOOLEAN && lua_toboolean(L, 2);
  // The link test is needed because is_directory follows links; a link to a folder is refused here
  // and its target left alone.
  if (fs::is_symlink(path) || !fs::is_directory(path)) Fail("Could not find a part of the path '" + path + "'.");
  if (recursive) {
    fs::remove_all(path);
  } else {
    std::error_code ec;
    // A folder that still has entries sets ec. If remove returns false without an error, the
    // exception needs some code and carries directory_not_empty.
    if (!fs::remove(path, ec) || ec) Fail("DirDelete", path, ec ? ec : std::make_error_code(std::errc::directory_not_empty));
  }
  return 0;
}

int DirMove(lua_State* L) {
  if (lua_gettop(L) < 2 || !IsString(L, 1) || !IsString(L, 2)) return 0;
  const auto sourceArg = PathAt(L, 1, "File.DirMove");
  if (!sourceArg) return 0;
  const auto targetArg = PathAt(L, 2, "File.DirMove");
  if (!targetArg) return 0;
  const std::string &source = *sourceArg, &target = *targetArg;
  if (!fs::is_directory(source)) Fail("Could not find a part of the path '" + source + "'.");
  // A rename can replace an empty folder on POSIX systems, so any entry at the target, even a link
  // to nothing, is refused beforehand.
  if (fs::exists(fs::symlink_status(target))) Fail("Cannot create '" + target + "' because a file or directory with the same name already exists.");
  fs::rename(source, target);
  return 0;
}

}  // namespace

// The table must be closed before the module, in reverse order of opening. When adding a function,
// choose the Warned result to match its own return for a refused path: nil for the ReadCE pair,
// false for the WriteCE pair, no value for the other functions that take a path to the disk.
void LuaIO::Register(lua_State* L) {
  script::Registrar r(L);
  r.BeginModule();
  r.BeginStaticLib("File");
  r.Function("PathCombine", &Warned<&PathCombine, kNoValue>);
  r.Function("ReadText", &Warned<&ReadText, kNoValue>);
  r.Function("ReadByte", &Warned<&ReadByte, kNoValue>);
  r.Function("ReadCEText", &Warned<&ReadCEText, kNil>);
  r.Function("ReadCETextCRC", &Warned<&ReadCETextCRC, kNil>);
  r.Function("Write", &Warned<&Write, kNoValue>);
  r.Function("WriteByte", &Warned<&WriteByte, kNoValue>);
  r.Function("WriteText", &Warned<&WriteText, kNoValue>);
  r.Function("WriteCEText", &Warned<&WriteCEText, kFalse>);
  r.Function("WriteCETextCRC", &Warned<&WriteCETextCRC, kFalse>);
  r.Function("Copy", &Warned<&Copy, kNoValue>);
  r.Function("Move", &Warned<&Move, kNoValue>);
  r.Function("HasExtension", &Warned<&PathName<&detail::HasExtension>, kNoValue>);
  r.Function("Extension", &Warned<&PathName<&detail::Extension>, kNoValue>);
  r.Function("Name", &Warned<&PathName<&detail::FileName>, kNoValue>);
  r.Function("NameWithoutExtension", &Warned<&PathName<&detail::NameWithoutExtension>, kNoValue>);
  r.Function("Length", &Warned<&Length, kNoValue>);
  r.Function("Exists", &Warned<&Exists, kNoValue>);
  r.Function("Delete", &Warned<&Delete, kNoValue>);
  r.Function("DirExists", &Warned<&DirExists, kNoValue>);
  r.Function("DirCreate", &Warned<&DirCreate, kNoValue>);
  r.Function("DirFiles", &Warned<&DirFiles, kNoValue>);
  r.Function("DirDelete", &Warned<&DirDelete, kNoValue>);
  r.Function("DirMove", &Warned<&DirMove, kNoValue>);
  r.EndStaticLib();
  r.EndModule();
}

}  // namespace orlith
