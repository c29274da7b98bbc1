// core/list_extend.h
#pragma once
// List helpers: counting by predicate, dropping absent and repeated elements, and a
// typed list file (docs/stored-files.md): a magic, a version, the element type's
// name, a count and the elements. A file of another element type reads as none
// without a log; a missing, damaged, truncated or unreadable one (a folder) is
// logged at information level and reads as none: no exception leaves a read. Synchronous, on the caller's thread; one path is not shared by two
// threads at once.

#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/array_extend.h"

namespace orlith {

namespace detail {

// The element forms a list file can hold: fixed-width little-endian numbers and
// booleans, and strings (a 32-bit length, then the bytes).
template <class T>
struct ListElement;

template <class T>
  requires std::is_arithmetic_v<T>
struct ListElement<T> {
  static constexpr std::string_view Name() {
    if constexpr (std::is_same_v<T, bool>) return "bool";
    else if constexpr (std::is_same_v<T, float>) return "float32";
    else if constexpr (std::is_same_v<T, double>) return "float64";
    else if constexpr (std::is_same_v<T, int8_t>) return "int8";
    else if constexpr (std::is_same_v<T, uint8_t>) return "uint8";
    else if constexpr (std::is_same_v<T, int16_t>) return "int16";
    else if constexpr (std::is_same_v<T, uint16_t>) return "uint16";
    else if constexpr (std::is_same_v<T, int32_t>) return "int32";
    else if constexpr (std::is_same_v<T, uint32_t>) return "uint32";
    else if constexpr (std::is_same_v<T, int64_t>) return "int64";
    else if constexpr (std::is_same_v<T, uint64_t>) return "uint64";
    else static_assert(sizeof(T) == 0, "no list file form for this number type");
  }
  static constexpr size_t kMinSize = std::is_same_v<T, bool> ? 1 : sizeof(T);
  static void Write(std::string& out, T v) {
    if constexpr (std::is_same_v<T, bool>) {
      out.push_back(v ? 1 : 0);
    } else {
      unsigned char b[sizeof(T)];
      std::memcpy(b, &v, sizeof(T));  // little-endian hosts only (x86-64, arm64)
      out.append(reinterpret_cast<const char*>(b), sizeof(T));
    }
  }
  static bool Read(std::span<const uint8_t>& in, T& v) {
    if (in.size() < kMinSize) return false;
    if constexpr (std::is_same_v<T, bool>) {
      if (in[0] > 1) return false;
      v = in[0] == 1;
    } else {
      std::memcpy(&v, in.data(), sizeof(T));
    }
    in = in.subspan(kMinSize);
    return true;
  }
};

template <>
struct ListElement<std::string> {
  static constexpr std::string_view Name() { return "string"; }
  static constexpr size_t kMinSize = 4;
  static void Write(std::string& out, const std::string& v) {
    ListElement<uint32_t>::Write(out, static_cast<uint32_t>(v.size()));
    out += v;
  }
  static bool Read(std::span<const uint8_t>& in, std::string& v) {
    uint32_t n = 0;
    if (!ListElement<uint32_t>::Read(in, n) || n > in.size()) return false;
    v.assign(reinterpret_cast<const char*>(in.data()), n);
    in = in.subspan(n);
    return true;
  }
};

// The header and file parts shared by every element type.
void WriteListHeader(std::string& out, std::string_view typeName, uint32_t count);
enum class ListHeader { Ok, OtherType, Damaged };
// Reads the header; on Ok `in` is left at the first element and count is set.
ListHeader ReadListHeader(std::span<const uint8_t>& in, std::string_view typeName, uint32_t& count,
                          std::string& reason);
// Writes through a temporary file renamed over the path; false with a reason.
bool ReplaceFile(const std::string& path, std::string_view bytes, std::string& reason);
std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path, std::string& reason);
void LogListFailure(std::string_view what, const std::string& path, std::string_view reason);

}  // namespace detail

struct ListExtend {
  template <class T, class F>
  static int32_t Count(const std::vector<T>* list, F&& match) {
    if (!list) return 0;
    int32_t n = 0;
    for (const T& item : *list) {
      if (match(item)) ++n;
    }
    return n;
  }

  template <class T>
  static void TrimSame(std::vector<T>* list) {
    if (!list) return;
    std::optional<std::vector<T>> moved(std::move(*list));
    ArrayExtend::TrimSame(moved);
    *list = std::move(*moved);
  }

  // Replaces the file with the whole list; a failure is logged at information level.
  template <class T>
  static void SerializeToFile(const std::vector<T>& list, const std::string& path) {
    using E = detail::ListElement<T>;
    std::string out;
    detail::WriteListHeader(out, E::Name(), static_cast<uint32_t>(list.size()));
    for (const T& item : list) E::Write(out, item);
    std::string reason;
    if (!detail::ReplaceFile(path, out, reason)) detail::LogListFailure("SerializeToFile", path, reason);
  }

  // The list in the file, or none: silently for a list of another element type,
  // logged at information level for a missing, damaged or truncated file and for a
  // read that throws (the stream library does on a folder: "Is a directory").
  template <class T>
  static std::optional<std::vector<T>> DeSerializeToList(const std::string& path) {
    try {
      return ReadList<T>(path);
    } catch (const std::exception& e) {
      detail::LogListFailure("DeSerializeToList", path, e.what());
      return std::nullopt;
    }
  }

 private:
  template <class T>
  static std::optional<std::vector<T>> ReadList(const std::string& path) {
    using E = detail::ListElement<T>;
    std::string reason;
    auto bytes = detail::ReadWholeFile(path, reason);
    if (!bytes) {
      detail::LogListFailure("DeSerializeToList", path, reason);
      return std::nullopt;
    }
    std::span<const uint8_t> in(*bytes);
    uint32_t count = 0;
    switch (detail::ReadListHeader(in, E::Name(), count, reason)) {
      case detail::ListHeader::OtherType:
        return std::nullopt;
      case detail::ListHeader::Damaged:
        detail::LogListFailure("DeSerializeToList", path, reason);
        return std::nullopt;
      case detail::ListHeader::Ok:
        break;
    }
    // Checked before reserving, so a damaged count cannot ask for gigabytes.
    if (count > in.size() / E::kMinSize) {
      detail::LogListFailure("DeSerializeToList", path, "count " + std::to_string(count) + " exceeds the bytes left");
      return std::nullopt;
    }
    std::vector<T> list;
    list.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
      T item{};
      if (!E::Read(in, item)) {
        detail::LogListFailure("DeSerializeToList", path, "element " + std::to_string(i) + " is truncated or invalid");
        return std::nullopt;
      }
      list.push_back(std::move(item));
    }
    if (!in.empty()) {
      detail::LogListFailure("DeSerializeToList", path, std::to_string(in.size()) + " bytes after the last element");
      return std::nullopt;
    }
    return list;
  }
};

}  // namespace orlith
