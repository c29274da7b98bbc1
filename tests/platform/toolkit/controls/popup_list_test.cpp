/*
 * Opens and closes PopupList through clicks, global presses, other lists, disabling and
 * destruction, and checks what it reports and draws. An open list builds a drop-down object with
 * one child per item, and a click on a child selects its item and closes the list. The statics
 * PopupList::current and PopupList::isOpen are shared between lists, so the tests check that they
 * are given up on every way of closing tried here. Selection reports go through onChange and
 * onSelectionChange, which a throwing listener must not cut short.
 */
#include "platform/toolkit/controls/popup_list.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include <cstdlib>
#include <filesystem>

#include "../toolkit_fixture.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/screen.h"
#include "tests/support/temp_dir.h"
#include "tests/support/png_frame.h"
#include "platform/engine/collider.h"
#include "platform/engine/log.h"
#include "platform/toolkit/global_press.h"
#include "platform/toolkit/label.h"

namespace toolkit {
namespace {

class PopupListTest : public testing::ToolkitFixture {
 protected:
  void SetUp() override {
    ToolkitFixture::SetUp();
    panel = MakePanel();
  }

  // The first two items carry data and "Blue" has none, which covers both forms of AddItem. The
  // false passed to Set selects "Red" without notifying.
  PopupList* MakeList() {
    engine::Ref<engine::GameObject> go = engine::GameObject::Create("popup");
    go->transform()->SetParent(panel->transform(), false);
    auto* list = go->AddComponent<PopupList>().Get();
    list->trueTypeFont = engine::Font::GetBuiltin("Arial.ttf");
    list->AddItem("Red", engine::Value(1));
    list->AddItem("Green", engine::Value(2));
    list->AddItem("Blue");
    list->Set("Red", false);
    return list;
  }

  // Rows are found by object name, which equals the item's text. Call this with the list open,
  // since it goes through dropDown() unchecked; an unknown name gives null.
  engine::GameObject* Item(PopupList* list, const std::string& name) {
    for (engine::Transform* t : list->dropDown()->transform()->children()) {
      if (t->gameObject()->name() == name) return t->gameObject();
    }
    return nullptr;
  }

  Panel* panel = nullptr;
};

TEST_F(PopupListTest, ClickingOpensTheListAndClickingAnItemSelectsAndCloses) {
  PopupList* list = MakeList();
  std::vector<std::string> seen;
  // The two hooks write to one vector, so the expected contents also fix their order: onChange
  // runs first, then onSelectionChange with the new text. PopupList::current must already be set
  // when onChange runs.
  list->onChange.Add([&] { seen.push_back("change " + PopupList::current->value()); });
  list->onSelectionChange.Add([&](const std::string& v) { seen.push_back("event " + v); });
  Frame();
  list->gameObject()->SendMessage("OnClick");
  ASSERT_TRUE(list->isDropDownOpen());
  EXPECT_TRUE(PopupList::isOpen);
  EXPECT_EQ(PopupList::current, list);
  ASSERT_EQ(list->dropDown()->transform()->childCount(), 3);
  engine::GameObject* green = Item(list, "Green");
  ASSERT_NE(green, nullptr);
  EXPECT_EQ(green->GetComponent<Label>()->text(), "Green");
  EXPECT_TRUE(green->GetComponent<engine::BoxCollider>().Live());
  Frame();

  green->SendMessage("OnClick");
  EXPECT_EQ(list->value(), "Green");
  EXPECT_EQ(list->selectedIndex(), 1);
  // The data follows the selected item: index 1 is "Green", which was added with 2.
  EXPECT_EQ(list->data(), engine::Value(2));
  EXPECT_EQ(seen, (std::vector<std::string>{"change Green", "event Green"}));
  EXPECT_FALSE(list->isDropDownOpen());
  EXPECT_FALSE(PopupList::isOpen);
  Frame();

  list->OnClick();
  list->OnClick();  // a second click closes
  EXPECT_FALSE(PopupList::isOpen);
}

TEST_F(PopupListTest, APressOutsideClosesAndAPressInsideDoesNot) {
  PopupList* list = MakeList();
  engine::Ref<engine::GameObject> elsewhere = engine::GameObject::Create("elsewhere");
  Frame();
  list->Show();
  // Neither a row nor the list's own object counts as outside. If a press on a row closed the
  // list, the row would be gone before its click could select anything.
  RaiseGlobalPress(Item(list, "Blue"), true);
  RaiseGlobalPress(list->gameObject(), true);
  EXPECT_TRUE(list->isDropDownOpen());
  RaiseGlobalPress(elsewhere.Get(), false);  // releases do not close
  EXPECT_TRUE(list->isDropDownOpen());
  RaiseGlobalPress(elsewhere.Get(), true);
  EXPECT_FALSE(list->isDropDownOpen());
  EXPECT_FALSE(PopupList::isOpen);
  RaiseGlobalPress(nullptr, true);  // the listener has left
  elsewhere->DestroyImmediate();
}

TEST_F(PopupListTest, OpeningAnotherListClosesTheFirst) {
  PopupList* a = MakeList();
  PopupList* b = MakeList();
  Frame();
  a->Show();
  b->Show();
  EXPECT_FALSE(a->isDropDownOpen());
  EXPECT_TRUE(b->isDropDownOpen());
  EXPECT_EQ(PopupList::current, b);
  // The open list is destroyed without being closed first. The statics must still be cleared, as
  // current would otherwise point to a destroyed component.
  b->gameObject()->DestroyImmediate();
  EXPECT_EQ(PopupList::current, nullptr);
  EXPECT_FALSE(PopupList::isOpen);
}

TEST_F(PopupListTest, OnlyANewValueNotifiesAndAThrowingListenerDoesNotStopTheOthers) {
  engine::LogCapture log;
  PopupList* list = MakeList();
  std::vector<std::string> seen;
  // The throwing listeners are added ahead of the recording ones, so the recorded entries show
  // that the rest of each list still runs after an exception.
  list->onChange.Add([] { throw std::runtime_error("change broke"); });
  list->onChange.Add([&] { seen.push_back("change"); });
  list->onSelectionChange.Add([](const std::string&) { throw std::runtime_error("event broke"); });
  list->onSelectionChange.Add([&](const std::string& v) { seen.push_back(v); });
  list->set_value("Red");  // already selected
  // This really changes the value to "Green", only silently. "Blue" further down is therefore
  // still a new value and notifies once.
  list->Set("Green", false);
  list->Select(7);          // no such item
  list->Select(-1);
  EXPECT_TRUE(seen.empty());
  list->set_value("Blue");
  EXPECT_EQ(seen, (std::vector<std::string>{"change", "Blue"}));
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "change broke"));
  EXPECT_TRUE(log.Contains(engine::LogType::Exception, "event broke"));
  EXPECT_EQ(list->data(), engine::Value("Blue"));  // an item added without data carries its text
}

