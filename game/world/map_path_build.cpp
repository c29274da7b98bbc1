/*
 * Holds a map as a graph of nodes, with cities and paths stored as flat integer lists, two values
 * to an entry: node index and city number, or the two end nodes. LoadText reads the file's JSON
 * and GetMapText writes it back, shifting between the file's 1-based node numbers and the 0-based
 * indexes used in memory. BuildPath is a second reader that scans raw text for the node and city
 * sections and refills those lists through the editing methods. Removing a node also drops the
 * entries that name it and renumbers the rest.
 */
#include "game/world/map_path_build.h"

#include <fmt/core.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "platform/engine/application.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/log.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/reflection.h"
#include "util/errors.h"
#include "util/json/json_table.h"

namespace orlith {

ENGINE_REFLECT_PLAIN(MapNatData::City, "MapNatData.City", "Game") {
  r.Field("type", &MapNatData::City::type);
  r.Field("reverse", &MapNatData::City::reverse);
  r.Field("pos", &MapNatData::City::pos);
  r.Field("flagPos", &MapNatData::City::flagPos);
}

ENGINE_REFLECT_PLAIN(MapNatData::Path, "MapNatData.Path", "Game") {
  r.Field("cityA", &MapNatData::Path::cityA);
  r.Field("cityB", &MapNatData::Path::cityB);
  r.Field("pos", &MapNatData::Path::pos);
}

ENGINE_DEFINE_TYPE(MapNatData, "MapNatData", "Game")

ENGINE_REFLECT(MapNatData) {
  r.Field("width", &MapNatData::width);
  r.Field("height", &MapNatData::height);
  r.Field("city", &MapNatData::city);
  r.Field("path", &MapNatData::path);
  r.Field("size", &MapNatData::size);
}

ENGINE_DEFINE_TYPE(MapPathBuild, "MapPathBuild", "Game")

ENGINE_REFLECT(MapPathBuild) {
  using M = MapPathBuild;
  r.Field("mapWidth", &M::mapWidth);
  r.Field("mapHeight", &M::mapHeight);
  r.Field("nodes", &M::nodes);
  r.Field("cities", &M::cities);
  r.Field("paths", &M::paths);
  r.Field("mapName", &M::mapName);
  r.Property("NodeCount", &M::NodeCount);
  r.Property("CityCount", &M::CityCount);
  r.Property("PathCount", &M::PathCount);
  r.Method("Load", &M::Load);
  r.Method("BuildPath", static_cast<void (M::*)()>(&M::BuildPath));
  r.Method("BuildPath", static_cast<void (M::*)(const std::string&)>(&M::BuildPath));
  r.Method("AddNewNode", static_cast<void (M::*)()>(&M::AddNewNode));
  r.Method("AddNewNode", static_cast<void (M::*)(engine::Vector2)>(&M::AddNewNode));
  r.Method("GetNode", &M::GetNode);
  r.Method("SetNode", &M::SetNode);
  r.Method("RemoveNode", &M::RemoveNode);
  r.Method("GetCity", &M::GetCity);
  r.Method("SetCity", &M::SetCity);
  r.Method("RemoveCity", &M::RemoveCity);
  r.Method("CheckPath", &M::CheckPath);
  r.Method("ContainsPath", &M::ContainsPath);
  r.Method("AddPath", &M::AddPath);
  r.Method("SetPath", &M::SetPath);
  r.Method("RemovePath", static_cast<void (M::*)(int32_t, int32_t)>(&M::RemovePath));
  r.Method("RemovePath", static_cast<void (M::*)(int32_t)>(&M::RemovePath));
}

namespace {

constexpr float kMinCoord = -32768.0f;
constexpr float kMaxCoord = 32767.0f;

// The raw value is checked, so 32767.5 is refused though it would round inside.
bool InRange(float v) { return v >= kMinCoord && v <= kMaxCoord; }

// As unsigned, -1 becomes 4294967295, so a single comparison refuses negative values along with
// those above the limit.
bool OverMax(int32_t v) { return static_cast<uint32_t>(v) > static_cast<uint32_t>(MapPathBuild::kMaxCount); }

std::string RangeWarning(std::string_view what) {
  return fmt::format("{} must between [0-{}]", what, MapPathBuild::kMaxCount);
}

// Whole numbers without a point (-0 as 0); other values in their shortest
// round-trip form.
void AppendCoord(std::string& out, float v) {
  // The size test keeps infinity, which equals its own truncation, out of the integer cast, where
  // the result would be undefined. 12.0 gives "12" and 0.5 gives "0.5".
  if (v == std::trunc(v) && std::fabs(v) < 2147483648.0f) {
    out += std::to_string(static_cast<int64_t>(v));
    return;
  }
  char buf[32];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, ec == std::errc() ? end : buf);
}

// One (first, second) pair of ints per element, the file's numbering less `shift`.
std::vector<int32_t> ReadPairs(const zorv::json::JsonTable& list, int32_t shiftFirst, int32_t shiftSecond) {
  std::vector<int32_t> out;
  out.reserve(static_cast<size_t>(list.ArrayCount()) * 2);
  for (int32_t k = 0; k < list.ArrayCount(); ++k) {
    const zorv::json::JsonTable* pair = list.GetTable(k);
    const int32_t a = pair ? pair->GetInt(0) : 0;
    const int32_t b = pair ? pair->GetInt(1) : 0;
    // Subtracted in 64 bits and clamped, so the smallest int stays as it is rather than
    // overflowing.
    out.push_back(static_cast<int32_t>(std::max<int64_t>(int64_t{a} - shiftFirst, std::numeric_limits<int32_t>::min())));
    out.push_back(static_cast<int32_t>(std::max<int64_t>(int64_t{b} - shiftSecond, std::numeric_limits<int32_t>::min())));
  }
  return out;
}

// An integer with optional surrounding spaces and sign, in the int range.
int32_t ParseEntryInt(std::string_view part) {
  constexpr std::string_view kSpace = " \t\r\n";
  const size_t first = part.find_first_not_of(kSpace);
  if (first == std::string_view::npos) throw zorv::util::FormatError("Input string was not in a correct format.");
  part = part.substr(first, part.find_last_not_of(kSpace) - first + 1);
  // from_chars takes a minus sign but no plus, so the plus is removed first: " +12 " gives 12.
  if (!part.empty() && part.front() == '+') part.remove_prefix(1);
  int32_t v = 0;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), v);
  // The whole part has to be used up: "12x" stops early and throws, as do a lone plus and a number
  // beyond the int range.
  if (part.empty() || ec != std::errc() || end != part.data() + part.size()) {
    throw zorv::util::FormatError("Input string was not in a correct format.");
  }
  return v;
}

