/*
 * Opens a zip package from disk or memory, matches its manifest against the archive directory and
 * hands out entry bytes on request. Both open functions fill a BundleData with an archive and pass
 * it to Finish, which runs Load; ReadEntry later relies on the index and size Load stored. The
 * manifest and the entries go through ReadWhole, so they get the same size and CRC checks. If
 * opening fails, the BundleData is destroyed and its destructor closes whatever was open.
 */
#include "platform/engine/assets/detail/package_reader.h"

#include <libdeflate.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "platform/engine/detail/json.h"

namespace engine::detail {

namespace {

// The message belongs to the error struct, so it is copied into a string before zip_error_fini
// releases it.
std::string ZipErrorText(int code) {
  zip_error_t e;
  zip_error_init_with_code(&e, code);
  std::string text = zip_error_strerror(&e);
  zip_error_fini(&e);
  return text;
}

// Each byte is widened to unsigned before shifting, because shifting a promoted int by 24 could
// run into the sign bit. Bytes 01 02 00 00 give 1 + 2 * 256 = 513, and four FF bytes give -1.
int32_t Le32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                              static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

// Through the archive layer's own decompression (methods other than store and
// deflate); reading past the end is what makes it check the CRC.
bool ReadThroughArchive(zip_t* archive, int64_t index, uint64_t size, std::string& out, std::string* error) {
  zip_file_t* f = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), 0);
  if (!f) {
    *error = zip_strerror(archive);
    return false;
  }
  out.resize(size);
  zip_int64_t got = size ? zip_fread(f, out.data(), size) : 0;
  char extra;
  // 0 here means a clean end, 1 means surplus data and a negative value means an error such as a
  // CRC mismatch. The probe also runs when `size` is 0, so an entry stated as empty that holds
  // data is refused.
  zip_int64_t more = got == static_cast<zip_int64_t>(size) ? zip_fread(f, &extra, 1) : 0;
  bool ok = got == static_cast<zip_int64_t>(size) && more == 0;
  if (!ok) {
    *error = got < 0 || more < 0 ? std::string(zip_file_strerror(f))
                                 : fmt::format("holds more or fewer bytes than the {} its directory states", size);
  }
  // Closed only after the error text was copied, since that text lives in the file handle.
  zip_fclose(f);
  return ok;
}

// Stored and deflated entries are read raw and inflated in one call: for whole
// small buffers that is several times the stream inflater's speed.
bool ReadWhole(BundleData& data, int64_t index, uint64_t size, std::string& out, std::string* error) {
  // Callers must cap `size` at kMaxEntrySize first, as Load and ReadEntry do: the output buffer is
  // allocated from it.
  zip_t* za = data.archive;
  zip_stat_t st;
  if (zip_stat_index(za, static_cast<zip_uint64_t>(index), 0, &st) != 0) {
    *error = zip_strerror(za);
    return false;
  }
  const zip_uint64_t need = ZIP_STAT_COMP_METHOD | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
  // libzip marks which fields it filled in; the fields are read only once all four bits are set.
  if ((st.valid & need) != need) {
    *error = "the directory lacks the entry's sizes or CRC";
    return false;
  }
  if (st.encryption_method != ZIP_EM_NONE) {
    *error = "encrypted entries are not read";
    return false;
  }
  if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) {
    return ReadThroughArchive(za, index, size, out, error);
  }
  // The compressed size is a separate number in the directory, so the caller's cap on `size` does
  // not bound the buffer allocated for the raw bytes.
  if (st.comp_size > kMaxEntrySize) {
    *error = "the compressed entry is too large";
    return false;
  }
  // ZIP_FL_COMPRESSED returns the bytes as they lie in the archive, so libzip neither inflates
  // them nor checks their CRC. Both are done by hand below.
  zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(index), ZIP_FL_COMPRESSED);
  if (!f) {
    *error = zip_strerror(za);
    return false;
  }
  std::string raw(st.comp_size, '\0');
  zip_int64_t got = st.comp_size ? zip_fread(f, raw.data(), st.comp_size) : 0;
  bool whole = got == static_cast<zip_int64_t>(st.comp_size);
  if (!whole) *error = got < 0 ? std::string(zip_file_strerror(f)) : "the entry is cut short";
  zip_fclose(f);
  if (!whole) return false;
  if (st.comp_method == ZIP_CM_STORE) {
    // For a stored entry the two sizes describe the same bytes and have to agree.
    if (st.comp_size != size) {
      *error = fmt::format("holds {} bytes, not the {} its directory states", st.comp_size, size);
      return false;
    }
    out = std::move(raw);
  } else {
    // Made once and kept for later entries until Close frees it; a package holding only stored
    // entries never needs one.
    if (!data.inflater) data.inflater = libdeflate_alloc_decompressor();
    if (!data.inflater) {
      *error = "out of memory";
      return false;
    }
    out.resize(size);
    // Exactly `size` bytes or a failure: a stream that inflates to another length is refused.
    libdeflate_result r = libdeflate_deflate_decompress(data.inflater, raw.data(), raw.size(), out.data(), size, nullptr);
    if (r != LIBDEFLATE_SUCCESS) {
      *error = r == LIBDEFLATE_BAD_DATA ? "compressed data is damaged"
                                        : fmt::format("does not inflate to the {} bytes its directory states", size);
      return false;
    }
  }
  // The directory's CRC covers the uncompressed bytes, so one check serves both the stored and the
  // deflated path.
  if (libdeflate_crc32(0, out.data(), out.size()) != st.crc) {
    *error = "CRC does not match its directory";
    return false;
  }
  return true;
}

