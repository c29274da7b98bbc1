// The game's own script functions from real Lua on the host's main state: "CS"'s
// "EnbCollider" and "GetOldUserRec", "EF"'s "ShowSkill", beside the tables' other
// functions.
#include "game/lua_game_bind.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "game/effects/ef_show_skill.h"
#include "game/battle/bu_map_back.h"
#include "game/battle/bu_map_strategy.h"
#include "game/battle/bu_map_view.h"
#include "game/old_user_rec.h"
#include "game/ui/advisor_tag_drag.h"
#include "game/world/map_path_build.h"
#include "platform/engine/camera.h"
#include "platform/engine/collider.h"
#include "platform/toolkit/current_input.h"
#include "platform/toolkit/scroll/springs.h"
#include "platform/engine/transform.h"
#include "tests/game/game_fixture.h"
#include "util/io/kfile.h"
#include "util/security/crc16.h"
#include "util/security/encryption.h"

namespace orlith {
namespace {

// Every test gets its own started game with an empty entry script, so the Lua globals it sets are
// its own. If the host opens no state, the ASSERT in StartWithEntry fails during SetUp and
// googletest skips the test body, so the bodies use State() unchecked.
class GameBind : public test::GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    StartWithEntry("");
  }
};

TEST_F(GameBind, TheGameFunctionsJoinTheTablesOfTheHostAndTheComponents) {
  EXPECT_EQ(Eval("type(CS.EnbCollider) .. type(CS.GetOldUserRec) .. type(CS.MD5)"), "functionfunctionfunction");
  EXPECT_EQ(Eval("type(EF.ShowSkill) .. type(EF.MoveTo)"), "functionfunction");
  // InitCombatUnits shows that BU_Map has functions of its own, and the equal Init that the rest
  // is reached through LuaCmp, not copied or replaced.
  EXPECT_EQ(Eval("BU_Map.InitCombatUnits ~= nil and BU_Map.Init == LuaCmp.Init"), "true");  // based on LuaCmp
}

TEST_F(GameBind, EnbColliderSwitchesTheTargetsOwnCollidersOnly) {
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("Wall");
  engine::Ref<engine::GameObject> child = engine::GameObject::Create("Brick");
  child->transform()->SetParent(go->transform(), false);
  std::vector<engine::RayCollider*> own = {go->AddComponent<engine::BoxCollider>().Get(),
                                           go->AddComponent<engine::BoxCollider>().Get(),
                                           go->AddComponent<engine::BoxCollider2D>().Get()};
  engine::RayCollider* childCollider = child->AddComponent<engine::BoxCollider>().Get();
  SetGlobal("wall", go.Get());
  SetGlobal("box", own[0]);

  Run("CS.EnbCollider(wall, false)");
  for (engine::RayCollider* c : own) EXPECT_FALSE(c->enabled());
  EXPECT_TRUE(childCollider->enabled());
  Run("CS.EnbCollider(box, true)");  // a component stands for its scene object
  for (engine::RayCollider* c : own) EXPECT_TRUE(c->enabled());
  Run("CS.EnbCollider(wall)");  // one argument: nothing, no error
  EXPECT_TRUE(own[0]->enabled());

  const std::string head = "CS.EnbCollider(GameObject|Component target, bool enabled): ";
  struct Case {
    const char* call;
    std::string error;
  };
  // No argument at all is an error, although a single one is quietly ignored. A wrong target is
  // reported with the signature in front and the Lua type in brackets, while a wrong flag gives
  // the plain type message: the number 1 is not taken as true.
  const Case cases[] = {
      {"CS.EnbCollider()", head + "at least 2 parameters are required"},
      {"CS.EnbCollider(nil, true)", head + "parameter 1 [null] must be a GameObject or a Component"},
      {"CS.EnbCollider(3, true)", head + "parameter 1 [number] must be a GameObject or a Component"},
      {"CS.EnbCollider(wall, 1)", "boolean expected, got number"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(ErrorOf(c.call), c.error);
  }
  // The Lua global still holds the destroyed object. The call must refuse it, and the message
  // names its type, not null as for nil.
  go->DestroyImmediate();
  EXPECT_EQ(ErrorOf("CS.EnbCollider(wall, true)"), head + "parameter 1 [GameObject] must be a GameObject or a Component");
}

// A record: the integer, then the two texts filled up to 32 bytes.
void AppendRecord(std::vector<uint8_t>& out, int32_t id, const std::string& first, const std::string& second) {
  // The shifts work on the unsigned value, so a negative id has well-defined bytes, lowest first:
  // -2 is written as FE FF FF FF. With two 32-byte texts a record is 4 + 64 = 68 bytes.
  const auto u = static_cast<uint32_t>(id);
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(u >> shift));
  for (const std::string* text : {&first, &second}) {
    std::string field = *text;
    // Pads a short text with zero bytes, but would also cut a longer one without notice, so test
    // texts must fit in 32 bytes.
    field.resize(32, '\0');
    out.insert(out.end(), field.begin(), field.end());
  }
}