// Takes the first two fields and ignores what follows a second comma: "3,7,9" gives 3 and 7.
std::pair<int32_t, int32_t> ParseEntry(std::string_view entry) {
  const size_t comma = entry.find(',');
  if (comma == std::string_view::npos) throw zorv::util::FormatError("Index was outside the bounds of the array.");
  std::string_view second = entry.substr(comma + 1);
  second = second.substr(0, second.find(','));
  return {ParseEntryInt(entry.substr(0, comma)), ParseEntryInt(second)};
}

// Closes the gaps in place and keeps the order: dropping pairs that start with 2 turns
// [0,5,2,6,4,7] into [0,5,4,7]. Writing never overtakes reading, as kept is at most i. A single
// value left over at the end is cut off by the resize.
template <class Pred>
void ErasePairs(std::vector<int32_t>& flat, Pred drop) {
  size_t kept = 0;
  for (size_t i = 0; i + 1 < flat.size(); i += 2) {
    if (drop(flat[i], flat[i + 1])) continue;
    flat[kept++] = flat[i];
    flat[kept++] = flat[i + 1];
  }
  flat.resize(kept);
}

bool Joins(int32_t x, int32_t y, int32_t a, int32_t b) { return (x == a && y == b) || (x == b && y == a); }

}  // namespace

// ---------------------------------------------------------------------------
// File

