// Animator controllers in packages, the animator's controller, and the renderer's
// material lists.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/engine/animator.h"
#include "platform/engine/assets/animator_controller.h"
#include "platform/engine/assets/asset_bundle.h"
#include "platform/engine/assets/asset_types.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/package.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/reflection.h"
#include "platform/engine/renderer.h"
#include "platform/engine/scene_file.h"
#include "tests/platform/engine/assets/asset_test_support.h"

namespace engine {
namespace {

using testing_assets::TempDir;

TEST(AnimatorControllerPackage, KindExtensionAndContent) {
  EXPECT_EQ(ToString(ResourceKind::AnimatorController), "animator");
  EXPECT_EQ(ResourceKindFromString("animator"), ResourceKind::AnimatorController);
  // The lookup takes the extension with its dot and ignores ASCII case, so a file saved with
  // capitals still gets its kind.
  EXPECT_EQ(ResourceKindFromExtension(".CONTROLLER"), ResourceKind::AnimatorController);
  // Addresses are compared, since a kind must lead to the one descriptor of its type and not to an
  // equal copy.
  EXPECT_EQ(&TypeOf(ResourceKind::AnimatorController), &AnimatorController::StaticType());

  Player player;
  TempDir dir;
  dir.Write("src/Anim/ctl_hero.controller", R"({"layers": []})");
  std::string error;
  // The asset's name comes from the file name alone: the Anim folder and the extension are
  // dropped, which is why the load below asks for plain "ctl_hero".
  ASSERT_TRUE(WritePackage(dir / "src", dir / "anim.respk", 1, &error)) << error;
  Ref<AssetBundle> bundle = AssetBundle::LoadFromFile(dir / "anim.respk");
  ASSERT_TRUE(bundle.Live());
  Ref<AnimatorController> c = bundle->LoadAsset<AnimatorController>("ctl_hero");
  ASSERT_TRUE(c.Live());
  EXPECT_EQ(c->json(), R"({"layers": []})");
  EXPECT_EQ(c->name(), "ctl_hero");
  EXPECT_GT(c->GetInstanceID(), 0);
  // Asked as any object, the controller is found too.
  EXPECT_EQ(bundle->LoadAsset("ctl_hero", Object::StaticType()), c);
  // This test has no fixture to clean up after it, so it closes its package here, while the player
  // and the folder still exist. True takes the loaded controller along with the package.
  AssetBundle::UnloadAllAssetBundles(true);
}

TEST(AnimatorControllerPackage, RefusesWhatIsNotAJsonObject) {
  struct Case {
    const char* text;
    const char* reason;
  };
  // The first text is valid JSON with an array at its root, so it fails on shape; the second
  // breaks off after a key, so it fails in the parser. The two reasons keep these failures apart.
  const Case cases[] = {{"[1, 2]", "not a JSON object"}, {"{\"a\":", "not JSON"}, {"", "not JSON"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TempDir dir;
    dir.Write("src/bad.controller", c.text);
    std::string error;
    EXPECT_FALSE(WritePackage(dir / "src", dir / "bad.respk", 1, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    // Create is called here with the same bad text but without a package round it. The console is
    // silent just for that call, and the saved level is put back so that later cases print as
    // before.
    Log::Level level = Log::ConsoleLevel();
    Log::SetConsoleLevel(Log::Level::Off);
    EXPECT_FALSE(AnimatorController::Create(c.text, "bad").Live());
    Log::SetConsoleLevel(level);
  }
}

class RendererTest : public ::testing::Test {
 protected:
  // The asset types are registered before each test body, because the tests below create materials
  // and look up serialised fields by name.
  void SetUp() override { EnsureAssetTypes(); }
  // Members are built in the order written, so the player exists before the object is created.
  Player player;
  Ref<GameObject> go = GameObject::Create("r");
};

TEST_F(RendererTest, SharedMaterialsAreReadAsACopyAndWrittenWhole) {
  Ref<MeshRenderer> r = go->AddComponent<MeshRenderer>();
  EXPECT_FALSE(r->sharedMaterial().Live());
  EXPECT_FALSE(r->material().Live());  // nothing to copy
  Ref<Material> a = Material::Create(), b = Material::Create();
  // The setter replaces the whole list, while the getter returns a vector by value. Changing one
  // slot therefore means reading the list, editing it and writing it back.
  r->set_sharedMaterials({a, b});
  std::vector<Ref<Material>> copy = r->sharedMaterials();
  copy[1] = a;
  EXPECT_EQ(r->sharedMaterials()[1], b);  // the copy changed, the renderer did not
  EXPECT_EQ(r->sharedMaterial(), a);
  // The single setter touches the first slot and leaves the rest: {a, b} becomes {b, b}.
  r->set_sharedMaterial(b);
  EXPECT_EQ(r->sharedMaterials(), (std::vector<Ref<Material>>{b, b}));
}

TEST_F(RendererTest, OwnMaterialIsCopiedOnceOnFirstUse) {
  Ref<SpriteRenderer> r = go->AddComponent<SpriteRenderer>();
  Ref<Material> shared = Material::Create();
  shared->set_renderQueue(3100);
  r->set_sharedMaterial(shared);
  // With no queue set on the renderer itself, the value is read through from its first material.
  EXPECT_EQ(r->renderQueue(), 3100);
  Ref<Material> own = r->material();
  ASSERT_TRUE(own.Live());
  // Raw pointers are compared to prove that there are two objects, since the copy carries the same
  // values.
  EXPECT_NE(own.Raw(), shared.Raw());
  EXPECT_EQ(own->renderQueue(), 3100);
  EXPECT_EQ(r->sharedMaterial(), own);  // the copy takes the first place
  EXPECT_EQ(r->material(), own);        // and is not copied again
  // Setting a shared material also forgets that the renderer had its own copy, so the next call of
  // material() copies again.
  r->set_sharedMaterial(shared);
  EXPECT_NE(r->material().Raw(), own.Raw());  // a new shared material gives a new copy
  r->set_renderQueue(10);
  EXPECT_EQ(r->renderQueue(), 10);
  // A negative value removes the renderer's own queue, here 10, and the material's 3100 shows
  // through again.
  r->set_renderQueue(-5);
  EXPECT_EQ(r->renderQueue(), 3100);
}

TEST_F(RendererTest, SceneFilesFillTheSerialisedFields) {
  std::vector<Ref<GameObject>> roots;
  ASSERT_TRUE(LoadTemplateText(
      R"({"objects": [{"name": "s", "components": [
           {"type": "SpriteRenderer", "fields": {"m_SortingOrder": 7, "m_Color": [1, 0, 0, 1]}},
           {"type": "Animator"}]}]})",
      "test", roots));
  ASSERT_EQ(roots.size(), 1u);
  Ref<SpriteRenderer> r = roots[0]->GetComponent<SpriteRenderer>();
  ASSERT_TRUE(r.Live());
  EXPECT_EQ(r->sortingOrder(), 7);
  EXPECT_EQ(r->color(), Color::red);
  ASSERT_TRUE(roots[0]->GetComponent<Animator>().Live());
  // Scene files name these fields as text, so renaming one breaks the files that use it without
  // any compile error.
  for (const char* name : {"m_Materials", "m_SortingOrder", "m_RenderQueue", "m_Sprite", "m_Color"}) {
    EXPECT_NE(FindField(SpriteRenderer::StaticType(), name, kAllInstance), nullptr) << name;
  }
  EXPECT_NE(FindField(Animator::StaticType(), "m_Controller", kAllInstance), nullptr);
}

