/*
 * Covers the life of game objects and their components: creation, lookup, activation, parenting
 * and destruction. Tracker writes its enable, disable and destroy hooks to the shared gHooks, so a
 * test can compare the exact order of callbacks, and it counts its updates separately. Changes of
 * active state and immediate destruction show up in gHooks during the call itself, whereas updates
 * and deferred destruction need a step of the fixture's player. Refused operations are checked
 * through a LogCapture, which has to exist before the call it observes.
 */
#include "platform/engine/game_object.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/layers.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/transform.h"

namespace engine {
namespace {

// Adding a Tracker to an active object records OnEnable straight away, so tests that care about
// later hooks clear this list once their objects are set up.
std::vector<std::string> gHooks;

class Tracker : public ScriptBehaviour {
  ENGINE_SCRIPT(Tracker, ScriptBehaviour)
 public:
  int updates = 0;

 protected:
  // The name is read while the hook runs, so even OnDestroy still needs access to its object's
  // name.
  void Note(const char* what) { gHooks.push_back(name() + ":" + what); }
  void OnEnable() override { Note("OnEnable"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }
  void Update() override { ++updates; }
};
ENGINE_DEFINE_TYPE(Tracker, "Test.SceneObject.Tracker", "Test.SceneObjectModule")

class Special : public Tracker {
  ENGINE_SCRIPT(Special, Tracker)
};
ENGINE_DEFINE_TYPE(Special, "Test.SceneObject.Special", "Test.SceneObjectModule")

class Abstract : public ScriptBehaviour {
  ENGINE_SCRIPT(Abstract, ScriptBehaviour)
};
ENGINE_DEFINE_ABSTRACT_TYPE(Abstract, "Test.SceneObject.Abstract", "Test.SceneObjectModule")

class Layout : public Transform {
  ENGINE_OBJECT(Layout, Transform)
};
ENGINE_DEFINE_TYPE(Layout, "Test.SceneObject.Layout", "Test.SceneObjectModule")

class NotAComponent : public Object {
  ENGINE_OBJECT(NotAComponent, Object)
};
ENGINE_DEFINE_TYPE(NotAComponent, "Test.SceneObject.NotAComponent", "Test.SceneObjectModule")

// Destroys its victim and then itself, at once, in its first Update.
class Killer : public ScriptBehaviour {
  ENGINE_SCRIPT(Killer, ScriptBehaviour)
 public:
  Ref<GameObject> victim;

 protected:
  void Update() override {
    ::engine::DestroyImmediate(victim);
    ::engine::DestroyImmediate(gameObject());
  }
};
ENGINE_DEFINE_TYPE(Killer, "Test.SceneObject.Killer", "Test.SceneObjectModule")

class SceneObjectTest : public ::testing::Test {
 protected:
  void SetUp() override { gHooks.clear(); }

  // Passing false keeps the child's local values instead of its world position. The order of calls
  // fixes the sibling order, which the depth-first tests depend on.
  Ref<GameObject> Child(const Ref<GameObject>& parent, std::string name) {
    Ref<GameObject> go = GameObject::Create(std::move(name));
    go->transform()->SetParent(parent->transform(), false);
    return go;
  }

