/*
 * Follows a core module through its life: brought up by Init or by being added to an object,
 * placed under the start-up component, replaced or held when a second one appears, and taken over
 * by a later start-up. The script classes note their hooks in one global list, so tests can
 * compare the order across objects. Hooks and loggers set here are process-wide, and the fixture
 * puts them back after its tests. Destruction waits for the end of a frame, so many checks come in
 * pairs around player.Step.
 */
#include "core/core_module.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/core_types.h"
#include "core/empty_components.h"
#include "core/main.h"
#include "core/thread_manager.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/reflection.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/template.h"
#include "util/logger.h"

namespace orlith {
namespace {

using engine::GameObject;
using engine::LogType;
using engine::Ref;
using engine::Vector3;

// Global because the engine creates the components itself, so a test has no chance to hand them a
// list of its own.
std::vector<std::string> gEvents;

class Alpha : public CoreModule<Alpha> {
  ENGINE_SCRIPT(Alpha, CoreModule<Alpha>)
 public:
  // Counts per instance, which shows that a later Init did not run the hook again on a live
  // module.
  int inits = 0;

 protected:
  void OnInit() override {
    ++inits;
    gEvents.push_back("Alpha.OnInit");
  }
};
ENGINE_DEFINE_TYPE(Alpha, "Test.Module.Alpha", "Test.CoreModule")

// A subclass made by Init<AlphaPlus> still counts as the Alpha module.
class AlphaPlus : public Alpha {
  ENGINE_SCRIPT(AlphaPlus, Alpha)
};
ENGINE_DEFINE_TYPE(AlphaPlus, "Test.Module.AlphaPlus", "Test.CoreModule")

class Beta : public CoreModule<Beta> {
  ENGINE_SCRIPT(Beta, CoreModule<Beta>)
};
ENGINE_DEFINE_TYPE(Beta, "Test.Module.Beta", "Test.CoreModule")

class Other : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(Other, engine::ScriptBehaviour)
};
ENGINE_DEFINE_TYPE(Other, "Test.Module.Other", "Test.CoreModule")

class GameStart : public Main {
  ENGINE_SCRIPT(GameStart, Main)
 protected:
  // Uses the object's name, so that two start-up components can be told apart in one event list.
  void OnInit() override { gEvents.push_back(name() + ".OnInit"); }
  void OnDispose() override { gEvents.push_back(name() + ".OnDispose"); }
};
ENGINE_DEFINE_TYPE(GameStart, "Test.Module.GameStart", "Test.CoreModule")

class CoreModuleTest : public ::testing::Test {
 protected:
  void SetUp() override { gEvents.clear(); }
  void TearDown() override {
    // The hooks installed by tests capture locals by reference and must not outlive them.
    CoreModuleBase::LoadPrefab() = nullptr;
    // An empty function takes the entry out again. These are the two names the tests register
    // successfully; the unknown one is refused.
    for (const char* name : {"AssetManager", "AudioManager"}) Main::SetCoreModuleInit(name, {});
    zorv::util::KLogger::SetLogger(nullptr);
  }
  Ref<GameStart> MakeMain(const char* name) {
    Ref<GameObject> go = GameObject::Create(name);
    // Set before the component is added, since adding it runs the start-up at once. A layer other
    // than 0 lets a test see that modules take it over.
    go->set_layer(5);
    return go->AddComponent<GameStart>();
  }
  static bool IsDefaultLocal(const engine::Transform* t) {
    return t->localPosition() == Vector3::zero && t->localRotation() == engine::Quaternion::identity &&
           t->localScale() == Vector3::one;
  }

  engine::Player player;
  engine::LogCapture log;
};

TEST_F(CoreModuleTest, InitWithoutInstanceOrTemplateMakesOneUnderMain) {
  Ref<GameStart> main = MakeMain("main");
  Alpha* a = Alpha::Init();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Alpha::Instance(), a);
  EXPECT_EQ(a->gameObject()->name(), "Alpha");
  EXPECT_EQ(a->transform()->parent(), main->transform());
  EXPECT_TRUE(IsDefaultLocal(a->transform()));
  EXPECT_EQ(a->gameObject()->layer(), 5);
  EXPECT_EQ(a->inits, 2);  // the creation hook and Init each run it
  // The message is logged on the way to the fallback: no live instance, then no template, then a
  // new object named after the class.
  EXPECT_TRUE(log.Contains(LogType::Log, "Can't find prefab for [Alpha]"));

