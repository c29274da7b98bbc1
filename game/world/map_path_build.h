// game/world/map_path_build.h
#pragma once
// MapPathBuild: the authoring component of the world map's path network: nodes
// (map pixels), city assignments (node, serial) and paths (node, node), kept in flat
// arrays. It edits them, writes them as a one-line JSON map file and reads them back
// (Load), and rebuilds nodes and cities from a text resource with a lenient scanner
// (BuildPath). MapNatData is the record type a finished map is stored in as scene
// data; it has no behaviour.
//
// Invariants kept by the editing operations: at most 65535 nodes; coordinates are
// whole numbers in -32768..32767; serials in 1..65535 (0 is no city); one city pair
// per node; AddPath never joins a node to itself nor adds a second path between the
// same two nodes. Node indices are 0-based here and 1-based in the file (BuildPath
// keeps the city's node number as written). Warnings go to the engine log.
// Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/reflection.h"

namespace orlith {

class MapPathBuild : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(MapPathBuild, engine::ScriptBehaviour)

 public:
  static constexpr int32_t kMaxCount = 65535;

  MapPathBuild() = default;

  int32_t mapWidth = 2;
  int32_t mapHeight = 2;
  std::vector<engine::Vector2> nodes;
  std::vector<int32_t> cities;  // (node, serial) pairs
  std::vector<int32_t> paths;   // (node, node) pairs
  std::string mapName = "New Map";

  int32_t NodeCount() const { return static_cast<int32_t>(nodes.size()); }
  int32_t CityCount() const { return static_cast<int32_t>(cities.size() / 2); }
  int32_t PathCount() const { return static_cast<int32_t>(paths.size() / 2); }
  const std::vector<engine::Vector2>& Nodes() const { return nodes; }

  // Reads <data>/Resources/Map/<mapName>.bytes. A name with '/', '\' or ".." is
  // refused (logged, nothing changed); a missing or unreadable file raises
  // std::filesystem::filesystem_error before anything changes.
  void Load();
  // The parse step of Load on a text: width, height and each present section.
  void LoadText(std::string_view text);
  // The map file's text (UTF-8, no byte-order mark).
  std::string GetMapText() const;
  std::vector<uint8_t> GetMapByteData() const;

  // The text resource "Map/<mapName>", logged and scanned; none raises
  // std::runtime_error.
  void BuildPath();
  // Rebuilds nodes and cities (paths are cleared) from the "node" and "city"
  // sections of the text. A malformed entry raises zorv::util::Error (Format)
  // during the scan, with nothing changed.
  void BuildPath(const std::string& text);

  void AddNewNode();
  void AddNewNode(engine::Vector2 p);
  engine::Vector2 GetNode(int32_t i) const;
  void SetNode(int32_t i, engine::Vector2 p);
  void RemoveNode(int32_t i);

  int32_t GetCity(int32_t node) const;
  void SetCity(int32_t node, int32_t city);
  void RemoveCity(int32_t node);

  bool CheckPath(int32_t a, int32_t b) const;
  bool ContainsPath(int32_t a, int32_t b) const;
  void AddPath(int32_t a, int32_t b);
  void SetPath(int32_t a, int32_t b, int32_t newA, int32_t newB);
  void RemovePath(int32_t a, int32_t b);
  void RemovePath(int32_t node);
  std::vector<int32_t> GetPath(int32_t node) const;
  // Ascending nodes that are neither `node` nor joined to it; std::out_of_range
  // for an index outside the nodes. Path ends outside the nodes are skipped.
  std::vector<int32_t> GetNoPath(int32_t node) const;
};

// A finished world map as scene data.
class MapNatData : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(MapNatData, engine::ScriptBehaviour)

 public:
  struct City {
    ENGINE_PLAIN(City)

   public:
    uint8_t type = 0;
    uint8_t reverse = 0;
    engine::Vector2 pos{0, 0};
    engine::Vector2 flagPos{0, 0};
  };
  // City references are bytes: paths address at most 256 cities.
  struct Path {
    ENGINE_PLAIN(Path)

   public:
    uint8_t cityA = 0;
    uint8_t cityB = 0;
    std::vector<engine::Vector2> pos;
  };

  MapNatData() = default;

  int32_t width = 0;
  int32_t height = 0;
  std::vector<City> city;
  std::vector<Path> path;
  std::vector<engine::Vector2> size;
};

}  // namespace orlith
