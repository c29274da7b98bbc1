/*
 * Checks how scenes are loaded, replaced and unloaded, and how scene text becomes objects,
 * components and field values. The fixture's handlers and FileThing::Awake write to the shared
 * list gEvents, which shows the order of activation, waking and loading. Text takes one of two
 * ways in: LoadSceneText fills a given scene, while LoadTemplateText returns roots whose
 * components do not wake. The small classes at the top exist to give the loader different kinds of
 * fields: numbers, references, lists, nested records, gradients, curves and optional values.
 */
#include "platform/engine/scene_manager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/camera.h"
#include "platform/engine/log.h"
#include "platform/engine/math/animation_curve.h"
#include "platform/engine/math/gradient.h"
#include "platform/engine/player.h"
#include "platform/engine/reflection.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/template.h"
#include "platform/engine/time.h"
#include "platform/engine/transform.h"
#include "tests/support/temp_dir.h"

namespace engine {
namespace {

// Shared by the Awake below and the fixture's handlers. SetUp empties it, and tests clear it again
// before a part they want to look at alone.
std::vector<std::string> gEvents;

// Holds one field for each simple kind of value that the scene texts set: numbers, text, a flag, a
// vector, references to an object and to a transform, and a list.
class FileThing : public ScriptBehaviour {
  ENGINE_SCRIPT(FileThing, ScriptBehaviour)
 public:
  float speed = 0;
  int32_t count = 0;
  std::string label;
  bool flag = false;
  Vector3 offset;
  Ref<GameObject> target;
  Ref<Transform> held;
  std::vector<int32_t> numbers;

 protected:
  // The speed in the entry shows whether the fields were set before waking: 0 would mean they were
  // not. The cast drops the fraction, so 2.5 is written as 2.
  void Awake() override { gEvents.push_back("Awake " + name() + " speed=" + std::to_string(static_cast<int>(speed))); }
};
ENGINE_DEFINE_TYPE(FileThing, "Test.SceneLoad.FileThing", "Test.SceneLoadModule")
ENGINE_REFLECT(FileThing) {
  // These strings are the keys that the "fields" object of a scene text has to use. A key that is
  // not listed, such as "nope" in the tests below, is logged as an unknown field.
  r.Field("speed", &FileThing::speed);
  r.Field("count", &FileThing::count);
  r.Field("label", &FileThing::label);
  r.Field("flag", &FileThing::flag);
  r.Field("offset", &FileThing::offset);
  r.Field("target", &FileThing::target);
  r.Field("held", &FileThing::held);
  r.Field("numbers", &FileThing::numbers);
}

// Plain classes as scene values: records by field name, nested and in lists.
struct Inner {
  ENGINE_PLAIN(Inner)
 public:
  int32_t n = 7;  // a default the file may leave
  std::vector<std::string> tags;
};

// The target is a Ref<Object>, so the same member can hold a game object or a component; the tests
// give it both. Inner appears once by itself and once in a list, to cover both nestings.
struct Record {
  ENGINE_PLAIN(Record)
 public:
  Ref<Object> target;
  std::string path;
  Inner inner;
  std::vector<Inner> inners;
};

class Records : public Behaviour {
  ENGINE_OBJECT(Records, Behaviour)
 public:
  std::vector<Record> records;
  Record one;