TEST_F(PopupListTest, AListWithoutItemsOrSwitchedOffDoesNotOpen) {
  engine::LogCapture log;
  PopupList* list = MakeList();
  Frame();
  list->Clear();
  list->Show();
  EXPECT_FALSE(list->isDropDownOpen());
  list->AddItem("One");
  list->set_enabled(false);
  list->OnClick();
  EXPECT_FALSE(list->isDropDownOpen());
  list->set_enabled(true);
  list->Show();
  EXPECT_TRUE(list->isDropDownOpen());
  // The reference is taken while the list is open, so that the drop-down object can still be
  // examined after the list has let go of it.
  engine::Ref<engine::GameObject> first(list->dropDown());
  list->set_enabled(false);  // switching off closes it
  EXPECT_FALSE(list->isDropDownOpen());
  EXPECT_FALSE(first->activeSelf());  // hidden now, gone at the frame's end
  EXPECT_FALSE(PopupList::isOpen);
  list->set_enabled(true);
  list->Show();
  engine::Ref<engine::GameObject> dropDown(list->dropDown());
  list->gameObject()->SetActive(false);  // so does hiding its object
  EXPECT_FALSE(list->isDropDownOpen());
  Frame();
  // Closing destroys the drop-down with a delay: it is hidden at once, and its reference stops
  // being live after the next frame.
  EXPECT_FALSE(dropDown.Live());
  list->gameObject()->SetActive(true);
  Frame();
  EXPECT_FALSE(PopupList::isOpen);
  EXPECT_EQ(log.Count(engine::LogType::Error), 0);
}

// Drawn through the rasteriser (and written as PNG to $ORLITH_PNG_DIR when set):
// the open drop-down's rows go down from the list, one per item.
TEST_F(PopupListTest, TheOpenDropDownDrawsItsRowsBelowTheList) {
  // With y counted upwards, the list at 80 leaves room for three rows within a 90 pixel high
  // screen. A row's pitch is font size plus padding, 12 + 8 = 20, which puts the centres at 60, 40
  // and 20.
  engine::Screen::SetSize(120, 90);
  PopupList* list = MakeList();
  list->transform()->set_localPosition({10, 80, 0});
  list->fontSize = 12;
  list->padding = 8;  // rows 20 px apart
  Frame();
  list->Show();
  auto frame = Frame(true);
  ASSERT_TRUE(frame);
  orlith::test::TempDir temp{"popup-png"};
  orlith::test::SaveFramePng(*frame, "popup-open.png", temp.Path(""));

  // Lit pixels per band of rows: each item's band (centred 20, 40, 60 px below the
  // list) has text, the gaps between them and the space above the list have none.
  auto lit = [&](int yLow, int yHigh) {
    // A pixel counts as lit when its red value is above 128. The range is half open: yLow is
    // included, yHigh is not.
    int n = 0;
    for (int y = yLow; y < yHigh; ++y) {
      for (int x = 0; x < frame->width; ++x) n += frame->At(x, y).r > 128 ? 1 : 0;
    }
    return n;
  };
  EXPECT_EQ(lit(66, 90), 0);
  for (int row = 1; row <= 3; ++row) {
    SCOPED_TRACE(row);
    // Row 1 has its centre at 60, so text is expected somewhere in 55 to 64 and nothing at 50 and
    // 51, the gap before row 2. Row 3 is centred at 20 with its gap at 10 and 11.
    const int centre = 80 - 20 * row;
    EXPECT_GT(lit(centre - 5, centre + 5), 0);
    EXPECT_EQ(lit(centre - 10, centre - 8), 0);
  }
}

}  // namespace
}  // namespace toolkit
