// host/lua_file_loader.h
#pragma once
// The script loaders. The binding layer asks its one current loader for the bytes of
// every script it runs by name (the entry script, each `require`, worker scripts).
//
// LuaFileLoader, the one the host installs, looks up a script by its key (the MD5 of
// its name without extension, script_pack.h) and takes the first of:
//   1. the downloaded packed file crc/<key> under the data folder (first in the
//      asset system's sub-directory when one is set);
//   2. the built-in packed resource "Lua/<key>" (read on the main thread);
//   3. the search paths, by name (first under the sub-directory), packed the same way.
// A missing, empty or unreadable file in 1 or 2 counts as missing and the search goes
// on; a file of 3 that does not unpack gives none.
//
// Downloaded scripts run with the scripts' full rights, so they are checked: with a
// public key set (SetPublicKey), a crc/ file runs only when crc/scripts.manifest is
// signed by that key and lists the file with its SHA-256; anything else is refused
// with a logged error and the search goes on to the built-in copy. Without a key no
// crc/ file runs (the first refusal logs one warning; the built-in copy is used),
// unless unsigned scripts are allowed for development (AllowUnsignedScripts): then
// they run as they are and the first read logs a warning that they are not verified.
// Built-in scripts, shipped with the application, are not checked.
//
// LuaResLoader is the second loader form (plain downloaded files, then built-in
// resources); the host does not install it.
//
// ReadFile may run on any thread that runs a Lua state; step 2 is handed to the main
// thread. The key setting is class-wide and locked.

#include <atomic>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/script/loader.h"

namespace orlith {

// Where the loaders look, and the binding layer's folder and library settings. The
// loaders use luaResDir and luaInDir; the other fields served an editor's script
// search and a remote debugger on the platform the design comes from, and nothing
// here reads them (docs/script-files.md).
struct LuaConst {
  // The application data folder and the project's Lua source folder.
  static std::string luaDir();
  // The folder of downloaded scripts: the persistent data folder and "/crc/".
  static std::string luaResDir();
  // The resource folder of built-in packed scripts.
  static constexpr std::string_view luaInDir = "Lua";
  // The binding layer's platform folder name.
  static constexpr std::string_view osDir = "Android";
  // The remote debugger's scripts: luaResDir and "/mobdebug/".
  static std::string zbsDir();
  // The optional socket library (the host does not open it) and the remote debugger.
  static constexpr bool openLuaSocket = true;
  static constexpr bool openLuaDebugger = false;
};

class LuaFileLoader : public script::Loader {
 public:
  // Makes a LuaFileLoader current unless the current loader already is one.
  static void Create();

  std::optional<std::string> ReadFile(std::string_view fileName) override;

  // The trusted public key of the crc/ manifest (PEM text). False, logged, for text
  // that is no Ed25519 public key: the setting then refuses every crc/ file, since a
  // key was asked for.
  static bool SetPublicKey(std::string_view pem);
  // The same from a file; an unreadable file counts as a bad key.
  static bool SetPublicKeyFile(const std::string& path);
  // Back to no key: crc/ files run only when unsigned scripts are allowed.
  static void ClearPublicKey();
  static bool HasPublicKey();

  // The development setting: without a key, crc/ files run unverified instead of
  // being refused. Off unless set; a key, when set, is checked regardless.
  static void AllowUnsignedScripts(bool allow);
  static bool UnsignedScriptsAllowed();
  // Takes the asset system's sub-folder for the reads of other threads, which see
  // the copy the main thread last took (main thread; the script-thread update calls
  // it every frame).
  static void RefreshSubDir();

 private:
  std::atomic<bool> warnedUnverified_{false};
  std::atomic<bool> warnedUnsigned_{false};
};

class LuaResLoader : public script::Loader {
 public:
  std::optional<std::string> ReadFile(std::string_view fileName) override;
  // luaResDir/<name>.lua (or the absolute path itself) as it is, unpacked.
  std::optional<std::string> ReadDownLoadFile(std::string_view fileName);
  // The built-in resource "Lua/<name>.lua" as it is.
  std::optional<std::string> ReadResourceFile(std::string_view fileName);
  std::string FindFileError(std::string_view fileName) override;

 private:
  std::atomic<bool> warnedUnsigned_{false};
};

}  // namespace orlith