 protected:
  // The records point at their own tree.
  void ReleaseHeld() override {
    // References to the component's own root, child or itself would lead from the tree back into
    // the tree. Both record members are emptied before the base class releases what it holds, and
    // a further member with references would belong here too.
    records.clear();
    one = {};
    Behaviour::ReleaseHeld();
  }
};
ENGINE_REFLECT_PLAIN(Inner, "Test.SceneLoad.Inner", "Test.SceneLoadModule") {
  r.Field("n", &Inner::n);
  r.Field("tags", &Inner::tags);
}
ENGINE_REFLECT_PLAIN(Record, "Test.SceneLoad.Record", "Test.SceneLoadModule") {
  r.Field("target", &Record::target);
  r.Field("path", &Record::path);
  r.Field("inner", &Record::inner);
  r.Field("inners", &Record::inners);
}
// The scene texts name this class in full, as "Test.SceneLoad.Records", while FileThing is found
// by its last part alone. Both forms of the name have to work.
ENGINE_DEFINE_TYPE(Records, "Test.SceneLoad.Records", "Test.SceneLoadModule")
ENGINE_REFLECT(Records) {
  r.Field("records", &Records::records);
  r.Field("one", &Records::one);
}

class Ramp : public Behaviour {
  ENGINE_OBJECT(Ramp, Behaviour)
 public:
  Gradient gradient;
};
ENGINE_DEFINE_TYPE(Ramp, "Test.SceneLoad.Ramp", "Test.SceneLoadModule")
ENGINE_REFLECT(Ramp) { r.Field("gradient", &Ramp::gradient); }

// Curves by their keys, and plain values that may be absent.
class Curves : public Behaviour {
  ENGINE_OBJECT(Curves, Behaviour)
 public:
  AnimationCurve curve;
  // Starts empty while `ramp` starts filled, so one test can see a value being created here and a
  // null clearing the other.
  std::optional<AnimationCurve> maybe;
  std::optional<Gradient> ramp = Gradient();
  std::optional<Inner> inner;
};
ENGINE_DEFINE_TYPE(Curves, "Test.SceneLoad.Curves", "Test.SceneLoadModule")
ENGINE_REFLECT(Curves) {
  r.Field("curve", &Curves::curve);
  r.Field("maybe", &Curves::maybe);
  r.Field("ramp", &Curves::ramp);
  r.Field("inner", &Curves::inner);
}

class SceneLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gEvents.clear();
    // The loader finds classes by the names in the text, so they must be registered before a text
    // is loaded. A new test class has to be added here or, like Curves, registered in its own
    // test.
    EnsureRegistered<FileThing, Records, Ramp, Camera>();
    // Add returns an id, which is kept because TearDown removes the handler by it.
    loaded_ = SceneManager::sceneLoaded().Add([](Ref<Scene> s, LoadSceneMode m) {
      gEvents.push_back("loaded " + s->name() + (m == LoadSceneMode::Single ? " single" : " additive"));
    });
    changed_ = SceneManager::activeSceneChanged().Add([](Ref<Scene> from, Ref<Scene> to) {
      // There may be no scene before, which is written as "-". The new scene is used without a
      // check.
      gEvents.push_back("active " + (from.Raw() ? from.Raw()->name() : std::string("-")) + " -> " + to->name());
    });
    for (const char* name : {"A", "B"}) {
      // The name is captured by value: it points to a string literal, so it stays valid when the
      // builder runs long after this loop. Each scene builds one object, "A1" or "B1", by which
      // the tests recognise it.
      SceneManager::RegisterScene(name, [name](Scene&) { GameObject::Create(std::string(name) + "1"); });
    }
  }
  // Runs before the fixture's members are destroyed, so the handlers are gone by the time `player`
  // goes.
  void TearDown() override {
    SceneManager::sceneLoaded().Remove(loaded_);
    SceneManager::activeSceneChanged().Remove(changed_);
  }

  Player player;
  int loaded_ = 0, changed_ = 0;
};

