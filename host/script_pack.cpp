/*
 * Turns Lua sources into packed script files and ties them together with a signed manifest.
 * PackScriptFolder collects the sources, packs each one, writes it under its MD5 key and records
 * the SHA-256 of the packed bytes; once all files are written, ScriptManifest::Write signs the
 * list. ReadManifest goes the other way: it splits off the signature line, verifies the text
 * before it and only then parses the entries. Both directions depend on the same byte layout and
 * on lower-case hex, so a change to the writer needs the matching change in the reader. Failures
 * come back as empty optionals, error codes or error strings.
 */
#include "host/script_pack.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "util/security/scramble_step.h"
#include "platform/script/loader.h"
#include "util/io/kfile.h"
#include "util/security/encryption.h"
#include "util/security/md5.h"

namespace orlith {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kManifestHeader = "orlith-script-manifest 1\n";
// The trailing space is part of the tag, so the last manifest line is these 10 characters followed
// by 128 hex digits and a newline.
constexpr std::string_view kSignatureTag = "signature ";
constexpr size_t kSignatureBytes = 64;

// Reports the oldest queued error and drops the rest. The queue belongs to the thread and outlives
// a call, so ReadPem empties it first; otherwise the text could describe an earlier, unrelated
// failure.
std::string OpenSslError() {
  unsigned long code = ERR_get_error();
  ERR_clear_error();
  if (code == 0) return "unknown OpenSSL error";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;  // upper case is not the written form
}

// Lower-case hex of exactly out.size() bytes.
bool ParseHex(std::string_view text, std::span<uint8_t> out) {
  // The size of out dictates the text length: a 32-byte digest needs exactly 64 digits. When a
  // later digit is bad, out is left partly written, so callers must not use it after false.
  if (text.size() != out.size() * 2) return false;
  for (size_t i = 0; i < out.size(); ++i) {
    int hi = HexValue(text[2 * i]), lo = HexValue(text[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    // The first digit is the high half: "4f" gives 4 << 4 | 15 = 79.
    out[i] = static_cast<uint8_t>(hi << 4 | lo);
  }
  return true;
}

std::span<const uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// Gives 0 when the time cannot be read, which PackScript takes as no timestamp, so the current
// time is used instead of failing the pack.
int64_t ModifiedSeconds(const fs::path& path) {
  std::error_code ec;
  auto stamp = fs::last_write_time(path, ec);
  if (ec) return 0;
  // The epoch of file_clock differs between platforms; converting to the system clock gives
  // seconds since 1970.
  auto sys = std::chrono::file_clock::to_sys(stamp);
  return std::chrono::duration_cast<std::chrono::seconds>(sys.time_since_epoch()).count();
}

}  // namespace

std::string ScriptBaseName(std::string_view fileName) {
  size_t slash = fileName.find_last_of("/\\");
  size_t dot = fileName.rfind('.');
  // A dot counts only after the last separator, so "v1.2/main" keeps its whole name while
  // "v1.2/main.lua" loses the extension.
  if (dot != std::string_view::npos && (slash == std::string_view::npos || dot > slash)) {
    fileName = fileName.substr(0, dot);
  }
  return std::string(fileName);
}

// Separators are unified before hashing because MD5 works on bytes: "ui\main.lua" and
// "ui/main.lua" must lead to the same file.
std::string ScriptKey(std::string_view fileName) {
  std::string base = ScriptBaseName(fileName);
  std::replace(base.begin(), base.end(), '\\', '/');
  return zorv::security::MD5::Get(std::string_view(base), false);
}

std::vector<uint8_t> PackScript(std::span<const uint8_t> source, int64_t timestamp) {
  static constexpr uint8_t kNewline[] = {'\n'};
  if (source.empty()) source = kNewline;
  return zorv::security::Encryption::Compress(source, zorv::security::EN_SKIP, timestamp);
}

std::optional<std::vector<uint8_t>> UnpackScript(std::span<const uint8_t> packed) {
  if (packed.empty()) return std::nullopt;
  // Decompress unscrambles the buffer it is given, so the work is done on a copy to keep the
  // caller's bytes as they were.
  std::vector<uint8_t> copy(packed.begin(), packed.end());
  return UnpackScriptInPlace(copy);
}

// The buffer no longer holds the packed form afterwards. Manifest digests are taken over the
// packed bytes, so a check against the manifest has to hash the buffer before this call.
std::optional<std::vector<uint8_t>> UnpackScriptInPlace(std::vector<uint8_t>& packed) {
  if (packed.empty()) return std::nullopt;
  return zorv::security::Encryption::Decompress(packed, zorv::security::EN_SKIP);
}

std::optional<std::string> UnpackScriptTextInPlace(std::span<uint8_t> packed) {
  if (packed.empty()) return std::nullopt;
  return zorv::security::Encryption::DecompressText(packed, zorv::security::EN_SKIP);
}

Sha256Digest Sha256(std::span<const uint8_t> bytes) {
  Sha256Digest digest{};
  unsigned int size = 0;
  // SHA-256 has a fixed 32-byte output that fills the array, so the reported size is received but
  // not needed.
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr);
  return digest;
}

// Writes the high half of each byte first, in lower case, which is the only form ParseHex accepts.
std::string ToHex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

// ---------------------------------------------------------------------------
// Ed25519Key

struct Ed25519Key::Impl {
  // Owned by this object and released in the destructor; EVP_PKEY_free accepts null, so an Impl
  // without a key can be destroyed too.
  EVP_PKEY* key = nullptr;
  bool isPrivate = false;
  ~Impl() { EVP_PKEY_free(key); }
};

// These members are defined here because the header only declares Impl, and unique_ptr needs the
// complete type to delete it. A moved-from key has a null impl_, which Sign and Verify check for.
Ed25519Key::Ed25519Key(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
Ed25519Key::Ed25519Key(Ed25519Key&&) noexcept = default;
Ed25519Key& Ed25519Key::operator=(Ed25519Key&&) noexcept = default;
Ed25519Key::~Ed25519Key() = default;

namespace {

// The key of the PEM text, checked to be Ed25519; null with the reason in *error.
EVP_PKEY* ReadPem(std::string_view pem, bool isPrivate, std::string* error) {
  ERR_clear_error();
  // The limit of 65536 bytes also keeps the size within int for the cast below.
  if (pem.size() > (64u << 10)) {
    if (error) *error = "key text too large";
    return nullptr;
  }
  // The BIO reads straight from the caller's memory without copying, so pem must stay valid until
  // BIO_free.
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  if (!bio) {
    if (error) *error = OpenSslError();
    return nullptr;
  }
  // No passphrase: an encrypted key fails instead of prompting.
  auto noPassword = [](char*, int, int, void*) { return 0; };
  EVP_PKEY* key = isPrivate ? PEM_read_bio_PrivateKey(bio, nullptr, noPassword, nullptr)
                            : PEM_read_bio_PUBKEY(bio, nullptr, noPassword, nullptr);
  // Freed before the result is examined, so none of the returns below has to release it.
  BIO_free(bio);
  if (!key) {
    if (error) *error = (isPrivate ? "not a PEM private key: " : "not a PEM public key: ") + OpenSslError();
    return nullptr;
  }
  // PEM can hold other key kinds such as RSA or EC. Ownership passes to the caller only on
  // success, so a key of the wrong kind is freed here.
  if (EVP_PKEY_get_id(key) != EVP_PKEY_ED25519) {
    EVP_PKEY_free(key);
    if (error) *error = "the key is not an Ed25519 key";
    return nullptr;
  }
  return key;
}

}  // namespace

std::optional<Ed25519Key> Ed25519Key::PublicFromPem(std::string_view pem, std::string* error) {
  EVP_PKEY* key = ReadPem(pem, false, error);
  if (!key) return std::nullopt;
  auto impl = std::make_unique<Impl>();
  // From here Impl owns the key. isPrivate stays false, which makes Sign refuse this key.
  impl->key = key;
  return Ed25519Key(std::move(impl));
}

std::optional<Ed25519Key> Ed25519Key::PrivateFromPem(std::string_view pem, std::string* error) {
  EVP_PKEY* key = ReadPem(pem, true, error);
  if (!key) return std::nullopt;
  auto impl = std::make_unique<Impl>();
  impl->key = key;
  // Allows Sign; Verify works with this key as well, since a private key carries its public half.
  impl->isPrivate = true;
  return Ed25519Key(std::move(impl));
}

std::optional<std::vector<uint8_t>> Ed25519Key::Sign(std::span<const uint8_t> message) const {
  if (!impl_ || !impl_->isPrivate) return std::nullopt;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (!ctx) return std::nullopt;
  std::vector<uint8_t> signature(kSignatureBytes);
  size_t size = signature.size();
  // The digest argument is null because Ed25519 does its own hashing and takes the whole message
  // in one call. size goes in as the buffer capacity and comes back as the length written.
  bool ok = EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, impl_->key) == 1 &&
            EVP_DigestSign(ctx, signature.data(), &size, message.data(), message.size()) == 1 &&
            size == kSignatureBytes;
  EVP_MD_CTX_free(ctx);
  // Leaves no queued error behind for a later, unrelated OpenSSL call on this thread to report.
  ERR_clear_error();
  if (!ok) return std::nullopt;
  return signature;
}

bool Ed25519Key::Verify(std::span<const uint8_t> message, std::span<const uint8_t> signature) const {
  if (!impl_ || signature.size() != kSignatureBytes) return false;
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  if (!ctx) return false;
  // Only 1 means a match: EVP_DigestVerify gives 0 for a wrong signature and may give a negative
  // value for other errors, which a plain truth test would accept.
  bool ok = EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, impl_->key) == 1 &&
            EVP_DigestVerify(ctx, signature.data(), signature.size(), message.data(), message.size()) == 1;
  EVP_MD_CTX_free(ctx);
  ERR_clear_error();
  return ok;
}