  Player player;
};

TEST_F(SceneObjectTest, DefaultsAndLayerNames) {
  Ref<GameObject> go = GameObject::Create();
  EXPECT_EQ(go->name(), "New GameObject");
  EXPECT_EQ(go->tag(), "Untagged");
  EXPECT_EQ(go->layer(), 0);
  EXPECT_TRUE(go->activeSelf());
  EXPECT_TRUE(go->activeInHierarchy());
  ASSERT_EQ(go->componentCount(), 1);
  EXPECT_EQ(go->components()[0].Get(), go->transform());
  // Objects created at run time get negative ids.
  EXPECT_LT(go->GetInstanceID(), 0);
  EXPECT_EQ(go->scene(), SceneManager::GetActiveScene().Get());

  struct Case {
    int layer;
    const char* name;
  };
  for (const Case& c : {Case{0, "Default"}, Case{1, "TransparentFX"}, Case{2, "Ignore Raycast"}, Case{4, "Water"},
                        Case{5, "UI"}}) {
    EXPECT_EQ(LayerMask::LayerToName(c.layer), c.name);
    EXPECT_EQ(LayerMask::NameToLayer(c.name), c.layer);
  }
  // A layer without a name and a number out of range both give an empty string, while an unknown
  // name gives -1 below.
  EXPECT_EQ(LayerMask::LayerToName(3), "");
  EXPECT_EQ(LayerMask::LayerToName(40), "");
  EXPECT_EQ(LayerMask::NameToLayer("Nope"), -1);
  // Layer 5 already has its built-in name and refuses a new one; layer 9 is free to take one. The
  // mask below still finds "UI" at 5.
  EXPECT_FALSE(LayerMask::SetLayerName(5, "Mine"));
  EXPECT_TRUE(LayerMask::SetLayerName(9, "Map"));
  EXPECT_EQ(LayerMask::NameToLayer("Map"), 9);
  // The unknown name adds no bit: the result is 32 + 512 = 544. Shifting by the -1 from
  // NameToLayer would be undefined, so it has to be skipped.
  EXPECT_EQ(LayerMask::GetMask({"UI", "Map", "Nope"}), (1 << 5) | (1 << 9));

  LogCapture log;
  // Layer 32 is refused with one error, and the object keeps its old layer 0.
  go->set_layer(32);
  EXPECT_EQ(go->layer(), 0);
  EXPECT_EQ(log.Count(LogType::Error), 1);
}

TEST_F(SceneObjectTest, AddComponentRefusals) {
  LogCapture log;
  Ref<GameObject> go = GameObject::Create("a");
  struct Case {
    const char* what;
    Ref<Component> got;
  };
  // The calls run while this array is being initialised, which is why the log capture is opened
  // first. Each refusal logs one error and returns an empty reference, giving the count of 4
  // below.
  const Case cases[] = {
      {"abstract", go->AddComponent(Abstract::StaticType())},
      {"second transform", go->AddComponent<Transform>()},
      {"not a component", go->AddComponent(NotAComponent::StaticType())},
      {"unknown class name", go->AddComponent("NoSuchClass")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(c.got);
  }
  EXPECT_EQ(log.Count(LogType::Error), 4);
  EXPECT_EQ(go->componentCount(), 1);
  EnsureRegistered<Tracker, Special>();  // lookups by name see registered classes
  // Both the short class name and the full registered name resolve. Together with the transform
  // that makes three components.
  EXPECT_TRUE(go->AddComponent("Tracker"));
  EXPECT_TRUE(go->AddComponent("Test.SceneObject.Special"));
  EXPECT_EQ(go->componentCount(), 3);
}

TEST_F(SceneObjectTest, ATransformSubclassReplacesThePlainOneInPlace) {
  Ref<GameObject> parent = GameObject::Create("p");
  Ref<GameObject> go = Child(parent, "a");
  Ref<GameObject> kid = Child(go, "k");
  // Set before the swap, so that finding (1, 2, 3) on the new transform shows that the local
  // position was carried over.
  go->transform()->set_localPosition({1, 2, 3});
  Transform* old = go->transform();
  Ref<Layout> layout = go->AddComponent<Layout>();
  ASSERT_TRUE(layout);
  EXPECT_EQ(go->transform(), layout.Get());
  EXPECT_EQ(go->components()[0].Get(), layout.Get());
  EXPECT_EQ(layout->parent(), parent->transform());
  // The links must be rewritten in both directions: the parent's child slot and the kid's parent
  // pointer have to lead to the new transform, or the tree would still refer to the destroyed one.
  EXPECT_EQ(parent->transform()->GetChild(0), layout.Get());
  EXPECT_EQ(kid->transform()->parent(), layout.Get());
  EXPECT_EQ(layout->localPosition(), Vector3(1, 2, 3));
  EXPECT_TRUE(old->destroyed());
  EXPECT_TRUE(go.Live());
  // The object's transform is a Layout by now, so a second one is refused.
  EXPECT_FALSE(go->AddComponent<Layout>());
}

TEST_F(SceneObjectTest, GetComponentsByTypeAndName) {
  Ref<GameObject> go = GameObject::Create("a");
  auto t = go->AddComponent<Tracker>();
  // Special derives from Tracker, so it matches a search for either type. This makes the attach
  // order matter when asking for a Tracker, by type or by name.
  auto s = go->AddComponent<Special>();
  EXPECT_EQ(go->GetComponent<Tracker>(), t);            // first in attach order
  EXPECT_EQ(go->GetComponent<Special>(), s);
  EXPECT_EQ(go->GetComponent("Special"), s);
  EXPECT_EQ(go->GetComponent("Tracker"), t);
  EXPECT_EQ(go->GetComponent("Test.SceneObject.Special"), s);
  EXPECT_FALSE(go->GetComponent("Nope"));
  EXPECT_EQ(t->GetComponent<Transform>().Get(), go->transform());
  std::vector<Ref<Tracker>> list{Ref<Tracker>()};  // replaced, not appended
  go->GetComponents(list);
  EXPECT_EQ(list, (std::vector<Ref<Tracker>>{t, s}));
  std::vector<Ref<Component>> all;
  // Everything attached is a Component, so the transform is counted along with the two trackers.
  go->GetComponents(Component::StaticType(), all);
  EXPECT_EQ(all.size(), 3u);
}

TEST_F(SceneObjectTest, SearchesAreDepthFirst) {
  // root
  //   a        (inactive)
  //     b      Tracker
  //   c        Tracker
  Ref<GameObject> root = GameObject::Create("root");
  Ref<GameObject> a = Child(root, "a");
  Ref<GameObject> b = Child(a, "b");
  Ref<GameObject> c = Child(root, "c");
  auto tb = b->AddComponent<Tracker>();
  auto tc = c->AddComponent<Tracker>();
  EXPECT_EQ(root->GetComponentInChildren<Tracker>(true), tb);  // a's whole subtree before c
  std::vector<Ref<Component>> found;
  root->GetComponentsInChildren(Tracker::StaticType(), true, found);
  EXPECT_EQ(found, (std::vector<Ref<Component>>{tb, tc}));

  // Only a is switched off, but b below it becomes inactive in the hierarchy as well.
  a->SetActive(false);
  EXPECT_EQ(root->GetComponentInChildren<Tracker>(), tc);  // inactive ones skipped
  // The vector still holds tb and tc from the search before; the result must replace them.
  root->GetComponentsInChildren(Tracker::StaticType(), false, found);
  EXPECT_EQ(found, (std::vector<Ref<Component>>{tc}));
  // The upward search starts at b itself, which is inactive and therefore skipped, and the root
  // has no Tracker yet.
  EXPECT_FALSE(b->GetComponentInParent<Tracker>());
  EXPECT_EQ(b->GetComponentInParent<Tracker>(true), tb);
  auto tr = root->AddComponent<Tracker>();
  b->GetComponentsInParent(Tracker::StaticType(), true, found);
  // Results run from the starting object upwards: b first, then a with nothing to give, then the
  // root.
  EXPECT_EQ(found, (std::vector<Ref<Component>>{tb, tr}));
  EXPECT_EQ(c->GetComponentInParent<Tracker>(), tc);  // self first
}

TEST_F(SceneObjectTest, FindByNamePathAndTag) {
  Ref<GameObject> root = GameObject::Create("root");
  Ref<GameObject> a = Child(root, "a");
  Ref<GameObject> b = Child(a, "b");
  b->set_tag("MainCamera");
  Transform* t = root->transform();
  EXPECT_EQ(t->Find("a"), a->transform());
  EXPECT_EQ(t->Find("a/b"), b->transform());
  EXPECT_EQ(t->Find("b"), nullptr);  // only children, or paths
  EXPECT_EQ(t->Find("a/x"), nullptr);
  // Unlike the transform search, the global one finds a bare name at any depth. It also takes a
  // path from a root, with or without a leading slash.
  EXPECT_EQ(GameObject::Find("b"), b);
  EXPECT_EQ(GameObject::Find("root/a/b"), b);
  EXPECT_EQ(GameObject::Find("/root/a"), a);
  EXPECT_EQ(GameObject::FindWithTag("MainCamera"), b);

  a->SetActive(false);
  EXPECT_EQ(t->Find("a/b"), b->transform());  // the transform search includes inactive
  EXPECT_FALSE(GameObject::Find("b"));          // the global one does not
  EXPECT_FALSE(GameObject::Find("root/a/b"));
  EXPECT_FALSE(GameObject::FindWithTag("MainCamera"));
  // The root has one child, so 1 is just past the end. A bad index throws, whereas a failed Find
  // returns null.
  EXPECT_THROW(t->GetChild(1), std::out_of_range);
  EXPECT_THROW(t->GetChild(-1), std::out_of_range);
  EXPECT_EQ(t->GetChild(0), a->transform());
}

TEST_F(SceneObjectTest, SetActiveCascadesInDepthFirstOrder) {
  Ref<GameObject> p = GameObject::Create("p");
  Ref<GameObject> c1 = Child(p, "c1");
  Ref<GameObject> g = Child(c1, "g");
  Ref<GameObject> c2 = Child(p, "c2");
  Ref<GameObject> off = Child(p, "off");
  for (auto* go : {p.Get(), c1.Get(), g.Get(), c2.Get(), off.Get()}) go->AddComponent<Tracker>();
  // Switched off on its own before the cascade, so it must stay out of both hook lists: toggling p
  // does not change whether off is active.
  off->SetActive(false);
  gHooks.clear();

  p->SetActive(false);
  EXPECT_EQ(gHooks, (std::vector<std::string>{"p:OnDisable", "c1:OnDisable", "g:OnDisable", "c2:OnDisable"}));
  EXPECT_FALSE(g->activeInHierarchy());
  // activeSelf is the object's own switch and survives the change above it; activeInHierarchy also
  // depends on the ancestors. That is how g comes back when p does.
  EXPECT_TRUE(g->activeSelf());
  gHooks.clear();
  player.Step(0.02f);
  // The step ran while p was inactive, so g's Tracker got no update.
  EXPECT_EQ(g->GetComponent<Tracker>()->updates, 0);

  p->SetActive(true);
  EXPECT_EQ(gHooks, (std::vector<std::string>{"p:OnEnable", "c1:OnEnable", "g:OnEnable", "c2:OnEnable"}));
  EXPECT_FALSE(off->activeInHierarchy());
  player.Step(0.02f);
  EXPECT_EQ(g->GetComponent<Tracker>()->updates, 1);
  EXPECT_EQ(off->GetComponent<Tracker>()->updates, 0);

  // Moving under an inactive parent deactivates.
  gHooks.clear();
  // c2 itself is still switched on; its new parent makes it inactive, and OnDisable arrives within
  // SetParent without a step.
  c2->transform()->SetParent(off->transform());
  EXPECT_EQ(gHooks, (std::vector<std::string>{"c2:OnDisable"}));
}

TEST_F(SceneObjectTest, DestroyIsDeferredToTheEndOfTheFrame) {
  Ref<GameObject> p = GameObject::Create("p");
  Ref<GameObject> c = Child(p, "c");
  auto tp = p->AddComponent<Tracker>();
  auto tc = c->AddComponent<Tracker>();
  // Taken now because the test must still hold a handle to the child's transform after the frame
  // has destroyed it.
  Ref<Transform> childTransform(c->transform());
  gHooks.clear();

  Destroy(p);
  EXPECT_TRUE(p.Live());  // until the end of the frame: live and in the hierarchy
  EXPECT_EQ(p->transform()->childCount(), 1);
  EXPECT_TRUE(gHooks.empty());
  player.Step(0.02f);
  EXPECT_FALSE(p.Live());
  EXPECT_FALSE(c.Live());  // descendants and components go with it
  EXPECT_FALSE(tc.Live());
  EXPECT_FALSE(childTransform.Live());
  // A reference to a destroyed object compares equal to null even though it was never reset.
  EXPECT_TRUE(p == nullptr);
  // The held reference can still be followed after the component's destruction, but its link to
  // the game object is gone.
  EXPECT_EQ(tp->gameObject(), nullptr);
  // The parent goes first, and each object gets OnDisable and then OnDestroy before the next one
  // starts.
  EXPECT_EQ(gHooks, (std::vector<std::string>{"p:OnDisable", "p:OnDestroy", "c:OnDisable", "c:OnDestroy"}));
  EXPECT_FALSE(GameObject::Find("c"));
}

TEST_F(SceneObjectTest, DestroyImmediateComponentAndDelayedDestroy) {
  Ref<GameObject> go = GameObject::Create("a");
  auto t = go->AddComponent<Tracker>();
  DestroyImmediate(t);
  EXPECT_FALSE(t.Live());
  EXPECT_TRUE(go.Live());
  EXPECT_EQ(go->componentCount(), 1);
  // No step has run, so all three hooks came from within the calls, with OnDisable before
  // OnDestroy.
  EXPECT_EQ(gHooks, (std::vector<std::string>{"a:OnEnable", "a:OnDisable", "a:OnDestroy"}));

  // A transform alone cannot go.
  LogCapture log;
  // Both the deferred and the immediate form refuse, with one error each, because a game object
  // cannot be without its transform.
  Destroy(go->transform());
  DestroyImmediate(go->transform());
  EXPECT_EQ(log.Count(LogType::Error), 2);
  EXPECT_TRUE(go.Live());

  // After a delay in scaled time.
  Destroy(go, 0.05f);
  // Two steps reach 0.04, which is short of 0.05, so the object is still live; the third reaches
  // 0.06 and it goes.
  player.Step(0.02f);
  player.Step(0.02f);
  EXPECT_TRUE(go.Live());
  player.Step(0.02f);
  EXPECT_FALSE(go.Live());
}

TEST_F(SceneObjectTest, DestroyImmediateDuringUpdateKeepsTheFrameSafe) {
  // The first component destroys a later one and itself inside its Update: the
  // victim gets no Update, the others still do, nothing touches freed memory.
  Ref<Killer> killer = GameObject::Create("k")->AddComponent<Killer>();
  // Creation order matters here: the killer updates first, so the victim is destroyed before its
  // own turn in the same frame.
  Ref<Tracker> victim = GameObject::Create("v")->AddComponent<Tracker>();
  Ref<Tracker> after = GameObject::Create("c")->AddComponent<Tracker>();
  killer->victim = Ref<GameObject>(victim->gameObject());
  killer = nullptr;  // only the engine holds it now
  player.Step(0.02f);
  EXPECT_FALSE(victim.Live());
  // The test's reference keeps the destroyed component readable, so its count can be checked after
  // the frame.
  EXPECT_EQ(victim->updates, 0);
  EXPECT_EQ(after->updates, 1);
}

TEST_F(SceneObjectTest, SiblingOrder) {
  Ref<GameObject> p = GameObject::Create("p");
  Ref<GameObject> a = Child(p, "a");
  Ref<GameObject> b = Child(p, "b");
  Ref<GameObject> c = Child(p, "c");
  // Joins the children's names in sibling order, so one string shows the whole arrangement.
  auto names = [&] {
    std::string s;
    for (Transform* t : p->transform()->children()) s += t->gameObject()->name();
    return s;
  };
  EXPECT_EQ(names(), "abc");
  c->transform()->SetAsFirstSibling();
  EXPECT_EQ(names(), "cab");
  c->transform()->SetAsLastSibling();
  EXPECT_EQ(names(), "abc");
  // The index counts places after the move: taking a out of "abc" leaves "bc", and putting it at 1
  // gives "bac".
  a->transform()->SetSiblingIndex(1);
  EXPECT_EQ(names(), "bac");
  EXPECT_EQ(a->transform()->GetSiblingIndex(), 1);
  // An index past the end is clamped to the last place and raises no error.
  a->transform()->SetSiblingIndex(99);
  EXPECT_EQ(names(), "bca");
  EXPECT_TRUE(a->transform()->IsChildOf(p->transform()));
  // A transform counts as a child of itself, so callers that want strict descent must rule out
  // equality themselves.
  EXPECT_TRUE(a->transform()->IsChildOf(a->transform()));
  EXPECT_FALSE(p->transform()->IsChildOf(a->transform()));
  EXPECT_EQ(a->transform()->root(), p->transform());

  LogCapture log;
  // Since a sits below p, the move is refused: p stays a root and one error is logged.
  p->transform()->SetParent(a->transform());  // a cycle
  EXPECT_EQ(p->transform()->parent(), nullptr);
  EXPECT_EQ(log.Count(LogType::Error), 1);
}

}  // namespace
}  // namespace engine