TEST_F(SceneLoadTest, SingleAndAdditiveLoadsWithASurvivor) {
  Ref<GameObject> keeper = GameObject::Create("keeper");
  DontDestroyOnLoad(keeper);
  EXPECT_EQ(keeper->scene()->name(), "DontDestroyOnLoad");
  Ref<GameObject> old = GameObject::Create("old");
  // The starting scene's name is read rather than written out, as the first expected event
  // contains it.
  std::string first = SceneManager::GetActiveScene()->name();

  // Outside a frame the load has taken effect when the call returns, so the checks need no step.
  // During a frame it waits, as the next test shows.
  SceneManager::LoadScene("A");
  Ref<GameObject> a1 = GameObject::Find("A1");
  ASSERT_TRUE(a1);
  EXPECT_FALSE(old.Live());
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "A");
  EXPECT_EQ(a1->scene(), SceneManager::GetActiveScene().Get());

  SceneManager::LoadScene("B", LoadSceneMode::Additive);
  Ref<GameObject> b1 = GameObject::Find("B1");
  ASSERT_TRUE(b1);
  EXPECT_TRUE(a1.Live());
  EXPECT_EQ(b1->scene()->name(), "B");
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "A");
  EXPECT_EQ(SceneManager::sceneCount(), 2);

  // Loading A by name while A is loaded builds a new scene and drops both old ones. That is why
  // the event reads "active A -> A", and why the old a1 is dead while Find still returns an "A1".
  SceneManager::LoadScene("A");
  EXPECT_FALSE(a1.Live());
  EXPECT_FALSE(b1.Live());
  EXPECT_TRUE(GameObject::Find("A1"));
  EXPECT_TRUE(keeper.Live());
  // The keeper is alive in the scene "DontDestroyOnLoad", yet that scene is not counted: after
  // this load the count is 1, and it was 2 with A and B.
  EXPECT_EQ(SceneManager::sceneCount(), 1);
  // The activation comes before the matching "loaded" entry. The additive load of B has no
  // activation entry, because A stays active.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"active " + first + " -> A", "loaded A single", "loaded B additive",
                                               "active A -> A", "loaded A single"}));

  // New objects go to the active scene; unknown scenes change nothing.
  EXPECT_EQ(GameObject::Create("new")->scene()->name(), "A");
  LogCapture log;
  SceneManager::LoadScene("Nowhere");
  EXPECT_TRUE(log.Contains(LogType::Error, "Nowhere"));
  EXPECT_TRUE(GameObject::Find("new"));
}

TEST_F(SceneLoadTest, LoadDuringAFrameHappensAtItsEnd) {
  Ref<GameObject> old = GameObject::Create("old");
  bool sawOldInFrame = false;
  // The hooks refer to locals of this test while the player belongs to the fixture, so the player
  // must not be stepped after the test body ends.
  player.AddStageHook(Player::Stage::Input, [&] {
    if (Time::frameCount() == 1) SceneManager::LoadScene("B");
  });
  // The load was asked for in the Input stage of the same frame. Reading old.Live() here shows
  // that the old scene lasts through EndOfFrame and is replaced before Step returns.
  player.AddStageHook(Player::Stage::EndOfFrame, [&] { sawOldInFrame = old.Live(); });
  player.Step(0.02f);
  EXPECT_TRUE(sawOldInFrame);
  EXPECT_FALSE(old.Live());
  EXPECT_TRUE(GameObject::Find("B1"));
}

TEST_F(SceneLoadTest, UnloadAndActiveScene) {
  SceneManager::LoadScene("A");
  SceneManager::LoadScene("B", LoadSceneMode::Additive);
  Ref<Scene> b = SceneManager::GetSceneByName("B");
  ASSERT_TRUE(SceneManager::SetActiveScene(b.Get()));
  // The object goes to B because B is active now, not because B was loaded last. It then
  // disappears with B, which is checked after the unload.
  EXPECT_EQ(GameObject::Create("x")->scene(), b.Get());
  // Drops the entries of the two loads and of SetActiveScene, leaving the one change that the
  // unload causes.
  gEvents.clear();
  EXPECT_TRUE(SceneManager::UnloadScene("B"));
  EXPECT_FALSE(b.Live());
  EXPECT_FALSE(GameObject::Find("x"));
  EXPECT_EQ(SceneManager::GetActiveScene()->name(), "A");
  EXPECT_EQ(gEvents, (std::vector<std::string>{"active B -> A"}));
  LogCapture log;
  EXPECT_FALSE(SceneManager::UnloadScene("A"));  // the last one stays
  EXPECT_TRUE(log.Contains(LogType::Error, "last loaded scene"));
}

