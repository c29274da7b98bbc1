#include "core/type_util.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/lua/type_util_lua.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "tests/support/script_fixture.h"

namespace orlith {
namespace {

// Types of four modules: the game's, a framework one, the base framework module
// (never listed) and an outside library (never taken in).
class GameThing : public engine::Object {
  ENGINE_OBJECT(GameThing, engine::Object)
};
class GameOnly : public engine::Object {
  ENGINE_OBJECT(GameOnly, engine::Object)
};
class GameShadow : public engine::Object {  // the name of a base framework type
  ENGINE_OBJECT(GameShadow, engine::Object)
};
class WidgetThing : public engine::Object {
  ENGINE_OBJECT(WidgetThing, engine::Object)
};
class WidgetPanel : public engine::Object {
  ENGINE_OBJECT(WidgetPanel, engine::Object)
};
class CoreThing : public engine::Object {
  ENGINE_OBJECT(CoreThing, engine::Object)
};
class OtherThing : public engine::Object {
  ENGINE_OBJECT(OtherThing, engine::Object)
};
ENGINE_DEFINE_TYPE(GameThing, "Shared.Thing", "Game")
ENGINE_DEFINE_TYPE(GameOnly, "Game.OnlyGame", "Game")
ENGINE_DEFINE_TYPE(GameShadow, "Orlith.CoreThing", "Game")
ENGINE_DEFINE_TYPE(WidgetThing, "Shared.Thing", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(WidgetPanel, "Orlith.Widgets.Panel", "Orlith.Widgets")
ENGINE_DEFINE_TYPE(CoreThing, "Orlith.CoreThing", "Orlith.Core")
ENGINE_DEFINE_TYPE(OtherThing, "Other.Hidden", "Other.Lib")

class TypeUtilTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::EnsureRegistered<engine::GameObject, GameThing, GameOnly, GameShadow, WidgetThing, WidgetPanel,
                             CoreThing, OtherThing>();
    detail::ResetTypeUtil();
  }
  void TearDown() override { detail::ResetTypeUtil(); }