  // A live instance: nothing happens.
  EXPECT_EQ(Alpha::Init(), a);
  EXPECT_EQ(a->inits, 2);
}

TEST_F(CoreModuleTest, InitOfASubclassRecordsItAsTheModule) {
  MakeMain("main");
  Alpha* a = Alpha::Init<AlphaPlus>();
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->IsA<AlphaPlus>());
  // The object and the template lookup go by the requested class, not by the module class Init was
  // called on.
  EXPECT_EQ(a->gameObject()->name(), "AlphaPlus");
  EXPECT_TRUE(log.Contains(LogType::Log, "Can't find prefab for [AlphaPlus]"));
}

TEST_F(CoreModuleTest, InitUsesTheTemplateFromTheHook) {
  MakeMain("main");
  Ref<GameObject> prefab = GameObject::CreateTemplate("stored");
  Ref<Alpha> stored = prefab->AddComponent<Alpha>();
  stored->mHold = true;
  std::vector<std::string> asked;
  CoreModuleBase::LoadPrefab() = [&](std::string_view name) {
    asked.emplace_back(name);
    return prefab;
  };
  Alpha* a = Alpha::Init();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(asked, std::vector<std::string>{"Alpha"});
  // The hook hands out the template itself, so Init has to make a copy; the template's own
  // component must not become the module.
  EXPECT_NE(a, stored.Get());
  EXPECT_EQ(a->gameObject()->name(), "Alpha");
  EXPECT_TRUE(a->mHold);  // a declared field, copied from the template
  EXPECT_EQ(a->inits, 2);
}

TEST_F(CoreModuleTest, TemplateWithoutTheComponentFallsBackToANewObject) {
  MakeMain("main");
  Ref<GameObject> prefab = GameObject::CreateTemplate("stored");
  prefab->AddComponent<Other>();
  CoreModuleBase::LoadPrefab() = [&](std::string_view) { return prefab; };
  Alpha* a = Alpha::Init();
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(log.Contains(LogType::Log, "Prefab for [Alpha] dose not contains the component"));
  // The module sits on a fresh object instead of the copy, which carries Other.
  EXPECT_EQ(a->GetComponent<Other>(), Ref<Other>());
  // The copy is made before the component is found missing, so it still exists here until the
  // frame ends.
  Ref<Other> strayCopy = engine::FindObjectOfType<Other>();
  ASSERT_TRUE(strayCopy);
  player.Step(0.02f);
  EXPECT_FALSE(strayCopy.Live());  // the copy was destroyed
}

// Not on the fixture, because a new player per row keeps the modules of one row out of the next.
TEST(CoreModuleReplacement, AcrossTheEndOfFrameDestroy) {
  struct Case {
    const char* name;
    bool hold;
    bool otherOnNewcomer;  // a further component keeps the newcomer's object
  };
  const Case cases[] = {
      {"replace", false, false},
      {"hold", true, false},
      {"hold, newcomer shares its object", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::Player player;
    Ref<GameObject> home = GameObject::Create("main");
    home->AddComponent<GameStart>();
    Ref<Alpha> first(Alpha::Init());
    // The flag on the existing module decides the contest: with it the newcomer goes, without it
    // the newcomer wins.
    first->mHold = c.hold;
    Ref<GameObject> host = GameObject::Create("host");
    if (c.otherOnNewcomer) host->AddComponent<Other>();
    Ref<Alpha> second = host->AddComponent<Alpha>();
    // Destruction waits for the end of the frame: both are still live.
    EXPECT_TRUE(first.Live());
    EXPECT_TRUE(second.Live());
    // The winner is settled as soon as the second component is added, although the loser lives on
    // until the frame ends.
    EXPECT_EQ(Alpha::Instance(), c.hold ? first.Get() : second.Get());
    player.Step(0.02f);
    EXPECT_EQ(first.Live(), c.hold);
    EXPECT_EQ(second.Live(), !c.hold);
    // Replaced: host carries the winner and stays. Held: host goes with its only component, but
    // with Other on it only the newcomer is removed.
    EXPECT_EQ(host.Live(), !c.hold || c.otherOnNewcomer);
    EXPECT_EQ(Alpha::Instance(), c.hold ? first.Get() : second.Get());
    if (!c.hold) {
      // The newcomer was added to an object at the root, so winning also moved it under the
      // start-up component.
      EXPECT_EQ(second->transform()->parent(), home->transform());
    }
  }
}

TEST_F(CoreModuleTest, WithoutMainAModuleStaysAtTheRootAndSurvivesSceneLoads) {
  Alpha* a = Alpha::Init();
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->transform()->parent(), nullptr);
  // A missing start-up component is reported but does not stop the module from being made.
  EXPECT_TRUE(log.Contains(LogType::Error, "main component can not find"));
  EXPECT_EQ(a->gameObject()->scene()->name(), "DontDestroyOnLoad");
  // A raw pointer could not be asked after the scene load whether its object still exists; the Ref
  // can.
  Ref<Alpha> kept(a);
  engine::SceneManager::RegisterScene("core-module-next", [](engine::Scene&) {});
  engine::SceneManager::LoadScene("core-module-next");
  EXPECT_TRUE(kept.Live());
}