TEST_F(SceneLoadTest, FindObjectOfTypeSeesActiveObjectsOnly) {
  Ref<GameObject> a = GameObject::Create("a");
  Ref<GameObject> b = GameObject::Create("b");
  auto ta = a->AddComponent<FileThing>();
  auto tb = b->AddComponent<FileThing>();
  // Disabling the component and deactivating its object are different here: tb is still found
  // while disabled, but ta is no longer found once its object is inactive.
  tb->set_enabled(false);  // disabled components count
  EXPECT_EQ(FindObjectOfType<FileThing>(), ta);
  // The list comes in the order of creation, which the comparison relies on.
  EXPECT_EQ(FindObjectsOfType<FileThing>(), (std::vector<Ref<FileThing>>{ta, tb}));
  a->SetActive(false);
  EXPECT_EQ(FindObjectOfType<FileThing>(), tb);
}

// Used by the test below and again as a registered file and as a template. The root's field
// "target" refers to id 3, which appears later in the text, so references must be able to point
// forward. The child is inactive and has a FileThing of its own, to show that it does not wake.
constexpr const char* kScene = R"({
  "objects": [
    {"name": "Main Camera", "tag": "MainCamera", "id": 1,
     "transform": {"position": [0, 1, -10]},
     "components": [{"type": "Camera", "fields": {"orthographic": true, "orthographicSize": 3}}]},
    {"name": "root", "layer": "UI", "id": 2,
     "transform": {"position": [1, 2, 3], "rotation": [0, 90, 0], "scale": [2, 2, 2]},
     "components": [{"type": "FileThing", "enabled": false, "fields": {
        "speed": 2.5, "count": 7, "label": "hi", "flag": true, "offset": [1, 0, 0],
        "target": {"ref": 3}, "numbers": [1, 2, 3]}}],
     "children": [
       {"name": "child", "id": 3, "active": false, "components": [{"type": "FileThing", "fields": {"speed": 9}}]},
       {"name": "second"}
     ]}
  ]
})";

TEST_F(SceneLoadTest, SceneFileBuildsObjectsComponentsAndFields) {
  // The text is loaded into an existing scene, so the root count below covers just what the text
  // describes.
  Ref<Scene> scene = SceneManager::CreateScene("file");
  LogCapture log;
  ASSERT_TRUE(LoadSceneText(kScene, "test.scene", *scene));
  EXPECT_EQ(log.Count(LogType::Error), 0);
  std::vector<Ref<GameObject>> roots = scene->GetRootGameObjects();
  ASSERT_EQ(roots.size(), 2u);
  Ref<GameObject> root = roots[1];
  EXPECT_EQ(root->name(), "root");
  EXPECT_GT(root->GetInstanceID(), 0);
  // The text gives the layer by name; "UI" is layer 5.
  EXPECT_EQ(root->layer(), 5);
  EXPECT_EQ(root->transform()->localPosition(), Vector3(1, 2, 3));
  EXPECT_EQ(root->transform()->localScale(), Vector3(2, 2, 2));
  // The three numbers of "rotation" are Euler angles in degrees, here a quarter turn about y.
  EXPECT_EQ(root->transform()->localRotation(), Quaternion::Euler(0, 90, 0));
  ASSERT_EQ(root->transform()->childCount(), 2);
  Ref<GameObject> child(root->transform()->GetChild(0)->gameObject());
  EXPECT_FALSE(child->activeSelf());

  auto thing = root->GetComponent<FileThing>();
  ASSERT_TRUE(thing);
  EXPECT_GT(thing->GetInstanceID(), 0);
  EXPECT_FALSE(thing->enabled());
  EXPECT_EQ(thing->speed, 2.5f);
  EXPECT_EQ(thing->count, 7);
  EXPECT_EQ(thing->label, "hi");
  EXPECT_TRUE(thing->flag);
  EXPECT_EQ(thing->offset, Vector3(1, 0, 0));
  EXPECT_EQ(thing->target, child);
  EXPECT_EQ(thing->numbers, (std::vector<int32_t>{1, 2, 3}));
  // Awake ran after the fields were set; not on the inactive child.
  EXPECT_EQ(gEvents, (std::vector<std::string>{"Awake root speed=2"}));

  Ref<Camera> cam = Camera::main();
  ASSERT_TRUE(cam);
  EXPECT_TRUE(cam->orthographic());
  EXPECT_EQ(cam->orthographicSize(), 3);
}

