// tests/platform/toolkit/input/ui_root_test.cpp
#include "platform/toolkit/input/ui_root.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input_fixture.h"

namespace toolkit::testing {
namespace {

using Strings = std::vector<std::string>;

class UIRootTest : public InputFixture {};

TEST_F(UIRootTest, ListHoldsTheLiveRootsAndBroadcastReachesWhatIsUnderThem) {
  engine::Ref<engine::GameObject> a = engine::GameObject::Create("a");
  engine::Ref<engine::GameObject> b = engine::GameObject::Create("b");
  engine::Ref<engine::GameObject> loose = engine::GameObject::Create("loose");
  auto rootA = a->AddComponent<UIRoot>();
  auto rootB = b->AddComponent<UIRoot>();
  engine::Ref<engine::GameObject> child = engine::GameObject::Create("child");
  child->transform()->SetParent(a->transform(), false);
  child->AddComponent<Recorder>();
  // This Recorder sits on the root object itself, while child's sits below its root; a broadcast
  // has to reach both.
  b->AddComponent<Recorder>();
  loose->AddComponent<Recorder>();

  EXPECT_EQ(UIRoot::list(), (std::vector<UIRoot*>{rootA.Get(), rootB.Get()}));
  EXPECT_EQ(UIRoot::Find(child->transform()), rootA.Get());
  EXPECT_EQ(UIRoot::Find(loose->transform()), nullptr);

  UIRoot::Broadcast("OnSelect", true);
  // The roots are served in list order, a's before b's. loose has no root above it and hears
  // nothing.
  EXPECT_EQ(Take(), (Strings{"child:OnSelect(true)", "b:OnSelect(true)"}));

  // Disabling a root takes it off the list although the component still exists.
  rootB->set_enabled(false);
  EXPECT_EQ(UIRoot::list(), (std::vector<UIRoot*>{rootA.Get()}));
  // Destroying a takes its root and child along. With rootB disabled the list is empty, so the
  // next broadcast does not reach b's Recorder either.
  engine::DestroyImmediate(a);
  EXPECT_TRUE(UIRoot::list().empty());
  UIRoot::Broadcast("OnSelect", true);
  EXPECT_TRUE(Take().empty());
}

}  // namespace
}  // namespace toolkit::testing
