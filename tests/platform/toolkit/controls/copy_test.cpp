// Controls made from a template keep their settings: the declared fields are what
// a copy carries, and references into the copied tree point into the copy.
#include <gtest/gtest.h>

#include "../toolkit_fixture.h"
#include "platform/engine/template.h"
#include "platform/toolkit/controls/button.h"
#include "platform/toolkit/controls/grid.h"
#include "platform/toolkit/controls/input_field.h"
#include "platform/toolkit/controls/popup_list.h"
#include "platform/toolkit/controls/table.h"
#include "platform/toolkit/controls/typewriter_effect.h"

namespace toolkit {
namespace {

using ControlCopyTest = testing::ToolkitFixture;

// Sets fields on six controls sharing one object, copies the object and reads the same fields from
// the copy. A setting that a control fails to declare would come back with its default, so a new
// setting belongs in both halves.
TEST_F(ControlCopyTest, ACopiedTreeKeepsEachControlsSettings) {
  engine::Ref<engine::GameObject> root = engine::GameObject::Create("root");
  engine::Ref<engine::GameObject> face = engine::GameObject::Create("face");
  // The target has to sit under root before the copy is made, since the redirected reference is
  // the one that points into the copied tree.
  face->transform()->SetParent(root->transform(), false);

  auto* button = root->AddComponent<Button>().Get();
  // The one object reference among the settings; the rest are plain values.
  button->tweenTarget = face;
  button->hover = engine::Color(0.1f, 0.2f, 0.3f, 1);
  button->duration = 0.5f;
  button->pressedSprite = "down";
  auto* grid = root->AddComponent<Grid>().Get();
  grid->arrangement = Grid::Arrangement::Vertical;
  grid->sorting = ChildLayout::Sorting::Alphabetic;
  grid->maxPerLine = 3;
  grid->cellWidth = 42;
  grid->hideInactive = true;
  auto* table = root->AddComponent<Table>().Get();
  table->direction = Table::Direction::Up;
  table->columns = 4;
  table->padding = {2, 3};
  auto* input = root->AddComponent<InputField>().Get();
  input->validation = InputField::Validation::Username;
  auto* popup = root->AddComponent<PopupList>().Get();
  popup->items = {"one", "two"};
  popup->fontSize = 20;
  auto* typer = root->AddComponent<TypewriterEffect>().Get();
  typer->charsPerSecond = 7;

  engine::Ref<engine::GameObject> copy = engine::Instantiate(root.Get());
  // Stops the test here if the copy failed, before the lines below go through its components.
  ASSERT_TRUE(copy.Live());
  auto* b = copy->GetComponent<Button>().Get();
  ASSERT_NE(b, nullptr);
  // Compares identity with the copy's own first child: a reference still naming the original face
  // would fail, even though both are called "face".
  EXPECT_EQ(b->tweenTarget.Get(), copy->transform()->GetChild(0)->gameObject());
  // Exact equality holds because the numbers are copied and not computed again.
  EXPECT_EQ(b->hover, engine::Color(0.1f, 0.2f, 0.3f, 1));
  EXPECT_EQ(b->duration, 0.5f);
  EXPECT_EQ(b->pressedSprite, "down");
  auto* g = copy->GetComponent<Grid>().Get();
  EXPECT_EQ(g->arrangement, Grid::Arrangement::Vertical);
  EXPECT_EQ(g->sorting, ChildLayout::Sorting::Alphabetic);
  EXPECT_EQ(g->maxPerLine, 3);
  EXPECT_EQ(g->cellWidth, 42);
  EXPECT_TRUE(g->hideInactive);
  auto* t = copy->GetComponent<Table>().Get();
  EXPECT_EQ(t->direction, Table::Direction::Up);
  EXPECT_EQ(t->columns, 4);
  EXPECT_EQ(t->padding, engine::Vector2(2, 3));
  // The remaining controls cover an enum, a list of strings and plain numbers.
  EXPECT_EQ(copy->GetComponent<InputField>()->validation, InputField::Validation::Username);
  EXPECT_EQ(copy->GetComponent<PopupList>()->items, (std::vector<std::string>{"one", "two"}));
  EXPECT_EQ(copy->GetComponent<PopupList>()->fontSize, 20);
  EXPECT_EQ(copy->GetComponent<TypewriterEffect>()->charsPerSecond, 7);
}

}  // namespace
}  // namespace toolkit