TEST_F(SceneLoadTest, BadSceneFilesAreLoggedAndLoadWhatTheyCan) {
  struct Case {
    const char* what;
    std::string text;
    bool ok;
    const char* message;  // in the logged error
    int roots;
  };
  // The rows fall into two groups. With ok false the text cannot be read or has no "objects"
  // array, and no root is made. With ok true one part is bad: it is logged and skipped, and the
  // objects around it are still built, so the row with an unknown class has both of its roots. A
  // reference to the unused id 99 is reported like a value of the wrong type.
  const Case cases[] = {
      {"truncated", R"({"objects": [{"name": "a")", false, "at byte", 0},
      {"not json", "objects = 1", false, "invalid value", 0},
      {"deep nesting", std::string(5000, '['), false, "nesting too deep", 0},
      {"no objects", R"({"things": []})", false, "\"objects\" array", 0},
      {"unknown class", R"({"objects": [{"name": "a", "components": [{"type": "NoSuchThing"}]}, {"name": "b"}]})", true,
       "unknown component class \"NoSuchThing\"", 2},
      {"unknown field", R"({"objects": [{"name": "a", "components": [{"type": "FileThing", "fields": {"nope": 1, "count": 4}}]}]})",
       true, "has no field \"nope\"", 1},
      {"wrong value", R"({"objects": [{"name": "a", "components": [{"type": "FileThing", "fields": {"count": "four"}}]}]})",
       true, "does not fit", 1},
      {"dangling ref", R"({"objects": [{"name": "a", "components": [{"type": "FileThing", "fields": {"target": {"ref": 99}}}]}]})",
       true, "does not fit", 1},
      {"bad transform", R"({"objects": [{"name": "a", "transform": {"position": [1, 2]}}]})", true, "position", 1},
      {"bad layer", R"({"objects": [{"name": "a", "layer": "Nope"}]})", true, "bad layer", 1},
      {"transform fields no object", R"({"objects": [{"name": "a", "transform": {"fields": 5}}]})", true,
       "transform \"fields\" must be an object", 1},
      {"transform field unknown", R"({"objects": [{"name": "a", "transform": {"fields": {"nope": 1}}}]})", true,
       "has no field \"nope\"", 1},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new scene for each case, so rootCount() counts the roots of that text alone.
    Ref<Scene> scene = SceneManager::CreateScene("bad" + std::to_string(n++));
    LogCapture log;
    EXPECT_EQ(LoadSceneText(c.text, "bad.scene", *scene), c.ok);
    // The name passed to the loader has to appear in the log, so that a reader can tell which file
    // is at fault.
    EXPECT_TRUE(log.Contains(LogType::Error, "bad.scene")) << c.what;
    EXPECT_TRUE(log.Contains(LogType::Error, c.message)) << (log.Entries().empty() ? "" : log.Entries()[0].message);
    EXPECT_EQ(scene->rootCount(), c.roots);
  }
  // The rest of a file with an unknown field still loads.
  auto thing = FindObjectOfType<FileThing>();
  ASSERT_TRUE(thing);

  LogCapture log;
  Ref<Scene> scene = SceneManager::CreateScene("missing");
  // A file that cannot be opened gives false and an error with its path, like a bad text.
  EXPECT_FALSE(LoadSceneFile("/nonexistent/dir/x.scene", *scene));
  EXPECT_TRUE(log.Contains(LogType::Error, "/nonexistent/dir/x.scene"));
}