void MapPathBuild::Load() {
  // A refused name is only logged and leaves the map as it was, whereas a file that cannot be read
  // throws, so callers meet two kinds of failure.
  if (mapName.find_first_of("/\\") != std::string::npos || mapName.find("..") != std::string::npos) {
    engine::Log::Error("MapPathBuild.Load: the map name [" + mapName + "] is refused: it leaves the map folder");
    return;
  }
  const std::filesystem::path file =
      std::filesystem::path(engine::Application::dataPath()) / "Resources" / "Map" / (mapName + ".bytes");
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    throw std::filesystem::filesystem_error("MapPathBuild.Load: cannot read the map file", file,
                                            std::make_error_code(std::errc::no_such_file_or_directory));
  }
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) {
    throw std::filesystem::filesystem_error("MapPathBuild.Load: cannot read the map file", file,
                                            std::make_error_code(std::errc::io_error));
  }
  LoadText(text);
}

// A section missing from the text leaves its list as it was, while width and height are set either
// way. Node positions are stored as read, without the rounding in AddNewNode.
void MapPathBuild::LoadText(std::string_view text) {
  const zorv::json::Ptr<zorv::json::JsonTable> json = zorv::json::JsonTable::Parse(text);
  mapWidth = json->GetInt("width");
  mapHeight = json->GetInt("height");
  if (const zorv::json::JsonTable* list = json->GetTable("node")) {
    std::vector<engine::Vector2> read;
    read.reserve(static_cast<size_t>(list->ArrayCount()));
    for (int32_t k = 0; k < list->ArrayCount(); ++k) {
      const zorv::json::JsonTable* xy = list->GetTable(k);
      read.push_back(xy ? engine::Vector2{xy->GetFloat(0), xy->GetFloat(1)} : engine::Vector2{0, 0});
    }
    nodes = std::move(read);
  }
  // A city entry holds a node and a city number, so only the first value shifts: [3,7] becomes
  // 2,7. Both ends of a path are nodes: [3,7] becomes 2,6.
  if (const zorv::json::JsonTable* list = json->GetTable("city")) cities = ReadPairs(*list, 1, 0);
  if (const zorv::json::JsonTable* list = json->GetTable("path")) paths = ReadPairs(*list, 1, 1);
}

// Undoes the shifts of LoadText: node 0 with city 7 is written as [1,7], a path from 0 to 2 as
// [1,3]. The name written is fixed and does not follow mapName.
std::string MapPathBuild::GetMapText() const {
  std::string s;
  s.reserve(1024);
  s += "{\"name\":\"PLDNX_MAP\",\"width\":" + std::to_string(mapWidth) + ",\"height\":" + std::to_string(mapHeight);
  s += ",\"node\":[";
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (i) s += ',';
    s += '[';
    AppendCoord(s, nodes[i].x);
    s += ',';
    AppendCoord(s, nodes[i].y);
    s += ']';
  }
  // Written 1-based; in 64 bits, so the largest index does not wrap.
  const auto pairs = [&s](const std::vector<int32_t>& flat, int64_t shiftSecond) {
    for (size_t i = 0; i + 1 < flat.size(); i += 2) {
      if (i) s += ',';
      s += fmt::format("[{},{}]", int64_t{flat[i]} + 1, int64_t{flat[i + 1]} + shiftSecond);
    }
  };
  s += "],\"city\":[";
  pairs(cities, 0);
  s += "],\"path\":[";
  pairs(paths, 1);
  s += "]}";
  return s;
}

std::vector<uint8_t> MapPathBuild::GetMapByteData() const {
  const std::string text = GetMapText();
  return {text.begin(), text.end()};
}

void MapPathBuild::BuildPath() {
  const engine::Ref<engine::TextAsset> asset = engine::Resources::Load<engine::TextAsset>("Map/" + mapName);
  if (!asset.Live()) throw std::runtime_error("MapPathBuild.BuildPath: no text resource Map/" + mapName);
  const std::string text(asset->text());
  engine::Log::Info(text);
  BuildPath(text);
}

