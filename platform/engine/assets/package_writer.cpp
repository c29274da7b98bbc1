/*
 * Packs a folder into a zip archive with a JSON manifest and an 8-byte trailer, and lists what a
 * finished package holds. WritePackage collects and sorts the files, reads and checks each one,
 * then checks that the entries they name are in the folder. Only after that does it build the
 * archive in memory, append the version and CRC, write a temporary file and rename it to the
 * output.
 */
#include <png.h>
#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include <fmt/format.h>

#include "platform/engine/assets/detail/decode.h"
#include "platform/engine/assets/detail/package_reader.h"
#include "platform/engine/assets/package.h"
#include "platform/engine/assets/resource_creator.h"
#include "platform/engine/detail/json.h"
#include "util/json/json_quote.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// One file on its way into the package. The folder walk fills all but `bytes`, which the check
// pass reads in. The bytes must then stay put until the archive closes, because libzip reads them
// from here.
struct Source {
  std::string relative;  // generic form, "/" separators
  fs::path full;
  std::string name;
  ResourceKind kind;
  std::string bytes;
};

std::string JsonQuote(std::string_view s) {
  return zorv::json::Quoted(s, {.shortEscapes = zorv::json::ShortEscapes::None});
}

// An empty file counts as read, with no bytes; false means that it did not open or the stream went
// bad.
bool ReadFile(const fs::path& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Checks each file decodes as its kind as far as that needs no engine objects.
bool CheckSource(const Source& s, std::string* error) {
  std::string why;
  switch (s.kind) {
    case ResourceKind::Texture: {
      png_image image{};
      image.version = PNG_IMAGE_VERSION;
      // This parses the PNG header and stops before the pixels.
      bool ok = png_image_begin_read_from_memory(&image, s.bytes.data(), s.bytes.size()) != 0;
      if (!ok) why = image.message;
      // The pixels are not read, so no finishing call releases the reader's state; this does.
      png_image_free(&image);
      if (!ok) {
        *error = fmt::format("{}: not a PNG image: {}", s.relative, why);
        return false;
      }
      return true;
    }
    case ResourceKind::Template:
    case ResourceKind::Data:
    case ResourceKind::AnimatorController: {
      detail::json::Parsed parsed = detail::json::Parse(s.bytes);
      if (!parsed.value) {
        *error = fmt::format("{}: not JSON: {} at byte {}", s.relative, parsed.error, parsed.offset);
        return false;
      }
      // A controller needs an object at the top level: `[]` passes as a Template or Data file but
      // not as a controller.
      if (s.kind == ResourceKind::AnimatorController && !parsed.value->IsObject()) {
        *error = fmt::format("{}: not a JSON object", s.relative);
        return false;
      }
      return true;
    }
    case ResourceKind::Material:
    case ResourceKind::Mesh:
    case ResourceKind::Sprite:
    case ResourceKind::SpriteAtlas: {
      // The names are collected just to test the file's form. NamedEntries gathers them again
      // later, once the whole folder is known.
      std::vector<std::string> ignored;
      if (!detail::TextureReferences(s.kind, s.bytes, ignored, &why)) {
        *error = fmt::format("{}: {}", s.relative, why);
        return false;
      }
      return true;
    }
    default: {
      // Text, Font and Audio come here as well. They have no creator, so they pass with any bytes,
      // as does a registered kind without a `references` function.
      const ResourceCreator* creator = FindResourceCreator(s.kind);
      EntryReferences ignored;
      if (creator && creator->references && !creator->references(s.bytes, ignored, &why)) {
        *error = fmt::format("{}: {}", s.relative, why);
        return false;
      }
      return true;
    }
  }
}

// The entries a file names, each with its kind; none for kinds that name none.
EntryReferences NamedEntries(const Source& s) {
  EntryReferences out;
  std::string why;
  // A registered kind returns from this block even without a `references` function, so the texture
  // scan below sees built-in kinds only. The result is not tested, because CheckSource has already
  // accepted the same bytes.
  if (const ResourceCreator* creator = FindResourceCreator(s.kind)) {
    if (creator->references) creator->references(s.bytes, out, &why);
    return out;
  }
  std::vector<std::string> textures;
  if (detail::TextureReferences(s.kind, s.bytes, textures, &why)) {
    for (std::string& t : textures) out.emplace_back(std::move(t), ResourceKind::Texture);
  }
  return out;
}

// Zip writes no archive comment; the trailer becomes an 8-byte comment so zip
// tools still read the archive, and the CRC covers every byte before it.
bool AppendTrailer(std::string& archive, int32_t version, std::string* error) {
  constexpr size_t kEocd = 22;
  // A zip end record without a comment is 22 bytes long, and its last two bytes hold the comment
  // length, low byte first. The signature and the two zeros show that the archive ends right here,
  // so bytes added after it can become the comment.
  if (archive.size() < kEocd || archive.compare(archive.size() - kEocd, 4, "PK\x05\x06") != 0 ||
      archive[archive.size() - 2] != 0 || archive[archive.size() - 1] != 0) {
    *error = "the archive does not end in an end record without a comment";
    return false;
  }
  // The new comment length goes in before the CRC is taken, since it is one of the bytes that the
  // CRC covers. Setting it afterwards would make the stored value wrong.
  archive[archive.size() - 2] = 8;
  uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(archive.data()),
                    static_cast<uInt>(archive.size()));
  auto put = [&](uint32_t v) {
    // Low byte first, as ReadLe32 expects: a version of 513 is written as 01 02 00 00.
    for (int i = 0; i < 4; ++i) archive += static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put(static_cast<uint32_t>(version));
  put(static_cast<uint32_t>(crc));
  return true;
}

}  // namespace