// A transform's own members by name, as a component's fields: a layout rectangle's
// size comes this way.
TEST_F(SceneLoadTest, TransformFieldsSetTheTransformsMembers) {
  Ref<Scene> scene = SceneManager::CreateScene("transform fields");
  LogCapture log;
  ASSERT_TRUE(LoadSceneText(R"({"objects": [{"name": "a", "transform": {"id": 4, "position": [1, 0, 0],
      "fields": {"localScale": [3, 3, 3], "localEulerAngles": [0, 0, 90]}},
      "components": [{"type": "FileThing", "fields": {"held": {"ref": 4}}}]}]})",
                            "t.scene", *scene));
  EXPECT_EQ(log.Count(LogType::Error), 0);
  // The id 4 belongs to the transform, not to its object, so the component's "held" must be this
  // very transform. The position comes from the transform's own key, the scale and the angles from
  // its "fields".
  Transform* t = scene->GetRootGameObjects()[0]->transform();
  EXPECT_EQ(scene->GetRootGameObjects()[0]->GetComponent<FileThing>()->held.Get(), t);
  EXPECT_EQ(t->localPosition(), Vector3(1, 0, 0));
  EXPECT_EQ(t->localScale(), Vector3(3, 3, 3));
  EXPECT_EQ(t->localRotation(), Quaternion::Euler(0, 0, 90));
}

TEST_F(SceneLoadTest, PlainClassValuesAndListsOfThemByFieldName) {
  const char* text = R"({"objects": [{"name": "root", "id": 1,
    "components": [{"type": "Test.SceneLoad.Records", "id": 2, "fields": {
      "one": {"target": {"ref": 1}, "inner": {"tags": ["x"]}},
      "records": [
        {"target": {"ref": 3}, "path": "a.0", "inners": [{"n": 1}, {"tags": ["p", "q"]}]},
        {"path": "b", "inner": {"n": 2}},
        {"target": {"ref": 2}},
        3,
        {"path": "c", "nope": 1, "inner": {"n": "many"}}]}}],
    "children": [{"name": "kid", "id": 3}]}]})";
  // Receives the root objects, since a template load is given no scene to put them in.
  std::vector<Ref<GameObject>> roots;
  LogCapture log;
  ASSERT_TRUE(LoadTemplateText(text, "records.prefab", roots));
  ASSERT_EQ(roots.size(), 1u);
  Ref<GameObject> root = roots[0];
  Ref<GameObject> kid(root->transform()->GetChild(0)->gameObject());
  auto* c = root->GetComponent<Records>().Get();
  ASSERT_TRUE(c);

  EXPECT_EQ(c->one.target.Raw(), root.Raw());
  EXPECT_EQ(c->one.inner.n, 7) << "left out: the default";
  EXPECT_EQ(c->one.inner.tags, (std::vector<std::string>{"x"}));
  // The fourth entry of the list is the number 3, not an object. It is logged but keeps its place
  // as a default element, so the entry after it is still records[4].
  ASSERT_EQ(c->records.size(), 5u);
  EXPECT_EQ(c->records[0].target.Raw(), kid.Raw());
  EXPECT_EQ(c->records[0].path, "a.0");
  ASSERT_EQ(c->records[0].inners.size(), 2u);
  EXPECT_EQ(c->records[0].inners[0].n, 1);
  EXPECT_EQ(c->records[0].inners[1].n, 7);
  EXPECT_EQ(c->records[0].inners[1].tags, (std::vector<std::string>{"p", "q"}));
  EXPECT_FALSE(c->records[1].target);
  EXPECT_EQ(c->records[1].inner.n, 2);
  // The reference may point at the component that holds it: id 2 is given to this Records itself.
  EXPECT_EQ(c->records[2].target.Raw(), c) << "a component of the same file";
  // Bad parts are logged one by one; the rest of the element loads.
  EXPECT_TRUE(log.Contains(LogType::Error, "records.prefab"));
  // The logged path leads to the exact place, with list indices and nested names:
  // "Records.records[3]" for the number, and "Records.records[4].inner.n" for the text "many".
  EXPECT_TRUE(log.Contains(LogType::Error, "Records.records[3]"));
  EXPECT_EQ(c->records[3].path, "") << "not an object: a default element";
  EXPECT_TRUE(log.Contains(LogType::Error, "Record has no field \"nope\""));
  EXPECT_TRUE(log.Contains(LogType::Error, "Records.records[4].inner.n"));
  EXPECT_EQ(c->records[4].path, "c");
  // The text "many" does not fit a number, so the default 7 stays, while the path "c" of the same
  // element is kept.
  EXPECT_EQ(c->records[4].inner.n, 7);

  // A copy's records point into the copy; references outside the tree stay.
  Ref<GameObject> outside = GameObject::Create("outside");
  // The second record had no target, so it can take one from outside the tree. The copy is then
  // checked for both kinds of reference.
  c->records[1].target = outside;
  Ref<GameObject> copy = Instantiate(root.Get());
  auto* cc = copy->GetComponent<Records>().Get();
  ASSERT_TRUE(cc);
  EXPECT_EQ(cc->one.target.Raw(), copy.Raw());
  EXPECT_EQ(cc->records[0].target.Raw(), copy->transform()->GetChild(0)->gameObject());
  EXPECT_EQ(cc->records[1].target.Raw(), outside.Raw());
  // A reference to the component itself has to become one to the copied component; pointing at the
  // original would tie the two trees together.
  EXPECT_EQ(cc->records[2].target.Raw(), cc);
  EXPECT_EQ(cc->records[0].inners[1].tags, (std::vector<std::string>{"p", "q"}));
  DestroyImmediate(copy.Get());
  DestroyImmediate(root.Get());
}