// ---------------------------------------------------------------------------
// Manifest

bool ScriptManifest::IsSafeName(std::string_view name) {
  if (name.empty() || name.size() > 255) return false;
  size_t start = 0;
  // The <= lets a trailing slash be seen: for "ui/" the second round starts at 3, equal to the
  // size, and finds an empty part, which is refused. A leading or doubled slash fails the same
  // way.
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    for (char c : part) {
      // Spelled out so the locale has no say. Spaces, newlines, colons and backslashes are
      // refused, so a name cannot break the line form of the manifest.
      bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                c == '_' || c == '-';
      if (!ok) return false;
    }
    start = end + 1;
  }
  return true;
}

std::optional<std::string> ScriptManifest::Write(const Ed25519Key& privateKey) const {
  std::string text(kManifestHeader);
  // The map iterates in name order, so equal entries give the same text.
  for (const auto& [name, digest] : entries) {
    if (!IsSafeName(name)) return std::nullopt;
    text += ToHex(digest);
    text += ' ';
    text += name;
    text += '\n';
  }
  // The signature covers the header and the entries up to and including the last newline, but not
  // the signature line. ReadManifest cuts its body at the same byte.
  std::optional<std::vector<uint8_t>> signature = privateKey.Sign(Bytes(text));
  if (!signature) return std::nullopt;
  text += kSignatureTag;
  text += ToHex(*signature);
  text += '\n';
  return text;
}