TEST_F(CoreModuleTest, AModuleOnTheMainObjectIsNotMoved) {
  Ref<GameObject> root = GameObject::Create("root");
  Ref<GameObject> home = GameObject::Create("home");
  home->transform()->SetParent(root->transform());
  // Moving the module under the start-up component would make home its own parent. The uneven
  // position shows that the placement is not reset either.
  home->transform()->set_localPosition({1, 2, 3});
  home->AddComponent<GameStart>();
  Ref<Alpha> a = home->AddComponent<Alpha>();
  EXPECT_EQ(Alpha::Instance(), a.Get());
  EXPECT_EQ(home->transform()->parent(), root->transform());
  EXPECT_EQ(home->transform()->localPosition(), (Vector3{1, 2, 3}));
}

// The modules a second start-up component brings up again are the recorded ones:
// they used to stay under the old root and go with it at the end of the frame.
TEST_F(CoreModuleTest, MainTakesOverFromAnEarlierOne) {
  Ref<GameStart> first = MakeMain("first");
  Ref<Alpha> oldModule(Alpha::Init());
  Ref<Beta> notAgain(Beta::Init());
  // Registered after the first start-up has run, so only the second one calls it. Beta is left out
  // on purpose for the contrast below.
  Main::SetCoreModuleInit("AssetManager", [] { Alpha::Init(); });

  Ref<GameStart> second = MakeMain("second");
  EXPECT_EQ(Main::Instance(), second.Get());
  // Init found the live module: no OnInit, but it moved under the new start-up.
  EXPECT_EQ(Alpha::Instance(), oldModule.Get());
  EXPECT_EQ(oldModule->transform()->parent(), second->transform());
  // Both Alpha.OnInit entries come from the first bring-up. The old start-up is disposed of before
  // the new one runs OnInit, and the takeover itself adds no module event.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"first.OnInit", "Alpha.OnInit", "Alpha.OnInit", "first.OnDispose",
                                               "second.OnInit"}));
  // The old hierarchy goes at the end of the first frame; the further ones would show a module
  // that is lost later.
  for (int i = 0; i < 3; ++i) player.Step(0.02f);
  EXPECT_FALSE(first.Live());
  ASSERT_TRUE(oldModule.Live());
  EXPECT_EQ(Alpha::Instance(), oldModule.Get());
  EXPECT_EQ(oldModule->transform()->parent(), second->transform());
  EXPECT_TRUE(IsDefaultLocal(oldModule->transform()));
  // A module the new start-up did not bring up went with the old hierarchy.
  EXPECT_FALSE(notAgain.Live());
  EXPECT_EQ(Beta::Instance(), nullptr);
  EXPECT_EQ(second->gameObject()->scene()->name(), "DontDestroyOnLoad");
}

