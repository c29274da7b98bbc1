/*
 * Checks that a map of nodes, cities and paths survives editing, saving and loading through
 * MapPathBuild. Each test gets a new component from the fixture, edits it by method or directly
 * through its nodes, cities and paths arrays, and reads the result back from those arrays, from
 * the map text or from captured log lines. The cities and paths arrays are flat lists of pairs.
 * Node numbers count from 0 in memory but from 1 in the text, except that BuildPath keeps city
 * numbers as written.
 */
#include "game/world/map_path_build.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/application.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/main_thread.h"
#include "tests/support/temp_dir.h"
#include "util/errors.h"

namespace orlith {
namespace {

using engine::Vector2;

class MapPathBuildTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::SetMainThread();
    map_ = engine::GameObject::Create("world")->AddComponent<MapPathBuild>();
    // Errors share a list with warnings, so an exact check of warnings_ also rules out unexpected
    // errors.
    logId_ = engine::Log::AddMainThreadHandler([this](std::string_view m, std::string_view, engine::LogType t) {
      if (t == engine::LogType::Warning || t == engine::LogType::Error) warnings_.emplace_back(m);
      if (t == engine::LogType::Log) infos_.emplace_back(m);
    });
  }
  // The handler captures this, so it must be removed before the fixture and its vectors are
  // destroyed.
  void TearDown() override { engine::Log::RemoveHandler(logId_); }

  MapPathBuild& map() { return *map_; }
  // Node i sits at (i, 0), so after a removal the x value tells which node moved into a slot.
  void Nodes(int n) {
    for (int i = 0; i < n; ++i) map().AddNewNode(Vector2{static_cast<float>(i), 0});
  }

  engine::Ref<MapPathBuild> map_;
  int logId_ = 0;
  std::vector<std::string> warnings_;
  std::vector<std::string> infos_;
};

constexpr const char* kExample =
    R"({"name":"PLDNX_MAP","width":2,"height":2,"node":[[10,20],[30,40]],"city":[[2,7]],"path":[[1,2]]})";

TEST_F(MapPathBuildTest, WritesTheFileTextExactlyAndEmptySectionsAsBrackets) {
  EXPECT_EQ(map().GetMapText(), R"({"name":"PLDNX_MAP","width":2,"height":2,"node":[],"city":[],"path":[]})");
  map().AddNewNode(Vector2{10, 20});
  map().AddNewNode(Vector2{30, 40});
  map().SetCity(1, 7);
  map().AddPath(0, 1);
  EXPECT_EQ(map().GetMapText(), kExample);
  const std::vector<uint8_t> bytes = map().GetMapByteData();
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), kExample);
}

TEST_F(MapPathBuildTest, LoadedTextWritesBackTheSame) {
  map().LoadText(kExample);
  EXPECT_EQ(map().GetMapText(), kExample);
  EXPECT_EQ(map().GetCity(1), 7);
  ASSERT_EQ(map().paths, (std::vector<int32_t>{0, 1}));
  // Fractions and negative zero as read: shortest forms, and 0.
  map().LoadText(R"({"width":3,"height":4,"node":[[0.1,-0.0],[1e3,-2.5]]})");
  // The second text has no city or path section, so both stay from the first load; only size and
  // nodes are replaced.
  EXPECT_EQ(map().GetMapText(),
            R"({"name":"PLDNX_MAP","width":3,"height":4,"node":[[0.1,0],[1000,-2.5]],"city":[[2,7]],"path":[[1,2]]})");
}