// The file as the game wrote it: checksum framed, then scrambled.
std::vector<uint8_t> RecordFile(const std::vector<uint8_t>& records) {
  // The order matters: the checksum is taken over the plain records and then scrambled together
  // with them, in place. A reader has to unscramble first and check afterwards.
  std::vector<uint8_t> file = zorv::security::CRC::AddCRC16(records);
  zorv::security::Encryption::Encrypt(std::span<uint8_t>(file));
  return file;
}

std::string Field(const std::string& text) {
  std::string field = text;
  field.resize(32, '\0');
  return field;
}

TEST_F(GameBind, GetOldUserRecReadsTheRecordsAsText) {
  std::vector<uint8_t> two;
  AppendRecord(two, 1, "a", "b");
  // The length is given because a string made from the bare literal would end at the inner zero
  // byte.
  AppendRecord(two, -2, std::string("c\0d", 3), "e");
  zorv::io::KFile::WriteFile(tree_.Path("two.rec"), RecordFile(two));
  // Long brackets keep Lua from reading backslashes in a Windows path as escapes.
  Run("text = CS.GetOldUserRec([[" + tree_.Path("two.rec") + "]])");
  // Zero bytes stay: the inner one and the filling.
  EXPECT_EQ(Global("text"), "[[1," + Field("a") + "," + Field("b") + "],[-2," + Field(std::string("c\0d", 3)) + "," +
                                Field("e") + "]]");
  // The first record is "[1," with 3 characters, 32, a comma, 32 and "]", 69 in all; "-2" takes
  // one more. The sum is 142, and a text cut at a zero byte would be shorter.
  EXPECT_EQ(Eval("#text"), std::to_string(1 + (68 + 1) + 1 + (68 + 2) + 1));  // "[", "[1,..]", ",", "[-2,..]", "]"
}