std::string_view ToString(ManifestError error) {
  switch (error) {
    case ManifestError::None: return "none";
    case ManifestError::Malformed: return "malformed";
    case ManifestError::TooLarge: return "too large";
    case ManifestError::BadSignature: return "bad signature";
  }
  return "unknown";
}

ManifestRead ReadManifest(std::string_view text, const Ed25519Key& publicKey) {
  ManifestRead result;
  auto fail = [&](ManifestError error, size_t line) {
    result.error = error;
    result.line = line;
    return result;
  };
  if (text.size() > ScriptManifest::kMaxBytes) return fail(ManifestError::TooLarge, 0);
  if (text.substr(0, kManifestHeader.size()) != kManifestHeader) return fail(ManifestError::Malformed, 1);
  // The signature line is the last one and ends the text.
  if (text.empty() || text.back() != '\n') return fail(ManifestError::Malformed, 0);
  // Starts the search before the final newline to find where the last line begins. For "H\nS\n" it
  // searches from 2 and finds 1, so the body is "H\n" and the last line is "S".
  size_t lastStart = text.rfind('\n', text.size() - 2);
  if (lastStart == std::string_view::npos || lastStart + 1 < kManifestHeader.size()) {
    return fail(ManifestError::Malformed, 2);
  }
  std::string_view body = text.substr(0, lastStart + 1);
  std::string_view last = text.substr(lastStart + 1, text.size() - lastStart - 2);
  size_t lineCount = static_cast<size_t>(std::count(body.begin(), body.end(), '\n'));
  std::array<uint8_t, kSignatureBytes> signature{};
  if (last.substr(0, kSignatureTag.size()) != kSignatureTag ||
      !ParseHex(last.substr(kSignatureTag.size()), signature)) {
    return fail(ManifestError::Malformed, lineCount + 1);
  }
  // Nothing of an unsigned text is trusted, so the signature comes before parsing.
  if (!publicKey.Verify(Bytes(body), signature)) return fail(ManifestError::BadSignature, lineCount + 1);

  ScriptManifest manifest;
  size_t at = kManifestHeader.size();
  size_t line = 1;
  while (at < body.size()) {
    ++line;
    // Always finds a newline, because the body was cut just after one.
    size_t end = body.find('\n', at);
    std::string_view entry = body.substr(at, end - at);
    at = end + 1;
    Sha256Digest digest{};
    // An entry is 64 digits, a space and a name of at least one character, hence 66. The size test
    // must come first, as it guards the read of entry[64].
    if (entry.size() < 66 || entry[64] != ' ' || !ParseHex(entry.substr(0, 64), digest)) {
      return fail(ManifestError::Malformed, line);
    }
    std::string_view name = entry.substr(65);
    // Duplicates are refused, so the digest for a name never depends on which line came last.
    if (!ScriptManifest::IsSafeName(name) || manifest.entries.contains(name)) {
      return fail(ManifestError::Malformed, line);
    }
    manifest.entries.emplace(std::string(name), digest);
  }
  // Set only after the last entry parsed, so a caller never sees a partial list.
  result.manifest = std::move(manifest);
  return result;
}