TEST_F(MapPathBuildTest, LoadReadsTheMapFileAndRefusesNamesLeavingItsFolder) {
  test::TempDir dir;
  engine::Application::set_dataPath(dir.Path("Assets"));
  dir.Write("Assets/Resources/Map/w1.bytes", kExample);
  map().mapName = "w1";
  map().Load();
  EXPECT_EQ(map().NodeCount(), 2);
  for (const char* name : {"../w1", "a/b", "a\\b", ".."}) {
    map().mapName = name;
    warnings_.clear();
    map().nodes.clear();
    map().Load();
    EXPECT_EQ(map().NodeCount(), 0) << name;
    EXPECT_EQ(warnings_.size(), 1u) << name;
  }
  // Missing, and empty (an empty file stays where it is).
  map().mapName = "none";
  EXPECT_THROW(map().Load(), std::filesystem::filesystem_error);
  dir.Write("Assets/Resources/Map/empty.bytes", "");
  map().mapName = "empty";
  map().nodes = {Vector2{1, 1}};
  map().Load();
  EXPECT_EQ(map().NodeCount(), 1);  // a missing section keeps its array
  EXPECT_TRUE(std::filesystem::exists(dir.Path("Assets/Resources/Map/empty.bytes")));
  engine::Application::set_dataPath("");
}

TEST_F(MapPathBuildTest, NodesRoundHalfToEvenAfterARangeCheckOfTheRawValue) {
  map().AddNewNode(Vector2{2.5f, -3.5f});
  map().AddNewNode(Vector2{-2.5f, 3.5f});
  EXPECT_EQ(map().GetNode(0), (Vector2{2, -4}));
  EXPECT_EQ(map().GetNode(1), (Vector2{-2, 4}));
  // -32768.5 would round to even as -32768, which is in range, so only a check before rounding
  // refuses it. NaN is refused too, and none of these warns.
  for (Vector2 p : {Vector2{32767.5f, 0}, Vector2{0, -32768.5f}, Vector2{std::nanf(""), 0}}) {
    map().AddNewNode(p);
    map().SetNode(0, p);
  }
  EXPECT_EQ(map().NodeCount(), 2);
  EXPECT_EQ(map().GetNode(0), (Vector2{2, -4}));
  map().AddNewNode();  // a copy of the last
  EXPECT_EQ(map().GetNode(2), (Vector2{-2, 4}));
  EXPECT_EQ(map().GetNode(3), (Vector2{0, 0}));
  EXPECT_EQ(map().GetNode(-1), (Vector2{0, 0}));
  EXPECT_TRUE(warnings_.empty());
}

TEST_F(MapPathBuildTest, AFullNodeListWarns) {
  map().nodes.assign(MapPathBuild::kMaxCount, Vector2{0, 0});
  map().AddNewNode();
  map().AddNewNode(Vector2{1, 1});
  EXPECT_EQ(map().NodeCount(), MapPathBuild::kMaxCount);
  EXPECT_EQ(warnings_, (std::vector<std::string>(2, "The max count of nodes is 65535")));
}

TEST_F(MapPathBuildTest, CitySerialsOutsideTheUnsignedRangeWarn) {
  map().SetCity(3, 5);
  map().SetCity(4, 6);
  map().SetCity(3, 9);  // replaces
  // Replacing drops the old pair and appends the new one, so node 4 now comes first.
  EXPECT_EQ(map().cities, (std::vector<int32_t>{4, 6, 3, 9}));
  for (int32_t bad : {70000, -1}) map().SetCity(3, bad);
  EXPECT_EQ(map().GetCity(3), 9);
  EXPECT_EQ(warnings_, (std::vector<std::string>(2, "The city serial number must between [0-65535]")));
  // Serial 0 removes the pair: the count drops from two to one, and GetCity gives 0 for a node
  // without a city.
  map().SetCity(3, 0);
  EXPECT_EQ(map().GetCity(3), 0);
  EXPECT_EQ(map().CityCount(), 1);
}

TEST_F(MapPathBuildTest, PathsRefuseLoopsDuplicatesAndNodesOutOfRange) {
  map().AddPath(4, 4);
  EXPECT_TRUE(warnings_.empty());
  map().AddPath(2, 1);
  // Paths have no direction, so 1-2 repeats the stored 2-1 and is dropped without a warning.
  map().AddPath(1, 2);
  EXPECT_EQ(map().PathCount(), 1);
  map().AddPath(-1, 2);
  map().AddPath(2, 65536);
  // The number in the message is the argument's position, not the node's value: -1 came first,
  // 65536 second.
  EXPECT_EQ(warnings_, (std::vector<std::string>{"The node 1 must between [0-65535]",
                                                 "The node 2 must between [0-65535]"}));
  EXPECT_EQ(map().PathCount(), 1);
  map().SetPath(1, 2, 5, 6);
  EXPECT_EQ(map().paths, (std::vector<int32_t>{5, 6}));
  map().AddPath(6, 7);
  EXPECT_EQ(map().GetPath(6), (std::vector<int32_t>{5, 7}));
  map().RemovePath(6);
  EXPECT_EQ(map().PathCount(), 0);
}