TEST_F(SceneLoadTest, RegisteredSceneFileAndTemplates) {
  const orlith::test::TempDir temp("scene_load");
  const std::string path = temp.Path("level.scene");
  // The file must exist before the scene is loaded by name. The TempDir is a local of the test, so
  // it outlasts the load.
  temp.Write("level.scene", kScene);
  SceneManager::RegisterSceneFile("Level", path);
  SceneManager::LoadScene("Level");
  EXPECT_EQ(SceneManager::GetActiveScene()->path(), path);
  EXPECT_TRUE(GameObject::Find("root"));
  // The entry is the last one, so the activation and the waking of the objects came before it.
  EXPECT_TRUE(gEvents.back() == "loaded Level single");

  std::vector<Ref<GameObject>> roots;
  // Cleared because the load above has just woken the root's FileThing. The same text is now
  // loaded as a template and must add nothing.
  gEvents.clear();
  ASSERT_TRUE(LoadTemplateText(kScene, "tpl", roots));
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_TRUE(roots[1]->isTemplate());
  EXPECT_TRUE(gEvents.empty());  // templates never wake
}

TEST_F(SceneLoadTest, GradientsByTheirKeysAndMode) {
  // Keys out of order and a mode by name; the colour keys' alpha is not used.
  const char* text = R"({"objects": [{"name": "ramp", "components": [{"type": "Test.SceneLoad.Ramp", "fields": {
    "gradient": {"m_ColorKeys": [{"color": [0, 0, 1, 1], "time": 1}, {"color": [1, 0, 0, 0], "time": 0}],
                 "m_AlphaKeys": [{"alpha": 0.5, "time": 0}], "m_Mode": "Fixed"}}}]}]})";
  std::vector<Ref<GameObject>> roots;
  ASSERT_TRUE(LoadTemplateText(text, "ramp.prefab", roots));
  auto* ramp = roots.at(0)->GetComponent<Ramp>().Get();
  ASSERT_TRUE(ramp);
  EXPECT_EQ(ramp->gradient.mode(), GradientMode::Fixed);
  // The red key has alpha 0, but the result has 0.5, which comes from the alpha key.
  EXPECT_EQ(ramp->gradient.Evaluate(0), Color(1, 0, 0, 0.5f));
  // At 0.5 the next key is the blue one at time 1, so the colour is pure blue; blending the two
  // keys would give half red and half blue.
  EXPECT_EQ(ramp->gradient.Evaluate(0.5f), Color(0, 0, 1, 0.5f)) << "fixed: the first key at or after";
  // Left out, the gradient keeps its defaults.
  const char* plain = R"({"objects": [{"components": [{"type": "Test.SceneLoad.Ramp", "fields": {"gradient": {}}}]}]})";
  // Emptied so that at(0) below is the root of the second text.
  roots.clear();
  ASSERT_TRUE(LoadTemplateText(plain, "plain.prefab", roots));
  EXPECT_EQ(roots.at(0)->GetComponent<Ramp>()->gradient, Gradient());
}