// Fills the entries from the archive's manifest and directory.
bool Load(BundleData& data, std::string* error) {
  zip_t* za = data.archive;
  // The constant is a string_view; the temporary string supplies the terminating zero that the C
  // call needs.
  zip_int64_t manifestIndex = zip_name_locate(za, std::string(kManifestPath).c_str(), 0);
  if (manifestIndex < 0) {
    *error = "no manifest";
    return false;
  }
  zip_stat_t st;
  if (zip_stat_index(za, static_cast<zip_uint64_t>(manifestIndex), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
    *error = fmt::format("manifest: {}", zip_strerror(za));
    return false;
  }
  // Tested before ReadWhole, which allocates a buffer of this size.
  if (st.size > kMaxEntrySize) {
    *error = "manifest is too large";
    return false;
  }
  std::string text, why;
  if (!ReadWhole(data, manifestIndex, st.size, text, &why)) {
    *error = "manifest: " + why;
    return false;
  }
  std::vector<std::string> skipped;
  auto entries = ParseManifest(text, &skipped, &why);
  if (!entries) {
    *error = "manifest: " + why;
    return false;
  }
  // Resolves each path to an archive index and size once, so later reads need no name search. One
  // path absent from the archive refuses the whole package, unlike an unknown kind, which only
  // drops its entry.
  for (ManifestEntry& e : *entries) {
    zip_int64_t index = zip_name_locate(za, e.path.c_str(), 0);
    if (index < 0) {
      *error = fmt::format("manifest names '{}' at '{}', which the archive lacks", e.name, e.path);
      return false;
    }
    if (zip_stat_index(za, static_cast<zip_uint64_t>(index), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) {
      *error = fmt::format("entry '{}': {}", e.name, zip_strerror(za));
      return false;
    }
    e.index = index;
    e.size = st.size;
  }
  data.entries = std::move(*entries);
  // Kept parallel to `entries`: slot i belongs to entry i, and byName stores the same indices. A
  // texture "Hero" and a sprite "hero" both land under "hero", in manifest order.
  data.loaded.resize(data.entries.size());
  for (size_t i = 0; i < data.entries.size(); ++i) data.byName[LowerAscii(data.entries[i].name)].push_back(i);

  zip_int32_t commentLength = 0;
  // ZIP_FL_ENC_RAW gives the comment without character conversion, which could alter binary bytes.
  // Only a comment of exactly 8 bytes is read, as two little-endian numbers; with any other length
  // the trailer keeps its defaults.
  const char* comment = zip_get_archive_comment(za, &commentLength, ZIP_FL_ENC_RAW);
  if (comment && commentLength == 8) {
    const auto* p = reinterpret_cast<const uint8_t*>(comment);
    data.trailer = {Le32(p), Le32(p + 4)};
  }
  // Unknown kinds are reported by the caller through the error text only when the
  // whole package fails; here they are merely left out.
  if (!skipped.empty()) {
    *error = fmt::format("left out entries of unknown kinds: {}", fmt::join(skipped, ", "));
  }
  // `error` may hold the note about skipped kinds even on success, so callers must go by the
  // result and not by whether the text is empty.
  return true;
}

std::unique_ptr<BundleData> Finish(std::unique_ptr<BundleData> data, std::string* error) {
  if (!Load(*data, error)) return nullptr;
  return data;
}

}  // namespace

// Changes only A to Z, whatever the locale. Other bytes, including those of UTF-8 letters, stay as
// they are, so "É" and "é" remain different names.
std::string LowerAscii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

BundleData::~BundleData() { Close(); }

// The archive goes first because one opened from a buffer still refers to `memory`. The pointers
// are nulled so that the destructor can run this again after an explicit Close, and so that
// ReadEntry can tell the package is closed. Swapping with an empty vector gives the storage back,
// which clear() would not promise.
void BundleData::Close() {
  if (archive) zip_discard(archive);
  archive = nullptr;
  if (inflater) libdeflate_free_decompressor(inflater);
  inflater = nullptr;
  std::vector<uint8_t>().swap(memory);
}

// Gives indices into `entries`, or nullptr for an unknown name. The pointer leads into the map, so
// it is good only while the BundleData lives.
const std::vector<size_t>* BundleData::Find(std::string_view name) const {
  auto it = byName.find(LowerAscii(name));
  return it == byName.end() ? nullptr : &it->second;
}

namespace {

// The archive from memory; `data->memory` holds it.
zip_t* OpenBuffer(BundleData& data, std::string* error) {
  // An empty buffer would open as a new, empty archive.
  if (data.memory.size() < 22) {
    *error = "not a readable zip archive: too short for one";
    return nullptr;
  }
  zip_error_t ze;
  zip_error_init(&ze);
  // The 0 tells libzip not to free the buffer: the archive borrows it, so `data.memory` must not
  // be resized or replaced until the archive is closed.
  zip_source_t* src = zip_source_buffer_create(data.memory.data(), data.memory.size(), 0, &ze);
  // On success the archive takes over the source; on failure it still belongs to this function and
  // is freed below.
  zip_t* za = src ? zip_open_from_source(src, ZIP_RDONLY, &ze) : nullptr;
  if (!za) {
    *error = std::string("not a readable zip archive: ") + zip_error_strerror(&ze);
    if (src) zip_source_free(src);
  }
  zip_error_fini(&ze);
  return za;
}

}  // namespace

std::unique_ptr<BundleData> OpenPackageFile(const std::string& path, std::string* error) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    *error = "no such file";
    return nullptr;
  }
  auto data = std::make_unique<BundleData>();
  uintmax_t size = std::filesystem::file_size(path, ec);
  // If the size cannot be read, the package is opened through its path instead of being loaded
  // into memory.
  if (!ec && size <= kInMemoryPackageSize) {
    // Small packages are read in one go: entry loads then cost no file system calls.
    std::ifstream in(path, std::ios::binary);
    data->memory.resize(static_cast<size_t>(size));
    // Also fails when the file yields fewer bytes than its stated size, for instance because it
    // shrank in between.
    if (!in.read(reinterpret_cast<char*>(data->memory.data()), static_cast<std::streamsize>(size))) {
      *error = "cannot be read";
      return nullptr;
    }
    data->archive = OpenBuffer(*data, error);
    if (!data->archive) return nullptr;
  } else {
    int code = 0;
    data->archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!data->archive) {
      *error = "not a readable zip archive: " + ZipErrorText(code);
      return nullptr;
    }
  }
  // `path` gets the canonical form, or the given one if that cannot be worked out, while `source`
  // keeps the caller's spelling for messages.
  std::filesystem::path canonical = std::filesystem::weakly_canonical(path, ec);
  data->path = ec ? path : canonical.string();
  data->source = path;
  return Finish(std::move(data), error);
}

