// The hand-test component of the recycled views: its keys, its list edits and
// logs, and its answers to the grid and table views.

#include "game/grid/test.h"

#include <gtest/gtest.h>

#include "platform/engine/input.h"
#include "platform/engine/log.h"
#include "platform/toolkit/label.h"
#include "tests/widgets/layout/widgets_fixture.h"

namespace orlith::test {
namespace {

using engine::Input;
using engine::KeyCode;

// Drives the hand-test component with simulated keys and checks its list, its count field and its
// log lines, then calls its view-holder interface directly with a grid and a table. Key presses go
// through the global input state, which is reset before and after each test so that no key stays
// held. Each press takes two frames, one with the keys down and one after their release, so the
// next press counts as new.
class HarnessTest : public orlith::testing::WidgetsFixture {
 protected:
  void SetUp() override {
    WidgetsFixture::SetUp();
    engine::EnsureRegistered<orlith::Test>();
    Input::Reset();
    harness = engine::GameObject::Create("harness")->AddComponent<orlith::Test>().Get();
    Frame();
  }
  void TearDown() override {
    Input::Reset();
    WidgetsFixture::TearDown();
  }
  void Key(std::initializer_list<KeyCode> keys) {
    for (KeyCode k : keys) Input::PressKey(k);
    Frame();
    for (KeyCode k : keys) Input::ReleaseKey(k);
    Frame();
  }
  orlith::Test* harness = nullptr;
};

TEST_F(HarnessTest, InsertPutsCountAtPositionOneAndLogsTheEntryThere) {
  engine::LogCapture log;
  harness->lst = {5, 6};
  harness->count = 20;
  Key({KeyCode::C});
  // The logged 6 is what stood at position 1 before the insertion. The old count, 20, goes in
  // there, and count then becomes the new list size, 3. That 3 is the value the next press
  // inserts.
  EXPECT_EQ(harness->lst, (std::vector<int32_t>{5, 20, 6}));
  EXPECT_EQ(harness->count, 3);
  EXPECT_TRUE(log.Contains(engine::LogType::Log, "insert=6"));
  // One entry: nothing at position 1 to log, so the line is bare and count goes after it.
  harness->lst = {7};
  log.Clear();
  Key({KeyCode::C});
  EXPECT_EQ(harness->lst, (std::vector<int32_t>{7, 3}));
  ASSERT_EQ(log.Entries().size(), 1u);
  EXPECT_EQ(log.Entries()[0].message, "insert=");
}

TEST_F(HarnessTest, RemoveOfTwoEntriesAlwaysTakesTheFirst) {
  engine::LogCapture log;
  // Eight rounds, because an index that varied from call to call could pass a single round by
  // luck.
  for (int k = 0; k < 8; ++k) {
    harness->lst = {5, 6};
    Key({KeyCode::Z});
    EXPECT_EQ(harness->lst, (std::vector<int32_t>{6}));
    EXPECT_EQ(harness->count, 1);
  }
  EXPECT_EQ(log.Count(engine::LogType::Log), 8);
  EXPECT_TRUE(log.Contains(engine::LogType::Log, "remove=5"));
}

TEST_F(HarnessTest, EmptyListKeysDoNothingAndOnlyTheFirstKeyActs) {
  engine::LogCapture log;
  Key({KeyCode::Z});
  Key({KeyCode::C});
  Key({KeyCode::X});
  EXPECT_TRUE(harness->lst.empty());
  EXPECT_EQ(log.Count(engine::LogType::Log), 0);
  harness->lst = {1, 2, 3};
  Key({KeyCode::Z, KeyCode::C});  // Z is tested first
  // Z alone takes the list from 3 entries to 2; had C acted as well there would be 3 again, and a
  // second log line.
  EXPECT_EQ(harness->lst.size(), 2u);
  EXPECT_EQ(log.Count(engine::LogType::Log), 1);
}

TEST_F(HarnessTest, AnswersTheViewsByTheirKind) {
  harness->lst = {11, 22, 33};
  engine::Ref<engine::GameObject> item = engine::GameObject::Create("item");
  auto* w = item->AddComponent<toolkit::testing::QuadWidget>().Get();
  engine::Ref<engine::GameObject> child = engine::GameObject::Create("text");
  child->transform()->SetParent(item->transform(), false);
  auto* label = child->AddComponent<toolkit::Label>().Get();
  NUIWrapGrid* grid = engine::GameObject::Create("grid")->AddComponent<NUIWrapGrid>().Get();
  NUIWrapTable* table = engine::GameObject::Create("table")->AddComponent<NUIWrapTable>().Get();
  IWrapViewHolder& holder = *harness;
  EXPECT_TRUE(holder.OnWrapViewInitItem(grid, item.Get(), 1));
  EXPECT_EQ(label->text(), "22");
  // Row 3 is one past the last entry, so the fill is refused; a null item is refused in the same
  // way.
  EXPECT_FALSE(holder.OnWrapViewInitItem(grid, item.Get(), 3));
  EXPECT_FALSE(holder.OnWrapViewInitItem(grid, nullptr, 0));
  // The table path also gives the item a height, which must fall in 100 .. 199. Twenty calls
  // sample that range, since the exact value is not fixed.
  for (int k = 0; k < 20; ++k) {
    EXPECT_TRUE(holder.OnWrapViewInitItem(table, item.Get(), 2));
    EXPECT_GE(w->height(), 100);
    EXPECT_LT(w->height(), 200);
  }
  EXPECT_EQ(label->text(), "33");
  // The first request writes the list size to the grid and answers true. The second finds the
  // count already at 3 and answers false, so a view is not told of growth that did not happen.
  EXPECT_TRUE(holder.OnWrapViewRequestCount(grid));
  EXPECT_EQ(grid->realCount(), 3);
  EXPECT_FALSE(holder.OnWrapViewRequestCount(grid));
  EXPECT_TRUE(holder.OnWrapViewRequestCount(table));
  EXPECT_EQ(table->realCount(), 3);
  // Capture starts after the fills, and the two align calls together yield one entry.
  engine::LogCapture log;
  holder.OnWrapViewAlignItem(grid, 4);
  holder.OnWrapViewAlignItem(table, 4);
  ASSERT_EQ(log.Entries().size(), 1u);
  EXPECT_EQ(log.Entries()[0].message, "当前对齐=4");
  harness->OnClick();
  EXPECT_TRUE(log.Contains(engine::LogType::Log, "xxxxxxxxxxxxxxxx"));
}

TEST_F(HarnessTest, KeysEditTheGridWithTheList) {
  NUIWrapGrid* grid = engine::GameObject::Create("grid")->AddComponent<NUIWrapGrid>().Get();
  harness->wrapGrid = engine::Ref<NUIWrapGrid>(grid);
  harness->lst = {1, 2};
  // List and grid start at the same size, so the insertion and the removal at the list's positions
  // are valid rows in the grid too.
  grid->set_realCount(2);
  Key({KeyCode::C});
  EXPECT_EQ(grid->realCount(), 3);
  Key({KeyCode::Z});
  EXPECT_EQ(grid->realCount(), 2);
  Key({KeyCode::X});
  EXPECT_TRUE(harness->isAlive());
}

}  // namespace
}  // namespace orlith::test