bool WritePackage(const std::string& srcFolder, const std::string& outFile, int32_t version, std::string* error) {
  std::string localError;
  // From here on the code can write a reason without testing for null.
  if (!error) error = &localError;
  std::error_code ec;
  if (!fs::is_directory(srcFolder, ec)) {
    *error = fmt::format("{}: not a folder", srcFolder);
    return false;
  }

  std::vector<Source> sources;
  fs::recursive_directory_iterator it(srcFolder, ec), end;
  if (ec) {
    *error = fmt::format("{}: {}", srcFolder, ec.message());
    return false;
  }
  for (; it != end; it.increment(ec)) {
    if (ec) {
      *error = fmt::format("{}: {}", srcFolder, ec.message());
      return false;
    }
    const fs::path& p = it->path();
    std::string leaf = p.filename().string();
    if (!leaf.empty() && leaf.front() == '.') {
      // Without this the walk would still enter a folder such as `.cache` and pack the files in it
      // whose own names have no dot.
      if (it->is_directory(ec)) it.disable_recursion_pending();
      continue;
    }
    // Folders are passed over here, but the iterator still descends into them.
    if (!it->is_regular_file(ec)) continue;
    // The archive path, the sort and the messages use this form, so the location of the source
    // folder does not get into the package.
    std::string relative = p.lexically_relative(srcFolder).generic_string();
    std::optional<ResourceKind> kind = ResourceKindFromExtension(p.extension().string());
    if (!kind) {
      *error = fmt::format("{}: unknown kind for extension '{}' (see docs/package-format.md)", relative,
                           p.extension().string());
      return false;
    }
    // The stem drops the folders and the last extension, so `ui/icons/a.b.png` becomes the entry
    // `a.b`. Names of one kind must therefore be unique across all sub-folders.
    sources.push_back({relative, p, p.stem().string(), *kind, {}});
  }
  // Same input, same bytes: the order of files does not depend on the file system.
  std::sort(sources.begin(), sources.end(), [](const Source& a, const Source& b) { return a.relative < b.relative; });

  // Keyed by lower-case name and kind, so `Hero.png` and `ui/hero.png` clash while `hero.png` and
  // `hero.txt` can stand side by side. The value is the first file's path, for the message.
  std::map<std::pair<std::string, ResourceKind>, std::string> seen;
  for (Source& s : sources) {
    auto [at, fresh] = seen.emplace(std::pair(detail::LowerAscii(s.name), s.kind), s.relative);
    if (!fresh) {
      *error = fmt::format("{} and {} give the same {} entry '{}'", at->second, s.relative, ToString(s.kind), s.name);
      return false;
    }
    if (!ReadFile(s.full, s.bytes)) {
      *error = fmt::format("{}: cannot be read", s.relative);
      return false;
    }
    if (!CheckSource(s, error)) return false;
  }
  // Needs a pass of its own: a file may name one that sorts after it, and `seen` is complete only
  // now.
  for (const Source& s : sources) {
    for (const auto& [n, kind] : NamedEntries(s)) {
      if (!seen.count({detail::LowerAscii(n), kind})) {
        *error = fmt::format("{}: names {} '{}', which the folder lacks", s.relative, ToString(kind), n);
        return false;
      }
    }
  }

  std::string manifest = fmt::format("{{\"format\": {}, \"entries\": [", detail::kManifestFormat);
  for (size_t i = 0; i < sources.size(); ++i) {
    const Source& s = sources[i];
    // The path must match the one given to `add` below, `data/` plus the relative path, or the
    // manifest would point at nothing. The comma goes before each entry but the first, so none
    // trails. Doubled braces are how fmt writes a single one.
    manifest += fmt::format("{}\n  {{\"name\": {}, \"kind\": \"{}\", \"path\": {}}}", i ? "," : "", JsonQuote(s.name),
                            ToString(s.kind), JsonQuote("data/" + s.relative));
  }
  manifest += "\n]}\n";

  // Built in memory, then written in one go, so a failure leaves no file behind.
  zip_error_t ze;
  zip_error_init(&ze);
  zip_source_t* buffer = zip_source_buffer_create(nullptr, 0, 0, &ze);
  // On success the archive takes over the buffer source; on failure it stays with this function,
  // which frees it below.
  zip_t* za = buffer ? zip_open_from_source(buffer, ZIP_TRUNCATE, &ze) : nullptr;
  if (!za) {
    *error = std::string("cannot start an archive: ") + zip_error_strerror(&ze);
    if (buffer) zip_source_free(buffer);
    zip_error_fini(&ze);
    return false;
  }
  zip_error_fini(&ze);
  // Closing or discarding the archive gives up the archive's own reference. This extra one keeps
  // the finished bytes alive, and each way out from here has to free it once.
  zip_source_keep(buffer);  // read back after close
  // The bytes are not copied: with a last argument of 0, zip_source_buffer just points at them, so
  // `manifest` and `sources` must live until zip_close. A source belongs to the archive once
  // zip_file_add succeeds, so it is freed here on failure only.
  auto add = [&](const std::string& path, const std::string& bytes, bool store) {
    zip_source_t* src = zip_source_buffer(za, bytes.data(), bytes.size(), 0);
    zip_int64_t index = src ? zip_file_add(za, path.c_str(), src, ZIP_FL_ENC_UTF_8) : -1;
    if (index < 0) {
      if (src) zip_source_free(src);
      *error = fmt::format("{}: {}", path, zip_strerror(za));
      return false;
    }
    // Fixed times keep the output the same for the same input.
    zip_file_set_dostime(za, static_cast<zip_uint64_t>(index), 0, 0x21, 0);
    if (store) zip_set_file_compression(za, static_cast<zip_uint64_t>(index), ZIP_CM_STORE, 0);
    return true;
  };
  bool ok = add(std::string(detail::kManifestPath), manifest, false);
  // Testing `ok` in the condition stops at the first failure and keeps that file's message.
  for (size_t i = 0; ok && i < sources.size(); ++i) {
    // PNG data is compressed already.
    ok = add("data/" + sources[i].relative, sources[i].bytes, sources[i].kind == ResourceKind::Texture);
  }
  // A failed zip_close leaves the archive open, so both failures need the discard. A failed `add`
  // has already set its message, which must not be overwritten.
  if (!ok || zip_close(za) != 0) {
    if (ok) *error = fmt::format("cannot write the archive: {}", zip_strerror(za));
    zip_discard(za);
    zip_source_free(buffer);
    return false;
  }

  std::string archive;
  zip_stat_t st;
  // The size counts only when its valid bit is set. A failed stat, open or read leaves `archive`
  // empty, which is the one sign of failure tested below.
  if (zip_source_stat(buffer, &st) == 0 && (st.valid & ZIP_STAT_SIZE) && zip_source_open(buffer) == 0) {
    archive.resize(st.size);
    zip_int64_t got = zip_source_read(buffer, archive.data(), st.size);
    zip_source_close(buffer);
    if (got != static_cast<zip_int64_t>(st.size)) archive.clear();
  }
  zip_source_free(buffer);
  if (archive.empty()) {
    *error = "cannot read back the archive";
    return false;
  }
  if (!AppendTrailer(archive, version, error)) return false;

  fs::path out(outFile);
  fs::path tmp = out;
  // `ui.pkg` is first written as `ui.pkg.part` beside it, so the rename stays in one folder and an
  // existing output remains until the new one is complete.
  tmp += ".part";
  {
    std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
    f.write(archive.data(), static_cast<std::streamsize>(archive.size()));
    // Closed before the test, because a full disk may show only when the buffered bytes are
    // flushed.
    f.close();
    if (!f) {
      fs::remove(tmp, ec);
      *error = fmt::format("{}: cannot be written", tmp.string());
      return false;
    }
  }
  fs::rename(tmp, out, ec);
  if (ec) {
    fs::remove(tmp, ec);
    *error = fmt::format("{}: cannot be written", outFile);
    return false;
  }
  return true;
}

// Copies the manifest's fields into plain structs and lets the opened package go on return, so the
// summary does not depend on it.
std::optional<PackageSummary> ReadPackageSummary(const std::string& path, std::string* error) {
  std::string localError;
  if (!error) error = &localError;
  std::unique_ptr<detail::BundleData> data = detail::OpenPackageFile(path, error);
  if (!data) return std::nullopt;
  PackageSummary summary;
  for (const detail::ManifestEntry& e : data->entries) summary.entries.push_back({e.name, e.kind, e.path, e.size});
  std::error_code ec;
  summary.fileSize = fs::file_size(path, ec);
  summary.trailer = data->trailer;
  return summary;
}

}  // namespace engine