TEST_F(CoreModuleTest, InitOfALiveInstanceMovesItOnlyFromOutsideTheStartUpHierarchy) {
  // Without a start-up component it stays where it is, and nothing is logged.
  Ref<Alpha> a(Alpha::Init());
  // The first Init logged the missing start-up component, and the count below must cover the
  // second call alone.
  log.Clear();
  EXPECT_EQ(Alpha::Init(), a.Get());
  EXPECT_EQ(a->transform()->parent(), nullptr);
  EXPECT_EQ(log.Count(LogType::Error), 0);
  // With one, a live instance outside its hierarchy moves under it.
  Ref<GameStart> main = MakeMain("main");
  EXPECT_EQ(Alpha::Init(), a.Get());
  EXPECT_EQ(a->transform()->parent(), main->transform());
  // One placed deeper inside that hierarchy is left there.
  Ref<GameObject> shelf = GameObject::Create("shelf");
  shelf->transform()->SetParent(main->transform());
  a->transform()->SetParent(shelf->transform());
  // An inactive module must still be found as the live instance, and Init must not switch it on.
  a->gameObject()->SetActive(false);
  EXPECT_EQ(Alpha::Init(), a.Get());
  EXPECT_EQ(a->transform()->parent(), shelf->transform());
  EXPECT_FALSE(a->gameObject()->activeSelf());
  EXPECT_EQ(a->inits, 2);
}

TEST_F(CoreModuleTest, MainBringsUpCoreModulesInOrderThenOnInit) {
  // The notes below record whether an instance exists, so one left by an earlier start-up would
  // turn the first "before" into "after".
  ThreadManager::Reset();
  auto note = [](const char* name) {
    return [name] { gEvents.push_back(std::string(name) + (ThreadManager::Instance() ? " after" : " before")); };
  };
  // Registered in the reverse of the expected order, which shows that the start-up fixes the order
  // and not the registration.
  Main::SetCoreModuleInit("AudioManager", note("AudioManager"));
  Main::SetCoreModuleInit("AssetManager", note("AssetManager"));
  Main::SetCoreModuleInit("Nonsense", [] { gEvents.push_back("Nonsense"); });
  EXPECT_TRUE(log.Contains(LogType::Error, "Nonsense"));
  MakeMain("main");
  // The thread manager comes up between the two, so only the audio entry sees it. Nonsense was
  // refused and never runs.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"AssetManager before", "AudioManager after", "main.OnInit"}));
  ASSERT_NE(ThreadManager::Instance(), nullptr);
  EXPECT_EQ(ThreadManager::Instance()->transform()->parent(), Main::Instance()->transform());
  EXPECT_TRUE(ThreadManager::onMainThread());

  // A module not landed yet is skipped.
  gEvents.clear();
  Main::SetCoreModuleInit("AudioManager", {});
  MakeMain("again");
  // The asset entry now says "after" because the thread manager of the first start-up is still
  // there.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"main.OnDispose", "AssetManager after", "again.OnInit"}));
}

TEST_F(CoreModuleTest, MainInstallsTheLibraryLogSink) {
  // With no sink the next message goes nowhere, so what arrives later is due to the start-up
  // component.
  zorv::util::KLogger::SetLogger(nullptr);
  zorv::util::KLogger::Log("before");
  EXPECT_FALSE(log.Contains(LogType::Log, "before"));
  MakeMain("main");
  zorv::util::KLogger::Log("library says");
  zorv::util::KLogger::LogError("library failed");
  EXPECT_TRUE(log.Contains(LogType::Log, "library says"));
  EXPECT_TRUE(log.Contains(LogType::Error, "library failed"));
}

TEST_F(CoreModuleTest, MarkerComponentsAttachByClassName) {
  // Has to come first: the lookups by name below can only find types that are registered.
  EnsureCoreTypes();
  Ref<GameObject> go = GameObject::Create("marked");
  // A bare class name is enough here, and the next line uses the name with its namespace. The
  // registry lookups further down add the assembly after a comma.
  EXPECT_TRUE(go->AddComponent("SceneRoot"));
  EXPECT_TRUE(go->AddComponent("Orlith.EmptyCmp"));
  EXPECT_TRUE(go->GetComponent<SceneRoot>());
  EXPECT_TRUE(go->GetComponent<EmptyCmp>());
  EXPECT_EQ(engine::TypeRegistry::Find("Orlith.CoreModule, Orlith.Core"), &CoreModuleBase::StaticType());
  EXPECT_NE(engine::TypeRegistry::Find("Orlith.ScreenEvent, Orlith.Core"), nullptr);
}

}  // namespace
}  // namespace orlith