TEST_F(SceneLoadTest, CurvesByTheirKeysAndOptionalValuesByNull) {
  EnsureRegistered<Curves>();  // found by name
  const char* text = R"({"objects": [{"name": "c", "components": [{"type": "Test.SceneLoad.Curves", "fields": {
    "curve": [[1, 2, 0, 0], [0, 0, 2, 2]], "maybe": [[0, 5, 0, 0]], "ramp": null, "inner": {"tags": ["t"]}}}]},
    {"name": "bad", "components": [{"type": "Test.SceneLoad.Curves", "fields": {"curve": [[0, 1, 0]], "inner": 3}}]}]})";
  std::vector<Ref<GameObject>> roots;
  LogCapture log;
  ASSERT_TRUE(LoadTemplateText(text, "curves.prefab", roots));
  ASSERT_EQ(roots.size(), 2u);
  // The good object is checked through a copy, so the checks cover loading and copying of the
  // curves and optional values together. The bad object is read directly from the template.
  Ref<GameObject> copy = Instantiate(roots[0].Get());
  auto* c = copy->GetComponent<Curves>().Get();
  ASSERT_EQ(c->curve.length(), 2);
  // The first number of a key is its time and the second its value. The text lists time 1 before
  // time 0, so index 0 shows that the keys were sorted.
  EXPECT_EQ(c->curve[0], Keyframe(0, 0, 2, 2)) << "keys in time order";
  EXPECT_EQ(c->curve.Evaluate(1), 2);
  ASSERT_TRUE(c->maybe.has_value());
  // A single key makes the curve constant: its value 5 also holds at 0.5, away from the key's time
  // 0.
  EXPECT_EQ(c->maybe->Evaluate(0.5f), 5);
  EXPECT_FALSE(c->ramp.has_value()) << "null empties it";
  ASSERT_TRUE(c->inner.has_value());
  EXPECT_EQ(c->inner->n, 7) << "made from the defaults, then filled";
  EXPECT_EQ(c->inner->tags, (std::vector<std::string>{"t"}));
  // An optional without a value turns into a Value of type None, so empty stays distinct from a
  // default gradient.
  EXPECT_EQ(Value(c->ramp).code(), TypeCode::None);
  EXPECT_EQ(roots[1]->GetComponent<Curves>()->curve.length(), 0) << "a key of 3 numbers does not fit";
  EXPECT_TRUE(log.Contains(LogType::Error, "Curves.curve"));
  EXPECT_FALSE(roots[1]->GetComponent<Curves>()->inner.has_value()) << "a value that does not fit leaves it empty";
  EXPECT_TRUE(log.Contains(LogType::Error, "Curves.inner"));
  DestroyImmediate(copy.Get());
}

}  // namespace
}  // namespace engine