void MapPathBuild::BuildPath(const std::string& whole) {
  const std::string_view text(whole);  // keys and entries are views into it
  const int64_t length = static_cast<int64_t>(text.size());
  engine::Log::Info(std::to_string(length));
  std::vector<std::pair<int32_t, int32_t>> readNodes;
  std::vector<std::pair<int32_t, int32_t>> readCities;
  std::string_view key;
  int64_t mark = -1;
  // Two variables carry the state. While key is empty the scan looks for a name, and mark is the
  // position after its opening quote. Once key is set, mark is the start of the open entry, or -1
  // between entries. In "node":[[3,4],[5,6]] the outer bracket is passed over because another
  // follows, each inner one opens an entry, and the last bracket, met with no entry open, ends the
  // section.
  for (int64_t k = 0; k < length; ++k) {
    const char ch = text[static_cast<size_t>(k)];
    if (key.empty()) {
      if (mark < 0 && ch == '"') {
        mark = k + 1;
      } else if (mark >= 0 && ch == ':') {
        // The key runs to the closing quote before the colon.
        if (k - 1 < mark) throw zorv::util::FormatError("MapPathBuild.BuildPath: a key ends before it begins");
        key = text.substr(static_cast<size_t>(mark), static_cast<size_t>(k - 1 - mark));
        if (key != "node" && key != "city") key = {};
        mark = -1;
      }
      continue;
    }
    if (mark < 0 && ch == '[') {
      const char next = k + 1 < length ? text[static_cast<size_t>(k + 1)] : '\0';
      if (next == ']') {
        // The closing bracket that follows is then passed over, as the scan is looking for a key
        // again.
        key = {};  // an empty section
      } else if (k < length - 2 && next != '[') {
        mark = k + 1;
      }
    } else if (mark >= 0 && ch == ']') {
      if (text[static_cast<size_t>(k - 1)] != ']') {
        const auto entry = ParseEntry(text.substr(static_cast<size_t>(mark), static_cast<size_t>(k - mark)));
        (key == "node" ? readNodes : readCities).push_back(entry);
      }
      mark = -1;
    } else if (mark < 0 && ch == ']') {
      key = {};
      mark = -1;
    }
  }

  // Cleared only after the scan, so text that throws a format error leaves the previous map
  // standing.
  nodes.clear();
  cities.clear();
  paths.clear();
  std::string nodeLog;
  for (const auto& [a, b] : readNodes) {
    const engine::Vector2 p{static_cast<float>(a), static_cast<float>(b)};
    nodeLog += p.ToString();
    AddNewNode(p);
  }
  engine::Log::Info(nodeLog);
  std::string cityLog;
  for (const auto& [a, b] : readCities) {
    cityLog += fmt::format("{},{}]", a, b);
    // SetCity replaces an earlier entry for the same node, and a number of 0 leaves the node
    // without a city.
    SetCity(a, b);
  }
  engine::Log::Info(cityLog);
}

// ---------------------------------------------------------------------------
// Nodes

void MapPathBuild::AddNewNode() {
  if (NodeCount() >= kMaxCount) {
    engine::Log::Warning(fmt::format("The max count of nodes is {}", kMaxCount));
    return;
  }
  nodes.push_back(nodes.empty() ? engine::Vector2{0, 0} : nodes.back());
}

void MapPathBuild::AddNewNode(engine::Vector2 p) {
  // Tested before rounding and refused without a log, unlike a full list.
  if (!InRange(p.x) || !InRange(p.y)) return;
  if (NodeCount() >= kMaxCount) {
    engine::Log::Warning(fmt::format("The max count of nodes is {}", kMaxCount));
    return;
  }
  nodes.push_back({engine::Mathf::Round(p.x), engine::Mathf::Round(p.y)});
}

engine::Vector2 MapPathBuild::GetNode(int32_t i) const {
  // (0, 0) is a valid position too, so it does not tell the caller that the index was wrong.
  return i >= 0 && i < NodeCount() ? nodes[static_cast<size_t>(i)] : engine::Vector2{0, 0};
}

void MapPathBuild::SetNode(int32_t i, engine::Vector2 p) {
  if (i < 0 || i >= NodeCount() || !InRange(p.x) || !InRange(p.y)) return;
  nodes[static_cast<size_t>(i)] = {engine::Mathf::Round(p.x), engine::Mathf::Round(p.y)};
}

void MapPathBuild::RemoveNode(int32_t i) {
  if (i < 0 || i >= NodeCount()) return;
  nodes.erase(nodes.begin() + i);
  // Entries naming node i go first, then higher indexes drop by one; the other way round, node i+1
  // would become i and lose its entries as well. Removing node 1 turns cities [1,5,3,6] into [3,6]
  // and then [2,6], and paths [0,1,2,3] into [2,3] and then [1,2].
  RemoveCity(i);
  RemovePath(i);
  // Steps by two because the second value is a city number, while in paths both values are node
  // indexes.
  for (size_t k = 0; k + 1 < cities.size(); k += 2) {
    if (cities[k] > i) --cities[k];
  }
  for (int32_t& end : paths) {
    if (end > i) --end;
  }
}