// A script could name any empty file, and reading it deleted it.
TEST_F(GameBind, GetOldUserRecGivesNilForMissingEmptyAndDamagedFilesAndKeepsThem) {
  std::vector<uint8_t> one;
  AppendRecord(one, 7, "x", "y");
  std::vector<uint8_t> damaged = RecordFile(one);
  // One flipped bit in an otherwise valid file, so only the checksum can tell that it is damaged.
  damaged[10] ^= 0x40;
  zorv::io::KFile::WriteFile(tree_.Path("damaged.rec"), damaged);
  zorv::io::KFile::WriteFile(tree_.Path("empty.rec"), std::vector<uint8_t>{});
  zorv::io::KFile::WriteFile(tree_.Path("one.rec"), RecordFile(one));
  struct Case {
    std::string call;
  };
  // one.rec is a good file, so the nil in the last two cases comes from the call: an extra
  // argument, or a zero byte after the path. Opening that path as a C string would drop the zero
  // byte and find the file.
  const Case cases[] = {
      {"CS.GetOldUserRec([[" + tree_.Path("missing.rec") + "]])"},
      {"CS.GetOldUserRec([[" + tree_.Path("empty.rec") + "]])"},
      {"CS.GetOldUserRec([[" + tree_.Path("damaged.rec") + "]])"},
      {"CS.GetOldUserRec()"},
      {"CS.GetOldUserRec([[" + tree_.Path("one.rec") + "]], 1)"},
      {"CS.GetOldUserRec([[" + tree_.Path("one.rec") + "]] .. '\\0')"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(Eval(c.call), "nil");
  }
  EXPECT_EQ(zorv::io::KFile::Length(tree_.Path("damaged.rec")), static_cast<int64_t>(damaged.size()));
  EXPECT_TRUE(std::filesystem::exists(tree_.Path("empty.rec")));
  EXPECT_EQ(ErrorOf("CS.GetOldUserRec({})"), "string expected, got table");
}

TEST_F(GameBind, GetOldUserRecRefusesAPartialRecord) {
  std::vector<uint8_t> records;
  AppendRecord(records, 1, "a", "b");
  // The extra byte goes in before the checksum is made, so the file passes as undamaged and it is
  // the length that is refused: 68 + 1 = 69. This raises an error, where a damaged file gives nil.
  records.push_back(0);
  zorv::io::KFile::WriteFile(tree_.Path("long.rec"), RecordFile(records));
  EXPECT_EQ(ErrorOf("CS.GetOldUserRec([[" + tree_.Path("long.rec") + "]])"),
            "GetOldUserRec: 69 bytes are not whole 68-byte records");
}

// The tables and numbers passed as names are probes. Where such a call stays silent, it ended
// before that argument was read, so the count, the target and the banner component are checked
// ahead of the types. With two arguments and a real banner the same table raises an error.
TEST_F(GameBind, ShowSkillActsOnlyWithTwoOrThreeArguments) {
  engine::Ref<engine::GameObject> banner = engine::GameObject::Create("Banner");
  banner->AddComponent<EFShowSkill>();
  SetGlobal("banner", banner.Get());
  SetGlobal("plain", engine::GameObject::Create("Plain").Get());
  // Silent: other counts, no target, no banner; the checks show the calls that act.
  for (const char* call : {"EF.ShowSkill(banner)", "EF.ShowSkill(banner, {}, 1, 2)", "EF.ShowSkill(nil, {})",
                           "EF.ShowSkill(plain, {})", "EF.ShowSkill(banner, 'Fire')", "EF.ShowSkill(banner, nil, true)"}) {
    SCOPED_TRACE(call);
    EXPECT_NO_THROW(Run(call));
  }
  EXPECT_EQ(ErrorOf("EF.ShowSkill(banner, {})"), "string expected, got table");
  EXPECT_EQ(ErrorOf("EF.ShowSkill(banner, 'Fire', 1)"), "boolean expected, got number");
}

TEST_F(GameBind, TheWorldMapEditorIsReachedFromScripts) {
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("World");
  engine::Ref<MapPathBuild> map = go->AddComponent<MapPathBuild>();
  SetGlobal("map", map.Get());
  Run(R"(
    map:AddNewNode(Vector2(2.5, -3.5))
    map:AddNewNode()
    map:AddNewNode(Vector2(9, 9))
    map:SetCity(1, 7)
    map:AddPath(0, 1)
    map:AddPath(1, 0)
    map.mapName = "scripted"
  )");
  // The second AddPath names the same two nodes in reverse and adds nothing, so a path has no
  // direction and the count stays 1.
  EXPECT_EQ(Eval("map.NodeCount .. ',' .. map.CityCount .. ',' .. map.PathCount .. ',' .. map:GetCity(1)"), "3,1,1,7");
  // 2.5 became 2 and -3.5 became -4. Cutting off the fraction would give -3, and rounding halves
  // away from zero would give 3, so neither may replace what the map does.
  EXPECT_EQ(Eval("map:GetNode(0).x .. ',' .. map:GetNode(0).y"), "2,-4");
  EXPECT_EQ(map->mapName, "scripted");
  Run(R"(map:BuildPath('{"node":[[5,6]],"city":[[0,3]]}'))");
  EXPECT_EQ(map->nodes, (std::vector<engine::Vector2>{{5, 6}}));
  // A node with one coordinate is refused, and the map built just before keeps its node.
  EXPECT_NE(ErrorOf(R"(map:BuildPath('{"node":[[5]]}'))"), "");
  EXPECT_EQ(map->NodeCount(), 1);
}

TEST_F(GameBind, TheMapViewMovesFromScriptsInEachForm) {
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("Map");
  engine::Ref<BU_MapView> view = go->AddComponent<BU_MapView>();
  engine::Ref<engine::GameObject> place = engine::GameObject::Create("Place");
  place->transform()->set_localPosition({30, 5, 0});
  SetGlobal("view", view.Get());
  SetGlobal("place", place->transform());
  Run(R"(
    view.min = Vector2(-100, -100)
    view.max = Vector2(100, 100)
    view:MoveTo(Vector3(10, 20, 9))
  )");
  auto spring = [&] { return go->GetComponent<toolkit::SpringPosition>()->target; };
  // The map moves against the point it should show, so the target is the point negated, with z
  // dropped. No frame is stepped here; the checks read the spring's target, not the map's
  // position.
  EXPECT_EQ(spring(), (engine::Vector3{-10, -20, 0}));
  Run("view:MoveTo(Vector2(-40, 1))");
  EXPECT_EQ(spring(), (engine::Vector3{40, -1, 0}));
  Run("view:MoveTo(place)");
  EXPECT_EQ(spring(), (engine::Vector3{-30, -5, 0}));
  Run("view:MoveTo(nil)");  // the transform form, with nothing to move to
  EXPECT_EQ(spring(), (engine::Vector3{-30, -5, 0}));
  // LocalMoveTo sets the map's own position without negating it and at once. 300 lies beyond max.x
  // and is held at 100.
  Run("view:LocalMoveTo(Vector2(300, 7)) view:Follow(place)");
  EXPECT_EQ(go->transform()->localPosition(), (engine::Vector3{100, 7, 0}));
  // Lua's "and" yields its last operand only if those before it are true, so "1" confirms both
  // follow checks and the lock time together.
  EXPECT_EQ(Eval("view.isFollow and view:IsFollow(place) and view.lockTime"), "1");
  Run("view:StopFollow(place)");
  EXPECT_EQ(Eval("view.isFollow"), "false");

  // A press and a drag from the script read the toolkit's injected input.
  toolkit::Touch touch;
  // A static pointer to a local variable: it must be cleared before the test returns, as is done
  // after the drag, or later code would read a dead touch.
  toolkit::CurrentInput::touch = &touch;
  engine::Ref<engine::GameObject> camGo = engine::GameObject::Create("Camera");
  camGo->transform()->set_position({0, 0, -10});
  engine::Camera* cam = camGo->AddComponent<engine::Camera>().Get();
  cam->set_orthographic(true);
  toolkit::CurrentInput::camera = cam;
  auto screen = [cam](engine::Vector3 world) {
    const engine::Vector3 p = cam->WorldToScreenPoint(world);
    return engine::Vector2{p.x, p.y};
  };
  touch.pos = screen({0, 0, 0});
  toolkit::CurrentInput::lastHit.point = {0, 0, 0};
  // The press is at world 0 and the drag goes to x 12, so the map moves from 50 to 50 + 12 = 62,
  // within the limits of -100 and 100. The touch and lastHit have to name the same point when the
  // press is sent.
  Run("view:LocalMoveTo(Vector2(50, 7)) view.smoothDragStart = false view:Press(true)");
  touch.pos = screen({12, 30, 0});
  Run("view:Drag()");
  toolkit::CurrentInput::touch = nullptr;
  toolkit::CurrentInput::camera = nullptr;
  toolkit::CurrentInput::lastHit = {};
  EXPECT_NEAR(go->transform()->localPosition().x, 62, 1e-3);  // the vertical part dropped
  EXPECT_EQ(go->transform()->localPosition().y, 7);
}

TEST_F(GameBind, TheBackLayerCountsAreSetFromScripts) {
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("Back");
  engine::Ref<BU_MapBack> back = go->AddComponent<BU_MapBack>();
  SetGlobal("back", back.Get());
  // A negative count is stored as 0, while a fraction is kept as it is.
  Run("back.CountX = -3 back.CountY = 2.5");
  EXPECT_EQ(back->CountX(), 0);
  EXPECT_EQ(Eval("back.CountY .. ',' .. back.pixelSize .. ',' .. tostring(back.isValid) .. ',' .. back.width"),
            "2.5,1,false,100");  // the widget's members too
}

TEST_F(GameBind, TheAdvisorMarkIsReadAndSetFromScripts) {
  engine::Ref<engine::GameObject> slot = engine::GameObject::Create("Slot");
  slot->set_tag(AdvisorTagDrag::kSelectedTag);
  engine::Ref<AdvisorTagDrag> tag = engine::GameObject::Create("Marker")->AddComponent<AdvisorTagDrag>();
  tag->heros.emplace_back(slot->transform());
  SetGlobal("tag", tag.Get());
  // The slot already carries the selected tag, yet the answer is -1 until HasAdvisor is set. After
  // that, 0 is the slot's index in heros.
  EXPECT_EQ(Eval("tag.CurSelect"), "-1");  // no advisor
  Run("tag.HasAdvisor = true tag.CurSelect = 0");
  EXPECT_EQ(Eval("tag.CurSelect"), "0");
  slot->set_tag("Untagged");
  Run("tag:CheckBelong()");
  EXPECT_EQ(Eval("tag.CurSelect"), "-1");
}

TEST_F(GameBind, TheOverviewStripIsSetUpFromScripts) {
  engine::Ref<BU_Map> map = engine::GameObject::Create("Battle")->AddComponent<BU_Map>();
  engine::Ref<BU_MapStrategy> strip = engine::GameObject::Create("Strip")->AddComponent<BU_MapStrategy>();
  engine::Ref<BU_MapBack> frame = engine::GameObject::Create("Frame")->AddComponent<BU_MapBack>();
  engine::Ref<toolkit::Atlas> atlas = toolkit::Atlas::Create("battle");
  toolkit::SpriteData cell;
  cell.name = "cell";
  atlas->set_spriteList({cell});
  SetGlobal("strip", strip.Get());
  SetGlobal("map", map.Get());
  SetGlobal("frame", frame.Get());
  SetGlobal("atlas", atlas.Get());
  Run(R"(
    strip.map = map
    strip.frame = frame
    strip.space = 0.8
    strip.colors = {Color(1, 0, 0, 1), Color(0, 1, 0, 0.5)}
    strip.atlas = atlas
  )");
  EXPECT_EQ(strip->map.Get(), map.Get());
  EXPECT_EQ(strip->frame.Get(), frame.Get());
  EXPECT_FLOAT_EQ(strip->space, 0.8f);
  EXPECT_EQ(strip->colors, (std::vector<engine::Color>{{1, 0, 0, 1}, {0, 1, 0, 0.5f}}));
  // The script set no sprite name: "cell" is the only sprite of the atlas it assigned.
  EXPECT_EQ(Eval("strip.spriteName .. ',' .. tostring(strip.material) .. ',' .. #strip.colors"), "cell,nil,2");
  Run("strip.spriteName = 'other'");
  EXPECT_EQ(strip->spriteName(), "other");
  EXPECT_NE(ErrorOf("strip.material = nil"), "");  // read only
  // An array read back is taken as it is; a wrong element, or a colour alone, is refused.
  Run("strip.colors = strip.colors");
  EXPECT_EQ(strip->colors.size(), 2u);
  // The valid first colour is not taken over either: a refused list leaves the old two in place,
  // as the size check below shows.
  EXPECT_EQ(ErrorOf("strip.colors = {Color(1, 0, 0, 1), 3}"), "Color expected, got number");
  EXPECT_EQ(ErrorOf("strip.colors = Color(1, 0, 0, 1)"), "Color[] expected, got Color");
  EXPECT_EQ(strip->colors.size(), 2u);
  Run("strip.colors = nil");
  EXPECT_TRUE(strip->colors.empty());
}

}  // namespace
}  // namespace orlith
