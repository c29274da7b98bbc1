// host/script_pack.h
#pragma once
// The packed script file and the signed manifest of a crc/ folder: what the packer
// writes and what the script loader reads back (forms in docs/script-files.md).
//
// A script is stored as one gzip member of its source, scrambled with the program's
// step (EN_SKIP), under the lower-case MD5 of its name without extension. The
// manifest lists the SHA-256 of each packed file and is signed with Ed25519, so a
// client given the public key runs only files the signer shipped.
//
// Stateless apart from the key objects; any thread.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orlith {

// "ui/main.lua" -> "ui/main", "a\\b.lua" -> "a\\b": the extension after the last
// separator goes, any directory part stays.
std::string ScriptBaseName(std::string_view fileName);
// The file name of a script in crc/ and "Lua/": MD5 of the base name with every
// "\" made "/", as 32 lower-case hex digits. entry and entry.lua share one key.
std::string ScriptKey(std::string_view fileName);

// gzip (MTIME = timestamp when > 0, else now) then the scramble with EN_SKIP. An
// empty source is packed as "\n": an empty file would count as missing.
std::vector<uint8_t> PackScript(std::span<const uint8_t> source, int64_t timestamp);
// The source of a packed script; none (logged by the utility library) for bytes
// that are not one. The input is left untouched.
std::optional<std::vector<uint8_t>> UnpackScript(std::span<const uint8_t> packed);
// The same without a copy, for bytes the caller no longer needs (a file just read):
// they are unscrambled in place and left so.
std::optional<std::vector<uint8_t>> UnpackScriptInPlace(std::vector<uint8_t>& packed);
// The same, the source given as text: the loaders hand scripts on as text, and this
// inflates straight into it.
std::optional<std::string> UnpackScriptTextInPlace(std::span<uint8_t> packed);

using Sha256Digest = std::array<uint8_t, 32>;
Sha256Digest Sha256(std::span<const uint8_t> bytes);
std::string ToHex(std::span<const uint8_t> bytes);

// An Ed25519 key (public, or private with its public half). Move-only.
class Ed25519Key {
 public:
  // None (with the reason in *error) for text that is not a PEM key of that kind.
  static std::optional<Ed25519Key> PublicFromPem(std::string_view pem, std::string* error = nullptr);
  static std::optional<Ed25519Key> PrivateFromPem(std::string_view pem, std::string* error = nullptr);

  Ed25519Key(Ed25519Key&&) noexcept;
  Ed25519Key& operator=(Ed25519Key&&) noexcept;
  ~Ed25519Key();

  // The 64-byte signature; none when this is no private key.
  std::optional<std::vector<uint8_t>> Sign(std::span<const uint8_t> message) const;
  bool Verify(std::span<const uint8_t> message, std::span<const uint8_t> signature) const;

 private:
  struct Impl;
  explicit Ed25519Key(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// The list of packed files of one crc/ folder, by name relative to it.
struct ScriptManifest {
  // Cannot be taken for a script key (32 hex digits).
  static constexpr std::string_view kFileName = "scripts.manifest";
  static constexpr size_t kMaxBytes = 8u << 20;

  std::map<std::string, Sha256Digest, std::less<>> entries;

  // The signed text; none when the key cannot sign or a name is not a safe
  // relative name (see IsSafeName).
  std::optional<std::string> Write(const Ed25519Key& privateKey) const;
  // One path segment or more of [A-Za-z0-9._-] joined by "/", none "." or "..".
  static bool IsSafeName(std::string_view name);
};

enum class ManifestError : uint8_t { None, Malformed, TooLarge, BadSignature };
std::string_view ToString(ManifestError error);

struct ManifestRead {
  std::optional<ScriptManifest> manifest;  // set only when error == None
  ManifestError error = ManifestError::None;
  size_t line = 0;  // the 1-based line that did not parse
};
// Parses the text and checks its signature with the public key.
[[nodiscard]] ManifestRead ReadManifest(std::string_view text, const Ed25519Key& publicKey);

struct PackScriptsOptions {
  std::string src;        // folder of Lua sources
  std::string data;       // scripts go to data/crc/<key>
  std::string builtin;    // when set, also builtin/Lua/<key>
  std::string signKeyPem; // when set, data/crc/scripts.manifest is written and signed
};
struct PackScriptsResult {
  std::vector<std::string> scripts;  // script names packed ("ui/main"), sorted
  std::string error;                 // empty on success
};
// Packs every ".lua" file under src (recursively). Stops at the first failure.
[[nodiscard]] PackScriptsResult PackScriptFolder(const PackScriptsOptions& options);

}  // namespace orlith