// ---------------------------------------------------------------------------
// Folder packing

PackScriptsResult PackScriptFolder(const PackScriptsOptions& options) {
  PackScriptsResult result;
  std::error_code ec;
  if (!fs::is_directory(options.src, ec)) {
    result.error = "source folder " + options.src + " does not exist";
    return result;
  }
  // The key is parsed before anything is written, so a bad key leaves the output folders as they
  // were.
  std::optional<Ed25519Key> signKey;
  if (!options.signKeyPem.empty()) {
    std::string why;
    signKey = Ed25519Key::PrivateFromPem(options.signKeyPem, &why);
    if (!signKey) {
      result.error = "signing key: " + why;
      return result;
    }
  }

  struct Source {
    std::string name;  // "ui/main"
    fs::path path;
  };
  std::vector<Source> sources;
  // With an error_code the walk reports failures instead of throwing. ec is tested after the loop
  // to tell a finished listing from one that broke off.
  fs::recursive_directory_iterator it(options.src, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    // The extension test is case-sensitive: "main.LUA" is skipped.
    if (!it->is_regular_file(ec) || it->path().extension() != ".lua") continue;
    // The generic form uses "/" on each platform, so names, and the keys derived from them, do not
    // depend on where the packing runs.
    std::string relative = fs::relative(it->path(), options.src, ec).generic_string();
    if (ec) break;
    sources.push_back({ScriptBaseName(relative), it->path()});
  }
  if (ec) {
    result.error = "cannot list " + options.src + ": " + ec.message();
    return result;
  }
  // Directory order is unspecified; sorting makes the reported list, and the file at which a
  // failure stops, repeatable.
  std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.name < b.name; });

  const fs::path crc = fs::path(options.data) / "crc";
  ScriptManifest manifest;
  for (const Source& source : sources) {
    // Read directly: KFile would take an empty source for a missing one and delete it.
    std::optional<std::string> text = script::ReadWholeFile(source.path.string());
    if (!text) {
      result.error = "cannot read " + source.path.string();
      return result;
    }
    std::vector<uint8_t> packed = PackScript(Bytes(*text), ModifiedSeconds(source.path));
    const std::string key = ScriptKey(source.name);
    // Files are written as the loop goes, so a later failure leaves the earlier ones in place.
    if (!zorv::io::KFile::WriteFile((crc / key).string(), std::span<const uint8_t>(packed))) {
      result.error = "cannot write " + (crc / key).string();
      return result;
    }
    if (!options.builtin.empty()) {
      const fs::path builtin = fs::path(options.builtin) / "Lua" / key;
      if (!zorv::io::KFile::WriteFile(builtin.string(), std::span<const uint8_t>(packed))) {
        result.error = "cannot write " + builtin.string();
        return result;
      }
    }
    // Hashes the bytes exactly as stored, so a reader can check a file before unpacking it. The
    // builtin copy has the same bytes and thus the same digest.
    manifest.entries[key] = Sha256(packed);
    result.scripts.push_back(source.name);
  }

  // Written last, so a failure above leaves an existing manifest unchanged. Without a key no
  // manifest is written, and an old one is not removed.
  if (signKey) {
    std::optional<std::string> text = manifest.Write(*signKey);
    if (!text) {
      result.error = "cannot sign the manifest";
      return result;
    }
    const fs::path path = crc / std::string(ScriptManifest::kFileName);
    if (!zorv::io::KFile::WriteFile(path.string(), Bytes(*text))) {
      result.error = "cannot write " + path.string();
      return result;
    }
  }
  return result;
}

}  // namespace orlith
