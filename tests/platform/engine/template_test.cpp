/*
 * Checks templates, which are object trees kept out of scenes, and the copies Instantiate makes
 * from them. Holder carries plain fields and references, and writes to gWoke what it held on
 * waking, which shows whether the copying was finished by then. Behind and BehindMore keep their
 * state behind setters that log to gSets, which shows the order in which marked properties are
 * applied. References that point inside the copied tree must lead to the copy's own parts, while
 * outside ones stay as they are.
 */
#include "platform/engine/template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/behaviour.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/reflection.h"
#include "platform/engine/scene_manager.h"
#include "platform/engine/transform.h"

namespace engine {
namespace {

std::vector<std::string> gWoke;

// Notes in Awake what its fields held at that moment.
class Holder : public ScriptBehaviour {
  ENGINE_SCRIPT(Holder, ScriptBehaviour)
 public:
  // Differs from the 7 used in the copy test, so an Awake that ran before the fields were copied
  // would report speed=1.
  float speed = 1;
  Ref<GameObject> target;  // inside or outside the copied tree
  Ref<Component> inner;
  std::vector<Ref<GameObject>> list;
  int updates = 0;

 protected:
  // The cast drops the decimals: std::to_string on the float 7 would give "7.000000".
  void Awake() override { gWoke.push_back(name() + " speed=" + std::to_string(static_cast<int>(speed))); }
  void OnEnable() override { gWoke.push_back(name() + " OnEnable"); }
  void Update() override { ++updates; }
};
ENGINE_DEFINE_TYPE(Holder, "Test.Template.Holder", "Test.TemplateModule")
ENGINE_REFLECT(Holder) {
  r.Field("speed", &Holder::speed);
  r.Field("target", &Holder::target);
  r.Field("inner", &Holder::inner);
  r.Field("list", &Holder::list);
}

// Setters called by a test land here too, so the list is cleared after the template is filled and
// before it is copied.
std::vector<std::string> gSets;

// State behind setters: the marked properties travel with copies, base class first.
class Behind : public ScriptBehaviour {
  ENGINE_SCRIPT(Behind, ScriptBehaviour)
 public:
  int size() const { return size_; }
  void set_size(int v) { size_ = v; gSets.push_back("size"); }
  int loose() const { return loose_; }
  // Leaves no entry in gSets, so whether it was copied has to be judged by the value itself.
  void set_loose(int v) { loose_ = v; }
  Ref<GameObject> link() const { return link_; }
  void set_link(Ref<GameObject> g) { link_ = std::move(g); gSets.push_back("link"); }

 private:
  int size_ = 1, loose_ = 1;
  Ref<GameObject> link_;
};
ENGINE_DEFINE_TYPE(Behind, "Test.Template.Behind", "Test.TemplateModule")
ENGINE_REFLECT(Behind) {
  // Properties are applied in the order they are registered: link before size. Swapping these
  // lines changes the sequence the test expects.
  r.Property("link", &Behind::link, &Behind::set_link).Copied();
  r.Property("size", &Behind::size, &Behind::set_size).Copied();
  r.Property("loose", &Behind::loose, &Behind::set_loose);
}

class BehindMore : public Behind {
  ENGINE_SCRIPT(BehindMore, Behind)
 public:
  std::string label() const { return label_; }
  void set_label(std::string v) { label_ = std::move(v); gSets.push_back("label"); }