// ---------------------------------------------------------------------------
// Cities

int32_t MapPathBuild::GetCity(int32_t node) const {
  for (size_t k = 0; k + 1 < cities.size(); k += 2) {
    if (cities[k] == node) return cities[k + 1];
  }
  return 0;
}

void MapPathBuild::SetCity(int32_t node, int32_t city) {
  if (OverMax(city)) {
    engine::Log::Warning(RangeWarning("The city serial number"));
    return;
  }
  // The old entry goes even when city is 0, which is how a city is cleared. A new one is appended,
  // so a changed node moves to the end of the list.
  RemoveCity(node);
  if (city != 0) {
    cities.push_back(node);
    cities.push_back(city);
  }
}

void MapPathBuild::RemoveCity(int32_t node) {
  ErasePairs(cities, [node](int32_t n, int32_t) { return n == node; });
}

// ---------------------------------------------------------------------------
// Paths

bool MapPathBuild::CheckPath(int32_t a, int32_t b) const {
  if (a == b) return false;
  if (OverMax(a)) {
    engine::Log::Warning(RangeWarning("The node 1"));
    return false;
  }
  if (OverMax(b)) {
    engine::Log::Warning(RangeWarning("The node 2"));
    return false;
  }
  return true;
}

bool MapPathBuild::ContainsPath(int32_t a, int32_t b) const {
  for (size_t k = 0; k + 1 < paths.size(); k += 2) {
    if (Joins(paths[k], paths[k + 1], a, b)) return true;
  }
  return false;
}

void MapPathBuild::AddPath(int32_t a, int32_t b) {
  // Paths have no direction: with 0-2 stored, adding 2-0 changes nothing.
  if (!CheckPath(a, b) || ContainsPath(a, b)) return;
  paths.push_back(a);
  paths.push_back(b);
}

void MapPathBuild::SetPath(int32_t a, int32_t b, int32_t newA, int32_t newB) {
  if (!CheckPath(newA, newB)) return;
  for (size_t k = 0; k + 1 < paths.size(); k += 2) {
    // The first match is overwritten in its place, so the order of the paths holds; with no match
    // nothing happens.
    if (Joins(paths[k], paths[k + 1], a, b)) {
      paths[k] = newA;
      paths[k + 1] = newB;
      return;
    }
  }
}

void MapPathBuild::RemovePath(int32_t a, int32_t b) {
  ErasePairs(paths, [a, b](int32_t x, int32_t y) { return Joins(x, y, a, b); });
}

void MapPathBuild::RemovePath(int32_t node) {
  ErasePairs(paths, [node](int32_t x, int32_t y) { return x == node || y == node; });
}

// The other end is collected whichever side node is on: with paths [0,1,2,0], node 0 gives 1 and
// 2.
std::vector<int32_t> MapPathBuild::GetPath(int32_t node) const {
  std::vector<int32_t> ends;
  for (size_t k = 0; k + 1 < paths.size(); k += 2) {
    if (paths[k] == node) ends.push_back(paths[k + 1]);
    if (paths[k + 1] == node) ends.push_back(paths[k]);
  }
  return ends;
}

std::vector<int32_t> MapPathBuild::GetNoPath(int32_t node) const {
  if (node < 0 || node >= NodeCount()) throw std::out_of_range("MapPathBuild.GetNoPath: no node " + std::to_string(node));
  std::vector<bool> joined(nodes.size(), false);
  // The node counts as joined to itself, which keeps it out of its own answer. With 4 nodes and
  // one path 0-2, node 0 gives 1 and 3.
  joined[static_cast<size_t>(node)] = true;
  for (int32_t end : GetPath(node)) {
    if (end >= 0 && end < NodeCount()) joined[static_cast<size_t>(end)] = true;  // ends off the nodes: skipped
  }
  std::vector<int32_t> free;
  for (int32_t i = 0; i < NodeCount(); ++i) {
    if (!joined[static_cast<size_t>(i)]) free.push_back(i);
  }
  return free;
}

}  // namespace orlith