TEST_F(RendererTest, AnimatorHoldsItsController) {
  Ref<Animator> a = go->AddComponent<Animator>();
  Ref<AnimatorController> c = AnimatorController::Create("{}", "ctl");
  a->set_controller(c);
  EXPECT_EQ(a->controller(), c);
  const FieldInfo* f = FindField(Animator::StaticType(), "m_Controller", kAllInstance);
  ASSERT_NE(f, nullptr);
  // The reflected field and the setter must reach the same storage, or a controller filled in by a
  // scene file would not be seen by controller().
  EXPECT_EQ(f->Get(*a).object(), c.Get());
}

TEST_F(RendererTest, AnimatorStateMachineAsData) {
  Ref<Animator> a = go->AddComponent<Animator>();
  EXPECT_FALSE(a->isBound());
  a->set_controller(AnimatorController::Create("{}", "ctl"));
  EXPECT_TRUE(a->isBound());
  a->SetTrigger("Show");
  // A trigger is a flag and not a count: set twice, it is cleared by one reset, and the reset
  // leaves other triggers alone.
  a->SetTrigger("Show");
  a->SetTrigger("Hide");
  a->ResetTrigger("Show");
  EXPECT_FALSE(a->IsTriggerSet("Show"));
  EXPECT_TRUE(a->IsTriggerSet("Hide"));
  // One layer to begin with; states grow the layers; outside them, empty info.
  EXPECT_EQ(a->layerCount(), 1);
  // Writing to layer 2 grows the list from 1 layer to 3. The first info becomes the current state,
  // the second the next one.
  a->SetLayerStates(2, {1.5f, 2, true}, {0.5f, 1, false});
  EXPECT_EQ(a->layerCount(), 3);
  EXPECT_EQ(a->GetCurrentAnimatorStateInfo(2).length, 1.5f);
  EXPECT_TRUE(a->GetCurrentAnimatorStateInfo(2).loop);
  EXPECT_EQ(a->GetNextAnimatorStateInfo(2).length, 0.5f);
  // Layer 1 came into being just to fill the gap, so it holds default info.
  EXPECT_EQ(a->GetNextAnimatorStateInfo(1).length, 0.0f);
  // Indices past the end or below zero give default info, with length 0 and speed 1, so callers
  // need no range check.
  EXPECT_EQ(a->GetCurrentAnimatorStateInfo(7).length, 0.0f);
  EXPECT_EQ(a->GetCurrentAnimatorStateInfo(-1).speed, 1.0f);
  // Unbound once the controller is gone.
  a->set_controller(nullptr);
  EXPECT_FALSE(a->isBound());
}

}  // namespace
}  // namespace engine