std::unique_ptr<BundleData> OpenPackageMemory(std::vector<uint8_t> bytes, std::string source, std::string* error) {
  auto data = std::make_unique<BundleData>();
  // Moved into place before opening, since the archive will point at these bytes. `path` stays
  // empty.
  data->memory = std::move(bytes);
  data->source = std::move(source);
  data->archive = OpenBuffer(*data, error);
  if (!data->archive) return nullptr;
  return Finish(std::move(data), error);
}

// `entry` must come from this same package, because its index is a position in this archive. The
// limit of 256 << 20, or 268435456 bytes, is applied per read, so a package with one oversized
// entry still opens and its other entries stay readable.
std::optional<std::string> ReadEntry(BundleData& data, const ManifestEntry& entry, std::string* error) {
  if (!data.archive) {
    *error = "the package is closed";
    return std::nullopt;
  }
  if (entry.size > kMaxEntrySize) {
    *error = fmt::format("{} bytes is larger than the {} an entry may hold", entry.size, kMaxEntrySize);
    return std::nullopt;
  }
  std::string out;
  if (!ReadWhole(data, entry.index, entry.size, out, error)) return std::nullopt;
  return out;
}

// Works on the text alone: `index` stays -1 and `size` 0 until Load fills them in. A malformed
// entry fails the whole manifest, whereas an unknown kind is skipped.
std::optional<std::vector<ManifestEntry>> ParseManifest(std::string_view text, std::vector<std::string>* skipped,
                                                        std::string* error) {
  json::Parsed parsed = json::Parse(text);
  if (!parsed.value) {
    *error = fmt::format("not JSON: {} at byte {}", parsed.error, parsed.offset);
    return std::nullopt;
  }
  const json::Value& root = *parsed.value;
  const json::Value* format = json::Find(root, "format");
  // Compared as a double, so 1 and 1.0 both pass while 2 or the string "1" is refused.
  if (!format || !format->IsNumber() || format->GetDouble() != kManifestFormat) {
    *error = fmt::format("not a manifest of format {}", kManifestFormat);
    return std::nullopt;
  }
  const json::Value* list = json::Find(root, "entries");
  if (!list || !list->IsArray()) {
    *error = "no \"entries\" array";
    return std::nullopt;
  }
  std::vector<ManifestEntry> out;
  std::set<std::pair<std::string, ResourceKind>> seen;
  for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
    const json::Value& e = (*list)[i];
    const json::Value* nameValue = json::Find(e, "name");
    const json::Value* kindValue = json::Find(e, "kind");
    const json::Value* pathValue = json::Find(e, "path");
    if (!nameValue || !nameValue->IsString() || json::Text(*nameValue).empty() || !kindValue ||
        !kindValue->IsString() || !pathValue || !pathValue->IsString() || json::Text(*pathValue).empty()) {
      *error = fmt::format("entry {} lacks a name, kind or path", i);
      return std::nullopt;
    }
    const std::string name(json::Text(*nameValue));
    const std::string kind(json::Text(*kindValue));
    std::optional<ResourceKind> k = ResourceKindFromString(kind);
    if (!k) {
      if (skipped) skipped->push_back(name + ": " + kind);
      continue;
    }
    // Uniqueness is per lower-case name and kind: "Hero" and "hero" clash as two textures, but a
    // texture and a sprite may share the name.
    if (!seen.emplace(LowerAscii(name), *k).second) {
      *error = fmt::format("entry '{}' of kind {} appears twice", name, kind);
      return std::nullopt;
    }
    out.push_back({name, *k, std::string(json::Text(*pathValue))});
  }
  return out;
}

}  // namespace engine::detail