 private:
  std::string label_;
};
ENGINE_DEFINE_TYPE(BehindMore, "Test.Template.BehindMore", "Test.TemplateModule")
ENGINE_REFLECT(BehindMore) { r.Property("label", &BehindMore::label, &BehindMore::set_label).Copied(); }

class TemplateTest : public ::testing::Test {
 protected:
  void SetUp() override { gWoke.clear(); }
  Player player;
};

TEST_F(TemplateTest, TemplatesStayOutOfScenesAndNeverWake) {
  Ref<GameObject> t = GameObject::CreateTemplate("tpl");
  Ref<Holder> h = t->AddComponent<Holder>();
  Ref<GameObject> child = GameObject::CreateTemplate("part");
  child->transform()->SetParent(t->transform());
  EXPECT_TRUE(t->isTemplate());
  EXPECT_TRUE(child->isTemplate());
  EXPECT_EQ(t->scene(), nullptr);
  EXPECT_FALSE(t->activeInHierarchy());
  // The template's own switch stays on. It is being a template that keeps it inactive, so nothing
  // has to be switched on again in a copy.
  EXPECT_TRUE(t->activeSelf());
  player.Step(0.02f);
  EXPECT_TRUE(gWoke.empty());
  EXPECT_EQ(h->updates, 0);
  EXPECT_FALSE(GameObject::Find("tpl"));
  // Searches by type pass over templates just as searches by name do, and the scene does not list
  // them among its roots.
  EXPECT_FALSE(FindObjectOfType<Holder>());
  EXPECT_TRUE(SceneManager::GetActiveScene()->GetRootGameObjects().empty());
}

TEST_F(TemplateTest, InstantiateCopiesFieldsAndRemapsInnerReferences) {
  // An ordinary scene object, not part of the template, so references to it must come through
  // copying unchanged.
  Ref<GameObject> outside = GameObject::Create("outside");
  Ref<GameObject> t = GameObject::CreateTemplate("tpl");
  t->set_layer(5);
  t->set_tag("Player");
  Ref<GameObject> part = GameObject::CreateTemplate("part");
  part->transform()->SetParent(t->transform());
  part->transform()->set_localPosition({0, 1, 0});
  Ref<GameObject> off = GameObject::CreateTemplate("off");
  off->transform()->SetParent(t->transform());
  off->SetActive(false);
  Ref<Holder> h = t->AddComponent<Holder>();
  Ref<Holder> ph = part->AddComponent<Holder>();
  off->AddComponent<Holder>();
  h->speed = 7;
  h->target = part;       // inside: remapped
  h->inner = ph;          // inside: remapped
  h->list = {outside, t}; // outside kept, root remapped
  ph->target = outside;   // outside: kept
  // The enabled flag is copied as well: the part's copy gets Awake because its object is active,
  // but no OnEnable.
  ph->set_enabled(false);

  Ref<GameObject> copy = Instantiate(t.Get());
  ASSERT_TRUE(copy);
  // The suffix goes on the root of the copy; the child below keeps the plain name "part".
  EXPECT_EQ(copy->name(), "tpl(Clone)");
  EXPECT_FALSE(copy->isTemplate());
  EXPECT_EQ(copy->scene(), SceneManager::GetActiveScene().Get());
  EXPECT_LT(copy->GetInstanceID(), 0);
  EXPECT_EQ(copy->layer(), 5);
  EXPECT_EQ(copy->tag(), "Player");
  ASSERT_EQ(copy->transform()->childCount(), 2);
  Ref<GameObject> partCopy(copy->transform()->GetChild(0)->gameObject());
  EXPECT_EQ(partCopy->name(), "part");
  EXPECT_EQ(partCopy->transform()->localPosition(), Vector3(0, 1, 0));
  EXPECT_FALSE(copy->transform()->GetChild(1)->gameObject()->activeSelf());

  Ref<Holder> hc = copy->GetComponent<Holder>();
  Ref<Holder> phc = partCopy->GetComponent<Holder>();
  EXPECT_EQ(hc->speed, 7);
  EXPECT_EQ(hc->target, partCopy);
  EXPECT_EQ(hc->inner, phc);
  // Remapping works element by element: in {outside, t} the first entry is kept and the second
  // becomes the new root.
  EXPECT_EQ(hc->list, (std::vector<Ref<GameObject>>{outside, copy}));
  EXPECT_EQ(phc->target, outside);
  EXPECT_FALSE(phc->enabled());
  // Awake saw the copied fields; OnEnable only for the enabled one on an active
  // object; nothing woke on the inactive child.
  EXPECT_EQ(gWoke, (std::vector<std::string>{"tpl(Clone) speed=7", "tpl(Clone) OnEnable", "part speed=1"}));
  // The template is untouched.
  EXPECT_EQ(h->target, part);
  EXPECT_EQ(t->name(), "tpl");
}

TEST_F(TemplateTest, MarkedPropertiesTravelWithCopiesBaseClassFirst) {
  Ref<GameObject> t = GameObject::CreateTemplate("tpl");
  Ref<GameObject> part = GameObject::CreateTemplate("part");
  part->transform()->SetParent(t->transform());
  Ref<BehindMore> b = t->AddComponent<BehindMore>();
  b->set_link(part);
  b->set_size(4);
  b->set_loose(9);
  b->set_label("hi");
  // Drops the entries made by the four lines above, leaving room for those that come from copying.
  gSets.clear();

  Ref<GameObject> copy = Instantiate(t.Get());
  Ref<BehindMore> c = copy->GetComponent<BehindMore>();
  ASSERT_TRUE(c);
  // Behind's link and size come before BehindMore's label, so a derived setter can rely on the
  // base state being in place.
  EXPECT_EQ(gSets, (std::vector<std::string>{"link", "size", "label"}));
  EXPECT_EQ(c->size(), 4);
  EXPECT_EQ(c->label(), "hi");
  EXPECT_EQ(c->loose(), 1);  // not marked: stays as constructed
  EXPECT_EQ(c->link().Get(), copy->transform()->GetChild(0)->gameObject());  // inside the tree: remapped
}

TEST_F(TemplateTest, PlacementAndComponentCopies) {
  Ref<GameObject> parent = GameObject::Create("parent");
  // Moved off the origin so that local and world placement give different results below.
  parent->transform()->set_position({10, 0, 0});
  Ref<GameObject> t = GameObject::CreateTemplate("tpl");
  t->transform()->set_localPosition({1, 2, 3});
  Ref<Holder> h = t->AddComponent<Holder>();

  // By default the template's values are taken as local ones: local (1, 2, 3) under a parent at x
  // = 10 lands at world (11, 2, 3).
  Ref<GameObject> local = Instantiate(t.Get(), parent->transform());
  EXPECT_EQ(local->transform()->parent(), parent->transform());
  EXPECT_EQ(local->transform()->localPosition(), Vector3(1, 2, 3));
  // With true they are taken as world values, so the copy stays at (1, 2, 3), which is local (-9,
  // 2, 3).
  Ref<GameObject> world = Instantiate(t.Get(), parent->transform(), true);
  EXPECT_EQ(world->transform()->position(), Vector3(1, 2, 3));
  // The given position replaces the template's own (1, 2, 3), and without a parent the copy is a
  // root.
  Ref<GameObject> placed = Instantiate(t.Get(), Vector3{5, 5, 5}, Quaternion::identity);
  EXPECT_EQ(placed->transform()->position(), Vector3(5, 5, 5));
  EXPECT_EQ(placed->transform()->parent(), nullptr);

  // Copying a component copies the whole game object and returns the matching component on the new
  // one.
  Ref<Holder> hc = Instantiate(h);
  ASSERT_TRUE(hc);
  EXPECT_NE(hc, h);
  EXPECT_EQ(hc->gameObject()->name(), "tpl(Clone)");

  // A live object copies too; its copy updates, the copy of a template under a
  // template parent does not wake.
  player.Step(0.02f);
  EXPECT_EQ(hc->updates, 1);
  // Parenting under a template makes the copy a template too, so its enabled Holder still does not
  // count as active.
  Ref<GameObject> nested = Instantiate(t.Get(), t->transform());
  EXPECT_TRUE(nested->isTemplate());
  EXPECT_FALSE(nested->GetComponent<Holder>()->isActiveAndEnabled());

  LogCapture log;
  DestroyImmediate(t);
  // Copying a destroyed template yields an empty reference and one logged error instead of an
  // exception.
  EXPECT_FALSE(Instantiate(t.Get()));
  EXPECT_EQ(log.Count(LogType::Error), 1);
}

}  // namespace
}  // namespace engine
