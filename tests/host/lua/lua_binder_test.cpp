/*
 * Binds the engine's classes into Lua and checks them from both sides: scripts act on objects,
 * components and static tables, and C++ then reads the engine's state, or the other way round. The
 * EngineBindings tests take a started state and a live Player from their fixture and keep objects
 * in Lua globals between steps. The later tests create their own state, because they control how
 * classes are registered and how Bind is called, and they do this before starting it. Refusals are
 * checked by their error text.
 */
#include "host/lua/lua_binder.h"
#include "host/lua/engine_reflect_bind.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <string>

#include "platform/canvas/rect_transform.h"
#include "platform/engine/application.h"
#include "platform/engine/camera.h"
#include "platform/engine/game_object.h"
#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/engine/preferences.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/screen.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "platform/script/objects.h"
#include "platform/script/registrar.h"
#include "platform/toolkit/sprites.h"
#include "tests/host/bind_fixture.h"
#include "tests/support/host_fixture.h"
#include "util/reflection/reflect_helper.h"
#include "util/reflection/type_info.h"

namespace orlith {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector3;

class EngineBindings : public test::BoundState {
 protected:
  // Find skips inactive objects, as the script below shows with "root", so this works only for
  // active ones.
  Ref<GameObject> Found(const std::string& name) { return GameObject::Find(name); }
};

TEST_F(EngineBindings, ScriptsCreateFindParentActivateAndDestroy) {
  // Deactivating the root leaves the child's own flag set while it counts as inactive in the
  // hierarchy. Destroy only marks the child, so the C++ checks after the script still find it. The
  // globals root and kept carry the objects over to later checks.
  Run(R"(
    local GameObject = Engine.GameObject
    root = GameObject.Create("root")
    local child = GameObject.Create("child")
    child.transform:SetParent(root.transform)
    child.transform.localPosition = Vector3.New(1, 2, 3)
    assert(child.transform.parent == root.transform)
    assert(root.transform.childCount == 1)
    assert(root.transform:GetChild(0) == child.transform)
    assert(root.transform:Find("child") == child.transform)
    assert(GameObject.Find("root") == root)
    root:SetActive(false)
    assert(not child.activeInHierarchy and child.activeSelf)
    assert(GameObject.Find("root") == nil)
    root:SetActive(true)
    child.name = "renamed"
    Engine.Object.Destroy(child)
    kept = child
  )");
  Ref<GameObject> root = Found("root");
  ASSERT_TRUE(root.Live());
  ASSERT_EQ(root->transform()->childCount(), 1);
  engine::Transform* child = root->transform()->GetChild(0);
  EXPECT_EQ(child->gameObject()->name(), "renamed");
  EXPECT_EQ(child->localPosition(), Vector3(1, 2, 3));
  EXPECT_TRUE(child->gameObject()->activeInHierarchy());
  player.Step(0.02f);  // destruction happens at the end of the frame
  EXPECT_EQ(root->transform()->childCount(), 0);
  // The Lua variable still holds its object, which prints as "null" once the engine side is gone;
  // it does not become nil. A failed Find, in contrast, returns a real nil.
  EXPECT_EQ(Text("kept"), "null");
  EXPECT_EQ(Text("Engine.GameObject.Find('renamed')"), "nil");
}

TEST_F(EngineBindings, ComponentsByTypeNameWithTheirOwnClasses) {
  Run(R"(
    go = Engine.GameObject.Create("camera")
    cam = go:AddComponent("Camera")
    cam.fieldOfView = 30
    cam.enabled = false
    rt = go:AddComponent("RectTransform")
  )");
  Ref<GameObject> go = Found("camera");
  ASSERT_TRUE(go.Live());
  auto cam = go->GetComponent<engine::Camera>();
  ASSERT_TRUE(cam.Live());
  EXPECT_EQ(cam->fieldOfView(), 30);
  EXPECT_FALSE(cam->enabled());
  EXPECT_EQ(Text("go:GetComponent('Camera') == cam"), "true");
  EXPECT_EQ(Text("cam.gameObject == go"), "true");
  // Adding a RectTransform replaces the object's plain Transform, so a request for the base type
  // and the transform property both give rt. The two comparisons also show that the same engine
  // object compares equal however a script reached it.
  EXPECT_EQ(Text("go:GetComponent('Transform') == rt"), "true");
  EXPECT_EQ(Text("go.transform == rt"), "true");
  EXPECT_NE(engine::Cast<canvas::RectTransform>(go->transform()), nullptr);
  // The object has no parent rectangle to stretch with, so sizeDelta alone decides the width of
  // 40. Writing anchoredX sets just the x of anchoredPosition.
  Run("rt.sizeDelta = Vector2.New(40, 20)  rt.anchoredX = 3");
  EXPECT_EQ(Number("rt.rect.width"), 40);
  EXPECT_EQ(Number("rt.anchoredPosition.x"), 3);
  // An unknown type name gives nil, not an error.
  EXPECT_EQ(Text("go:GetComponent('NoSuchThing')"), "nil");
  EXPECT_EQ(Text("cam"), cam->ToString());
}

TEST_F(EngineBindings, StaticTablesAndEnums) {
  engine::Screen::SetSize(640, 480);
  player.Step(0.25f);
  player.Step(0.25f);
  EXPECT_EQ(Number("Engine.Time.frameCount"), engine::Time::frameCount());
  // 0.25 has an exact binary form, so the float survives the trip to a Lua number and can be
  // compared for equality.
  EXPECT_EQ(Number("Engine.Time.deltaTime"), 0.25);
  Run("Engine.Time.timeScale = 0.5");
  EXPECT_EQ(engine::Time::timeScale(), 0.5f);
  // The time scale is global and would slow down later tests if left at 0.5.
  engine::Time::set_timeScale(1);
  EXPECT_EQ(Number("Engine.Screen.width"), 640);
  EXPECT_EQ(Number("Engine.Screen.safeArea.height"), 480);
  EXPECT_EQ(Number("Engine.KeyCode.Escape"), 27);
  EXPECT_EQ(Number("Engine.ScreenOrientation.Portrait"), 1);

  // The press is taken up by the next step, and GetKeyDown holds for that frame only, so the
  // script has to ask right after it.
  engine::Input::PressKey(engine::KeyCode::Escape);
  player.Step(0.02f);
  EXPECT_EQ(Text("Engine.Input.GetKeyDown(Engine.KeyCode.Escape)"), "true");
  EXPECT_EQ(Text("Engine.Input.GetKey(Engine.KeyCode.Space)"), "false");
  engine::Input::ReleaseKey(engine::KeyCode::Escape);

  test::TempTree tree;
  // The path has to be set before Load so that the preferences live in the temporary tree.
  engine::Application::set_persistentDataPath(tree.Path("data"));
  engine::PlayerPrefs::Load();
  // SetInt drops the fraction, so 7.9 is stored as 7. A key that was never set gives the default
  // passed in, here 3.
  Run(R"(
    Engine.PlayerPrefs.SetInt("bind.test", 7.9)
    assert(Engine.PlayerPrefs.GetInt("bind.test") == 7)
    assert(Engine.PlayerPrefs.GetInt("bind.none", 3) == 3)
    assert(Engine.PlayerPrefs.HasKey("bind.test"))
    Engine.PlayerPrefs.DeleteKey("bind.test")
  )");
  EXPECT_FALSE(engine::PlayerPrefs::HasKey("bind.test"));
  EXPECT_TRUE(engine::PlayerPrefs::Save());  // nothing left to write once the folder goes

  // Created before the script runs, since it captures what is logged from then on.
  engine::LogCapture log;
  Run("Engine.Log.Warning('careful ' .. 1)");
  EXPECT_TRUE(log.Contains(engine::LogType::Warning, "careful 1"));
  EXPECT_EQ(Text("Engine.Application.platform"), engine::Application::platform());
}

TEST_F(EngineBindings, ArgumentsAreCheckedByDeclaredType) {
  Run("go = Engine.GameObject.Create('checked')");
  struct Case {
    const char* code;
    const char* error;
  };
  // Each case breaks one declared type. The dot call in go.SetActive(nil, true) puts nil in the
  // receiver's place, so the class is named as expected. Strings are not turned into enum values,
  // and an optional second argument is still checked when given. The GetChild case passes the type
  // check and fails in the engine, whose message reaches the script as an ordinary error.
  const Case cases[] = {
      {"Engine.GameObject.Find()", "no overload for method takes '0' arguments"},
      {"Engine.GameObject.Find({})", "string expected, got table"},
      {"go:SetActive(1)", "boolean expected, got number"},
      {"go.SetActive(nil, true)", "GameObject expected, got nil"},
      {"go.transform:SetParent(go)", "Transform expected, got GameObject"},
      {"Engine.Input.GetKey('Escape')", "enum expected, got string"},
      {"go.transform.position = 5", "Vector3 expected, got number"},
      {"go.activeSelf = true", "property 'Engine.GameObject.activeSelf' is read-only"},
      {"go.transform:GetChild(3)", "Transform child out of bounds"},
      {"Engine.Object.Destroy(go, 'soon')", "number expected, got string"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_NE(ErrorOf(c.code).find(c.error), std::string::npos) << ErrorOf(c.code);
  }
}

TEST_F(EngineBindings, NumbersConvertToTheDeclaredWidth) {
  Run("go = Engine.GameObject.Create('layered')");
  struct Case {
    const char* value;
    int layer;
  };
  // Fractions are cut toward zero, so 5.9 gives 5 and -0.5 gives 0, and a string holding a number
  // is accepted. The 7 has to come last, because the check after the loop expects it to be the
  // value that stays.
  const Case cases[] = {{"5.9", 5}, {"-0.5", 0}, {"'7'", 7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Run(std::string("go.layer = ") + c.value);
    EXPECT_EQ(Number("go.layer"), c.layer);
  }
  // Out of the layer range: the engine refuses it (logged), the value stays.
  engine::LogCapture log;
  Run("go.layer = 1e12");
  EXPECT_EQ(Number("go.layer"), 7);
  EXPECT_EQ(log.Count(engine::LogType::Error), 1);
}

TEST_F(EngineBindings, DestroyedObjectsAreRefusedAsReceivers) {
  // Both globals outlive the object and keep referring to something the engine has destroyed.
  Run("go = Engine.GameObject.Create('gone')  t = go.transform");
  engine::DestroyImmediate(Found("gone"));
  // The message names the class that declares the member: name belongs to Object though the
  // receiver is a GameObject, while SetAsFirstSibling is Transform's own.
  EXPECT_EQ(ErrorOf("return go.name"), "Object expected, got GameObject");  // the class that declares it
  EXPECT_EQ(ErrorOf("t:SetAsFirstSibling()"), "Transform expected, got Transform");
  // As an argument a destroyed object is none.
  Run("other = Engine.GameObject.Create('other')  other.transform.parent = t");
  // Assigning the destroyed transform as parent raises nothing and leaves the object without one.
  EXPECT_EQ(Text("other.transform.parent"), "nil");
}

// Host classes registered before the engine's (the binding list runs first) link
// to the nearest bound class, whatever order the engine classes come in; one below
// a toolkit class links to that, not to the engine class that closes first.
class HostBehaviour : public engine::ScriptBehaviour {
  ENGINE_OBJECT(HostBehaviour, engine::ScriptBehaviour)
};
ENGINE_DEFINE_TYPE(HostBehaviour, "Test.Bind.HostBehaviour", "Test.BindModule")

class HostSprite : public toolkit::Sprite {
  ENGINE_OBJECT(HostSprite, toolkit::Sprite)

 public:
  HostSprite() = default;
};
ENGINE_DEFINE_TYPE(HostSprite, "Test.Bind.HostSprite", "Test.BindModule")

// Registers C's class without a base, binds, and runs `code` on a C as "host".
template <class C>
void RunOnEarlierClass(const std::string& code, const std::function<void(C&)>& check) {
  // Constructed first and so destroyed last, which keeps the player alive for as long as the state
  // and the objects are used.
  engine::Player player;
  auto state = script::LuaState::Create();
  lua_State* L = state->L();
  script::Registrar r(L);
  r.BeginModule();
  // No base is named here. Bind, called afterwards, has to find this class and link it, otherwise
  // the inherited members used by the script would be missing.
  r.BeginClass<C>(C::StaticType().Name());
  r.EndClass();
  r.EndModule();
  LuaBinder::Bind(L);
  state->Start();
  Ref<GameObject> go = GameObject::Create("host");
  auto host = go->AddComponent<C>();
  // The object is pushed after Bind and Start, so Lua sees it with the class's finished links.
  script::PushObject(L, host.Get());
  lua_setglobal(L, "host");
  state->DoString(code, "test");
  // The check runs while the state is alive and reads the C++ object directly, so it proves that
  // the script's writes arrived.
  check(*host);
  state->Dispose();
}

TEST(EngineBindingOrder, EarlierClassesLinkToTheNearestBoundBase) {
  // The class itself registers no members, so enabled, gameObject and name can only be reached
  // through the bases it was linked to.
  RunOnEarlierClass<HostBehaviour>(
      "host.enabled = false  assert(host.gameObject.name == 'host')  name = host.name",
      [](HostBehaviour& host) { EXPECT_FALSE(host.enabled()); });
  // spriteName and depth need the link to the toolkit's classes, and enabled needs the engine's
  // further up. A link straight to the engine class would lose the first two.
  RunOnEarlierClass<HostSprite>("host.spriteName = 'star'  host.depth = 2  host.enabled = false",
                                [](HostSprite& host) {
                                  EXPECT_EQ(host.spriteName(), "star");
                                  EXPECT_EQ(host.depth(), 2);
                                  EXPECT_FALSE(host.enabled());
                                });
}

TEST(EngineBindingByName, TheHostFindsBindThroughTheUtilityRegistry) {
  engine::Player player;
  LuaBinder::RegisterType();
  LuaBinder::RegisterType();  // once is enough
  auto state = script::LuaState::Create();
  using zorv::reflection::ReflectHelper;
  // The state travels as a lua_State pointer inside std::any, and Bind has to be given exactly
  // that type.
  ReflectHelper::CallStatic("LuaBinder", "Bind", {std::any(state->L())});
  state->Start();
  state->DoString("assert(Engine.GameObject.Create ~= nil)", "test");
  // The type is also found by its name together with its module, separated by a comma.
  const zorv::reflection::TypeInfo* type = zorv::reflection::TypeRegistry::Find("LuaBinder,Game");
  ASSERT_NE(type, nullptr);
  EXPECT_NE(type->FindStaticMethod("Bind"), nullptr);
  // Something that is no state is refused; nothing is bound.
  auto other = script::LuaState::Create();
  // The int in the any is not a state. The call returns without raising, so the absence of the
  // Engine table in the fresh state is what shows the refusal.
  ReflectHelper::CallStatic("LuaBinder", "Bind", {std::any(42)});
  other->DoString("assert(Engine == nil)", "test");
  other->Dispose();
  state->Dispose();
}


// Lists take plain tables element by element; one element of the wrong kind is the
// binding layer's type error and leaves the list as it was.
class HostLists : public engine::ScriptBehaviour {
  ENGINE_OBJECT(HostLists, engine::ScriptBehaviour)

 public:
  // Starts with an element so that an assignment that appended would show: the result must be 1,
  // 2, -3 without the 7.
  std::vector<int32_t> counts{7};
  std::vector<std::string> names;
};
ENGINE_DEFINE_TYPE(HostLists, "Test.Bind.HostLists", "Test.BindModule")
ENGINE_REFLECT(HostLists) {
  // These names are what scripts use; the reflected class below gets its list members from them.
  r.Field("counts", &HostLists::counts);
  r.Field("names", &HostLists::names);
}

TEST(EngineBindingLists, PlainTablesFillListsOrRaise) {
  engine::Player player;
  auto state = script::LuaState::Create();
  lua_State* L = state->L();
  // Bound first, so that Behaviour is already a known class when HostLists is registered with it
  // as the base.
  LuaBinder::Bind(L);
  script::Registrar r(L);
  r.BeginModule();
  BeginReflectedClass(r, HostLists::StaticType(), &engine::Behaviour::StaticType());
  r.EndClass();
  r.EndModule();
  state->Start();
  Ref<GameObject> go = GameObject::Create("lists");
  auto host = go->AddComponent<HostLists>();
  script::PushObject(L, host.Get());
  lua_setglobal(L, "host");
  // Elements follow the same conversions as single values: 2.9 becomes 2 in an integer list, and
  // the number 5 becomes "5" in a string list.
  state->DoString("host.counts = {1, 2.9, -3}  host.names = {'a', 5}", "test");
  EXPECT_EQ(host->counts, (std::vector<int32_t>{1, 2, -3}));
  EXPECT_EQ(host->names, (std::vector<std::string>{"a", "5"}));
  // The first element converts and the second fails, so a list filled in place would already have
  // changed. pcall keeps the error in the script and leaves the message in the global err.
  state->DoString("ok, err = pcall(function() host.counts = {1, 'x'} end)", "test");
  lua_getglobal(L, "err");
  // lua_tostring gives a null pointer when err is nil, and a std::string must not be built from
  // that; the empty text fails the check below instead.
  const std::string err = lua_tostring(L, -1) ? lua_tostring(L, -1) : "";
  lua_pop(L, 1);
  EXPECT_NE(err.find("expected, got"), std::string::npos) << err;
  EXPECT_EQ(host->counts, (std::vector<int32_t>{1, 2, -3})) << "a refused table changes nothing";
  // An empty table is a valid value and clears the list. The script reads the length through the
  // property afterwards, so reading an empty list is exercised too.
  state->DoString("host.counts = {}  n = #host.counts", "test");
  EXPECT_TRUE(host->counts.empty());
  state->Dispose();
}

}  // namespace
}  // namespace orlith