TEST_F(MapPathBuildTest, RemovingANodeRenumbersTheRest) {
  Nodes(3);
  map().AddPath(0, 1);
  map().AddPath(0, 2);
  map().SetCity(1, 4);
  map().SetCity(2, 8);
  // Path 0-1 and the city on node 1 go with the node. Old node 2 becomes 1, so path 0-2 turns into
  // 0-1 and city pair 2,8 into 1,8.
  map().RemoveNode(1);
  EXPECT_EQ(map().NodeCount(), 2);
  EXPECT_EQ(map().GetNode(1), (Vector2{2, 0}));
  EXPECT_EQ(map().paths, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(map().cities, (std::vector<int32_t>{1, 8}));
  map().RemoveNode(5);
  EXPECT_EQ(map().NodeCount(), 2);
}

TEST_F(MapPathBuildTest, NoPathListsTheCandidatesAndSkipsEndsOutsideTheNodes) {
  Nodes(5);
  map().AddPath(0, 2);
  map().AddPath(3, 0);
  EXPECT_EQ(map().GetNoPath(0), (std::vector<int32_t>{1, 4}));
  map().AddPath(0, 9);  // accepted: node existence is not checked
  // AddPath refuses negative nodes, so this pair is put in directly. The far ends 9 and -7 match
  // none of the five nodes and must not be used as indexes.
  map().paths.push_back(0);
  map().paths.push_back(-7);
  EXPECT_EQ(map().GetNoPath(0), (std::vector<int32_t>{1, 4}));
  EXPECT_THROW(map().GetNoPath(5), std::out_of_range);
}

TEST_F(MapPathBuildTest, BuildPathReadsASavedMapWithCitiesOnTheNodeAbove) {
  map().LoadText(kExample);
  const std::string saved = map().GetMapText();
  infos_.clear();
  map().BuildPath(saved);
  EXPECT_EQ(map().nodes, (std::vector<Vector2>{{10, 20}, {30, 40}}));
  EXPECT_EQ(map().cities, (std::vector<int32_t>{2, 7}));  // the node number as written
  // BuildPath drops the paths it held and does not take over the text's path section, though
  // LoadText reads 1,2 from the same text as 0,1.
  EXPECT_TRUE(map().paths.empty());
  ASSERT_EQ(infos_.size(), 3u);
  EXPECT_EQ(infos_[0], std::to_string(saved.size()));
  EXPECT_EQ(infos_[1], Vector2(10, 20).ToString() + Vector2(30, 40).ToString());
  EXPECT_EQ(infos_[2], "2,7]");
}

TEST_F(MapPathBuildTest, BuildPathTakesEmptySections) {
  map().BuildPath(R"({"node":[[1,2]],"city":[],"path":[]})");
  EXPECT_EQ(map().NodeCount(), 1);
  map().BuildPath(R"({"node":[],"city":[[0,3]]})");
  EXPECT_EQ(map().NodeCount(), 0);
  EXPECT_EQ(map().cities, (std::vector<int32_t>{0, 3}));
}

TEST_F(MapPathBuildTest, AMalformedEntryChangesNothing) {
  map().LoadText(kExample);
  // The first text has a good entry before the short one, so the parse has to succeed in full
  // before any array is replaced.
  for (const char* text : {R"({"node":[[1,2],[3]]})", R"({"node":[[1,x]]})", R"({"city":[[1,99999999999]]})",
                           R"({":[[1,2]]})", R"({"node":[[1,]]})"}) {
    EXPECT_THROW(map().BuildPath(text), zorv::util::Error) << text;
    EXPECT_EQ(map().GetMapText(), kExample) << text;
  }
}

}  // namespace
}  // namespace orlith