  static std::vector<std::string> Walked(void (*walk)(const TypeUtil::TypeAction&)) {
    std::vector<std::string> out;
    walk([&](const engine::Type& t) { out.push_back(std::string(t.FullName()) + "@" + std::string(t.ModuleName())); });
    return out;
  }
  static ptrdiff_t IndexOf(const std::vector<std::string>& v, const std::string& s) {
    auto it = std::find(v.begin(), v.end(), s);
    return it == v.end() ? -1 : it - v.begin();
  }
};

TEST_F(TypeUtilTest, StartUpTakesGameEngineAndFrameworkModules) {
  std::vector<std::string> names = TypeUtil::GetComAssembly();
  // The base framework module's name first; the engine's module exists before any
  // other (every type derives from its Object), so it is taken before the game's.
  ASSERT_GE(names.size(), 4u);
  EXPECT_EQ(names[0], "Orlith.Core");
  EXPECT_EQ(names[1], "Engine.CoreModule");
  EXPECT_NE(IndexOf(names, "Game"), -1);
  EXPECT_NE(IndexOf(names, "Orlith.Widgets"), -1);
  EXPECT_EQ(IndexOf(names, "Other.Lib"), -1);

  // The game's module is searched first, the engine's second.
  std::vector<std::string> walked = Walked(&TypeUtil::ForEachTypes);
  ptrdiff_t widget = IndexOf(walked, "Orlith.Widgets.Panel@Orlith.Widgets");
  ptrdiff_t engineType = IndexOf(walked, "Engine.GameObject@Engine.CoreModule");
  ptrdiff_t game = IndexOf(walked, "Game.OnlyGame@Game");
  ASSERT_NE(widget, -1);
  ASSERT_NE(engineType, -1);
  ASSERT_NE(game, -1);
  EXPECT_LT(widget, engineType);  // the last listed module's types first
  EXPECT_LT(engineType, game);
  EXPECT_EQ(IndexOf(walked, "Orlith.CoreThing@Orlith.Core"), -1);  // never listed
  EXPECT_EQ(IndexOf(walked, "Other.Hidden@Other.Lib"), -1);
  // Definition order inside a module.
  EXPECT_LT(IndexOf(walked, "Shared.Thing@Game"), game);

  std::vector<std::string> orlith = Walked(&TypeUtil::ForEachOrlithTypes);
  EXPECT_NE(IndexOf(orlith, "Game.OnlyGame@Game"), -1);
  EXPECT_NE(IndexOf(orlith, "Orlith.Widgets.Panel@Orlith.Widgets"), -1);
  EXPECT_EQ(IndexOf(orlith, "Engine.GameObject@Engine.CoreModule"), -1);
}

TEST_F(TypeUtilTest, Lookup) {
  // The platform's resolution comes first: the base framework module's type wins
  // over a listed module's type of the same name.
  EXPECT_EQ(TypeUtil::GetType("Orlith.CoreThing"), &CoreThing::StaticType());
  // Then the list in order: the game's module before the framework's.
  EXPECT_EQ(TypeUtil::GetType("Shared.Thing"), &GameThing::StaticType());
  EXPECT_EQ(TypeUtil::GetType("Orlith.Widgets.Panel"), &WidgetPanel::StaticType());
  EXPECT_EQ(TypeUtil::GetType("Engine.GameObject"), &engine::GameObject::StaticType());
  // A qualified name looks in its own module only.
  EXPECT_EQ(TypeUtil::GetType("Shared.Thing, Orlith.Widgets"), &WidgetThing::StaticType());
  EXPECT_EQ(TypeUtil::GetType("Other.Hidden, Other.Lib"), &OtherThing::StaticType());
  EXPECT_EQ(TypeUtil::GetType("Shared.Thing, Orlith.Widgets, Version=1.0.0.0"), &WidgetThing::StaticType());
  // Modules outside the list are not searched by plain names.
  EXPECT_EQ(TypeUtil::GetType("Other.Hidden"), nullptr);
  EXPECT_EQ(TypeUtil::GetType(""), nullptr);
  // A qualified name the platform cannot resolve is not searched in the list.
  EXPECT_EQ(TypeUtil::GetType("Shared.Thing, Missing"), nullptr);
  try {
    TypeUtil::GetType("Shared.Thing, Missing", true);
    ADD_FAILURE() << "no error";
  } catch (const TypeLoadError& e) {
    EXPECT_STREQ(e.what(), "TypeUtil.GetType can not find type by name : Shared.Thing, Missing");
  }
  EXPECT_THROW(TypeUtil::GetType("Nope", true), TypeLoadError);
}

TEST_F(TypeUtilTest, ChangingTheList) {
  const std::vector<std::string> before = TypeUtil::GetComAssembly();
  // Known names and the base framework module's change nothing.
  TypeUtil::AddComAssembly("Game");
  TypeUtil::AddComAssembly("Orlith.Core");
  TypeUtil::AddComAssembly("");
  TypeUtil::AddComAssembly("No.Such.Module");
  EXPECT_EQ(TypeUtil::GetComAssembly(), before);
  EXPECT_FALSE(TypeUtil::RemoveComAssembly("Orlith.Core"));
  EXPECT_FALSE(TypeUtil::RemoveComAssembly("Other.Lib"));
  EXPECT_FALSE(TypeUtil::RemoveComAssembly(""));
  EXPECT_EQ(TypeUtil::GetComAssembly(), before);

  TypeUtil::AddComAssembly("Other.Lib");
  EXPECT_EQ(TypeUtil::GetType("Other.Hidden"), &OtherThing::StaticType());
  EXPECT_EQ(TypeUtil::GetComAssembly().back(), "Other.Lib");

  EXPECT_TRUE(TypeUtil::RemoveComAssembly("Game"));
  EXPECT_EQ(TypeUtil::GetType("Shared.Thing"), &WidgetThing::StaticType());
  EXPECT_FALSE(TypeUtil::RemoveComAssembly("Game"));
  const std::vector<std::string> batch = {"", "Game", "Game", "Other.Lib"};
  TypeUtil::AddComAssembly(batch);
  EXPECT_EQ(TypeUtil::GetComAssembly().back(), "Game");  // appended once, now last
  EXPECT_EQ(TypeUtil::GetType("Shared.Thing"), &WidgetThing::StaticType());

  TypeUtil::ClearComAssembly();
  EXPECT_TRUE(TypeUtil::GetComAssembly().empty());
  EXPECT_EQ(TypeUtil::GetType("Engine.GameObject"), nullptr);
  EXPECT_EQ(TypeUtil::GetType("Orlith.CoreThing"), &CoreThing::StaticType());  // the platform's own
  // Now even the base framework module can be listed.
  TypeUtil::AddComAssembly("Orlith.Core");
  EXPECT_EQ(TypeUtil::GetComAssembly(), std::vector<std::string>{"Orlith.Core"});
  EXPECT_NE(IndexOf(Walked(&TypeUtil::ForEachTypes), "Orlith.CoreThing@Orlith.Core"), -1);
}

TEST_F(TypeUtilTest, WalkStopsAtAThrowAndSurvivesListChanges) {
  int calls = 0;
  EXPECT_THROW(TypeUtil::ForEachTypes([&](const engine::Type&) {
                 if (++calls == 2) throw std::runtime_error("stop");
               }),
               std::runtime_error);
  EXPECT_EQ(calls, 2);
  TypeUtil::ForEachTypes(nullptr);

  // An action that empties the list walks on over the modules it started with.
  int seen = 0;
  TypeUtil::ForEachTypes([&](const engine::Type&) {
    ++seen;
    TypeUtil::ClearComAssembly();
  });
  EXPECT_GT(seen, 1);
}

class TypeUtilLuaTest : public test::ScriptTest {
 protected:
  void SetUp() override {
    engine::EnsureRegistered<engine::GameObject, GameThing, GameOnly, WidgetThing, WidgetPanel, CoreThing,
                             OtherThing>();
    detail::ResetTypeUtil();
    ScriptTest::SetUp();
    TypeUtilLua::Register(L);
  }
  void TearDown() override {
    ScriptTest::TearDown();
    detail::ResetTypeUtil();
  }
};

TEST_F(TypeUtilLuaTest, FromScripts) {
  Run(R"(
    local t = TypeUtil.GetType("Shared.Thing")
    assert(t.FullName == "Shared.Thing")
    assert(t == TypeUtil.GetType("Shared.Thing, Game"))
    assert(TypeUtil.GetType("Nope") == nil)
    assert(TypeUtil.GetType("Nope", false) == nil)
    assert(TypeUtil.GetType("Shared.Thing", true) == t)

    local names = TypeUtil.GetComAssembly()
    assert(names[0] == "Orlith.Core" and names[1] == "Engine.CoreModule")
    TypeUtil.AddComAssembly({"Other.Lib"})
    assert(TypeUtil.GetType("Other.Hidden").FullName == "Other.Hidden")
    assert(TypeUtil.RemoveComAssembly("Other.Lib") == true)
    assert(TypeUtil.RemoveComAssembly("Other.Lib") == false)
    TypeUtil.AddComAssembly("Other.Lib")
    assert(TypeUtil.GetType("Other.Hidden") ~= nil)

    local seen, orlith = {}, {}
    TypeUtil.ForEachTypes(function(ty) seen[#seen + 1] = ty.FullName end)
    TypeUtil.ForEachOrlithTypes(function(ty) orlith[#orlith + 1] = ty.FullName end)
    assert(#seen > #orlith and #orlith > 0)
    assert(seen[1] == "Other.Hidden")  -- the last listed module first
    TypeUtil.ClearComAssembly()
    assert(TypeUtil.GetComAssembly().length == 0)
    TypeUtil.AddComAssembly(names)  -- the array it gave back
    assert(TypeUtil.GetType("Shared.Thing") ~= nil)
  )");
  EXPECT_EQ(ErrorOf("TypeUtil.GetType('Nope', true)"), "TypeUtil.GetType can not find type by name : Nope");
  EXPECT_EQ(ErrorOf("TypeUtil.GetType()"), "invalid arguments to method: TypeUtil.GetType");
  EXPECT_EQ(ErrorOf("TypeUtil.GetType('a', true, 1)"), "invalid arguments to method: TypeUtil.GetType");
  EXPECT_EQ(ErrorOf("TypeUtil.AddComAssembly(1)"), "invalid arguments to method: TypeUtil.AddComAssembly");
  EXPECT_EQ(ErrorOf("TypeUtil.AddComAssembly('a', 'b')"), "invalid arguments to method: TypeUtil.AddComAssembly");
  EXPECT_EQ(ErrorOf("TypeUtil.ClearComAssembly(1)"), "no overload for method takes '1' arguments");
  EXPECT_EQ(ErrorOf("TypeUtil.ForEachTypes()"), "no overload for method takes '0' arguments");
  EXPECT_EQ(ErrorOf("TypeUtil.ForEachTypes(1)"), "function expected, got number");
}

TEST_F(TypeUtilLuaTest, ScriptErrorInTheActionReachesTheCaller) {
  std::string message = ErrorOf("TypeUtil.ForEachTypes(function(t) error('from action') end)");
  EXPECT_NE(message.find("from action"), std::string::npos) << message;
  // The walk is usable again afterwards.
  Run("local n = 0; TypeUtil.ForEachTypes(function() n = n + 1 end); assert(n > 0)");
}

}  // namespace
}  // namespace orlith
