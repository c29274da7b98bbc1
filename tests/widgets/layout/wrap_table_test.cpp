// NUIWrapTable over stepped frames: a 100 x 60 clipping panel with a vertical
// scroll view, the table under it, rows from a template whose height the holder
// sets per data index.

#include "widgets/layout/nui_wrap_table.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/log.h"
#include "platform/toolkit/scroll/scroll_view.h"
#include "widgets_fixture.h"

namespace orlith {
namespace {

using engine::GameObject;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;
using toolkit::testing::QuadWidget;

// Labels each item with the index it was filled for; rows 80 wide, heights per index (20 else).
struct RowHolder final : IWrapViewHolder {
  RowHolder() = default;
  RowHolder(const RowHolder&) = default;
  RowHolder& operator=(const RowHolder&) = default;
  virtual ~RowHolder() = default;
  std::map<int32_t, int32_t> heights;
  std::vector<int32_t> filled;
  std::map<const GameObject*, int32_t> label;
  std::function<bool(int32_t)> onInit;
  std::function<bool()> onCount;
  int counts = 0;

  bool OnWrapViewInitItem(IWrapView*, GameObject* item, int32_t index) override {
    filled.push_back(index);
    label[item] = index;
    auto it = heights.find(index);
    auto* w = item->GetComponent<QuadWidget>().Get();
    w->set_width(80);
    w->set_height(it == heights.end() ? 20 : it->second);
    return onInit ? onInit(index) : true;
  }
  void OnWrapViewAlignItem(IWrapView*, int32_t) override {}
  bool OnWrapViewRequestCount(IWrapView*) override {
    ++counts;
    return onCount ? onCount() : false;
  }
};

class WrapTableTest : public testing::WidgetsFixture {
 protected:
  void SetUp() override {
    WidgetsFixture::SetUp();
    panel = MakePanel();
    panel->set_clipping(toolkit::Clipping::SoftClip);
    panel->set_baseClipRegion({0, 0, 100, 60});
    panel->set_clipSoftness({0, 0});
    scroll = panel->gameObject()->AddComponent<toolkit::ScrollView>().Get();
    scroll->movement = toolkit::ScrollView::Movement::Vertical;
    Ref<GameObject> t = GameObject::Create("table");
    t->transform()->SetParent(panel->transform(), false);
    table = t->AddComponent<NUIWrapTable>().Get();
    row = GameObject::CreateTemplate("Row");
    row->AddComponent<QuadWidget>();
  }

  // Template, holder and pool, then the first frame (the reset and a count request).
  void Begin(int32_t pool = 8, float padding = 4) {
    table->set_itemPrefab(row.Get());
    table->set_itemCacheSize(pool);
    table->set_holder(&holder);
    table->set_padding({0, padding});
    Frame();
  }
  // Then the data count.
  void Start(int32_t count, int32_t pool = 8, float padding = 4) {
    Begin(pool, padding);
    table->set_realCount(count);
  }
  // A fresh scene (the old one destroyed).
  void Rebuild() {
    engine::DestroyImmediate(panel->gameObject());
    SetUp();
  }
  void Frame(float dt = 1.0f / 64) { player.Step(dt); }
  void Frames(int n, float dt = 1.0f / 64) {
    for (int i = 0; i < n; ++i) Frame(dt);
  }
  // Data index -> the label of the object in its slot, over the window.
  std::map<int32_t, int32_t> Shown() {
    std::map<int32_t, int32_t> out;
    for (int32_t i = std::max(0, table->viewEnd() - table->itemCount()); i < table->viewEnd(); ++i) {
      const NUIWrapTable::Item* r = table->RecordOf(i);
      if (r && r->isShow) out[i] = holder.label[r->go.Get()];
    }
    return out;
  }
  float CentreY(int32_t i) { return table->RecordOf(i)->go->transform()->localPosition().y; }
  // Scrolls the content up by dy (the view moves down the column).
  void ScrollBy(float dy) { scroll->MoveRelative({0, dy, 0}); }

  toolkit::Panel* panel = nullptr;
  toolkit::ScrollView* scroll = nullptr;
  NUIWrapTable* table = nullptr;
  Ref<GameObject> row;
  RowHolder holder;
};

TEST_F(WrapTableTest, RowsStackUnderTheTopWithPaddingAndFollowTheScroll) {
  holder.heights = {{0, 20}, {1, 40}, {2, 30}};
  Start(10);
  Frames(6);
  // 20 at the top (30 .. 10), 40 four below (6 .. -34), which reaches past the bottom.
  ASSERT_EQ(table->viewEnd(), 2);
  EXPECT_FLOAT_EQ(CentreY(0), 20);
  EXPECT_FLOAT_EQ(CentreY(1), -14);
  EXPECT_FLOAT_EQ(table->itemMinY(), -34);
  EXPECT_FLOAT_EQ(table->itemMaxY(), 30);
  EXPECT_EQ(table->GetItem(1)->name(), "Row_1");
  EXPECT_EQ(table->RecordOf(1)->go->transform()->parent(), table->transform());

  ScrollBy(50);  // the view now spans -80 .. -20
  Frames(6);
  EXPECT_EQ(table->viewEnd(), 4);
  EXPECT_FLOAT_EQ(CentreY(2), -53);
  EXPECT_FLOAT_EQ(CentreY(3), -82);
  EXPECT_EQ(Shown(), (std::map<int32_t, int32_t>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}));
  EXPECT_EQ(table->moveDirection(), 0);
  EXPECT_TRUE(scroll->restrictWithinPanel);  // restored once the table settled
}

TEST_F(WrapTableTest, UpModeStacksOverTheBottomAndCellsAlignAcross) {
  struct Case {
    NUIWrapTable::Align align;
    float x;  // item 0's centre
  };
  // The view spans -50 .. 50; the row is 80 wide, the inset 3.
  const Case cases[] = {{NUIWrapTable::Align::None, 0},
                        {NUIWrapTable::Align::Center, 0},
                        {NUIWrapTable::Align::Head, -50 + 3 + 40},
                        {NUIWrapTable::Align::Tail, 50 - 3 - 40}};
  table->set_upDirection(true);
  Start(10);
  Frames(6);
  EXPECT_FLOAT_EQ(CentreY(0), -20);
  EXPECT_FLOAT_EQ(CentreY(1), 4);
  EXPECT_FLOAT_EQ(table->RecordOf(0)->width, 80);
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.align));
    table->set_cellAlign(c.align);
    table->set_padding({3, 4});
    EXPECT_FLOAT_EQ(table->RecordOf(0)->go->transform()->localPosition().x, c.x);
    EXPECT_FLOAT_EQ(CentreY(1), 4);
    table->set_padding({0, 4});
    table->set_cellAlign(NUIWrapTable::Align::None);
  }
}

TEST_F(WrapTableTest, RingCapacityIsAPowerOfTwoOfAtLeastSixteenAndResetTrimsIt) {
  struct Case {
    int32_t pool, ring;
  };
  for (const Case& c : {Case{8, 16}, Case{16, 16}, Case{17, 32}, Case{20, 32}, Case{128, 128}}) {
    SCOPED_TRACE(c.pool);
    table->set_itemCacheSize(c.pool);
    Start(3, c.pool);
    Frames(3);
    EXPECT_EQ(table->ringLength(), c.ring);
    EXPECT_EQ(table->itemCount(), c.pool);
  }
  // From 128 records, a reset for 20 keeps twice the 32 it needs.
  table->set_itemCacheSize(20);
  Frame();
  EXPECT_EQ(table->ringLength(), 64);
  EXPECT_EQ(table->initQueueLength(), 16);  // the first array's length stays
}

TEST_F(WrapTableTest, AddItemWaitTimePausesAfterEachItem) {
  table->addItemWaitTime = 0.5f;
  Start(10);
  Frame(0.125f);
  EXPECT_EQ(table->viewEnd(), 1);
  EXPECT_GT(table->waitTime(), 0.37f);
  Frames(3, 0.125f);
  EXPECT_EQ(table->viewEnd(), 1);
  Frame(0.125f);
  EXPECT_EQ(table->viewEnd(), 2);
  table->set_waitTime(0);  // ends the pause
  Frame(0.125f);
  EXPECT_EQ(table->viewEnd(), 3);
}

TEST_F(WrapTableTest, CountRequestIsAnsweredAtOnceLaterOrNever) {
  struct Case {
    const char* name;
    bool promise;
    bool raiseInside;
    int32_t endAfterFirstFrame;
  };
  const Case cases[] = {{"at once", true, true, 1}, {"later", true, false, 0}, {"never", false, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    holder = RowHolder{};
    holder.onCount = [&] {
      if (c.raiseInside) table->set_realCount(table->realCount() + 3);
      return c.promise;
    };
    table->requestTimeOut = 2;
    table->set_needReset(true);
    Begin();
    EXPECT_EQ(table->viewEnd(), c.endAfterFirstFrame);
    EXPECT_EQ(holder.counts, 1);
    if (c.raiseInside) continue;
    Frames(3);
    EXPECT_EQ(holder.counts, 1);
    if (!c.promise) {
      EXPECT_EQ(table->moveDirection(), 0);
      continue;
    }
    EXPECT_EQ(table->moveDirection(), 1);
    EXPECT_GT(table->waitTime(), 1.5f);
    table->set_realCount(2);  // ends the wait
    EXPECT_EQ(table->waitTime(), 0);
    Frame();
    EXPECT_EQ(table->viewEnd(), 1);
    Frame();
    EXPECT_EQ(table->viewEnd(), 2);
    Frame();  // the data ran out again: asked, and asked again once the wait is over
    EXPECT_EQ(holder.counts, 2);
    Frame(2.5f);
    EXPECT_EQ(holder.counts, 3);
  }
}

TEST_F(WrapTableTest, FailedCopyWarnsAndPausesAndARefusingHolderHidesTheItem) {
  std::vector<std::string> warnings;
  const int id = engine::Log::AddMainThreadHandler([&](std::string_view m, std::string_view, engine::LogType t) {
    if (t == engine::LogType::Warning) warnings.emplace_back(m);
  });
  Start(10);
  engine::DestroyImmediate(row.Get());  // the template is gone before the first item
  Frame();
  engine::Log::RemoveHandler(id);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "UIWrapTable[table] instance itemPrefab[null] failed!!!");
  EXPECT_EQ(table->viewEnd(), 0);
  EXPECT_GT(table->waitTime(), 0.9f);

  // A holder that refuses item 1: item 0 stays, item 1's object is deactivated.
  Rebuild();
  holder.onInit = [](int32_t i) { return i != 1; };
  Start(10);
  Frames(4);
  EXPECT_EQ(table->viewEnd(), 1);
  EXPECT_EQ(table->moveDirection(), 0);
  GameObject* refused = table->transform()->GetChild(1)->gameObject();
  EXPECT_FALSE(refused->activeSelf());
}

TEST_F(WrapTableTest, RefillingItemZeroWhileScrolledPutsItBackAtTheStartEdge) {
  holder.heights = {{0, 20}, {1, 20}, {2, 20}};
  Start(10);
  Frames(6);
  ScrollBy(30);
  Frames(6);
  holder.heights[0] = 30;  // item 0 grows: the items after it move down by 10
  const float before = CentreY(2);
  table->InitItem(0);
  Frame();
  // Back at the view's top (now at 30 - 30 = 0): 0 .. -30.
  EXPECT_FLOAT_EQ(CentreY(0), -15);
  EXPECT_FLOAT_EQ(CentreY(1), -15 - 15 - 4 - 10);
  EXPECT_FLOAT_EQ(CentreY(2), before - 40);
}

TEST_F(WrapTableTest, RemoveAndInsertKeepObjectsWithTheirData) {
  // Twelve rows of 20 in a pool of 4, scrolled by 140 to show 6 .. 9 (window [6, 10)).
  struct Case {
    const char* name;
    bool insert;
    int32_t index, count;
    int32_t end;                       // the window's end afterwards
    std::map<int32_t, int32_t> shown;  // index -> label afterwards (before re-fills)
  };
  const Case cases[] = {
      {"remove before the window", false, 1, 2, 8, {{4, 6}, {5, 7}, {6, 8}, {7, 9}}},
      {"remove across the start", false, 5, 3, 7, {{5, 8}, {6, 9}}},
      {"remove inside", false, 7, 1, 9, {{6, 6}, {7, 8}, {8, 9}}},
      {"remove to the end", false, 8, 5, 8, {{6, 6}, {7, 7}}},
      {"remove past the window", false, 11, 2, 10, {{6, 6}, {7, 7}, {8, 8}, {9, 9}}},
      {"insert before the window", true, 2, 3, 13, {{9, 6}, {10, 7}, {11, 8}, {12, 9}}},
      {"insert inside", true, 7, 2, 10, {{6, 6}, {9, 7}}},
      {"insert across the rest", true, 7, 9, 10, {{6, 6}}},
      {"insert at the end", true, 10, 1, 10, {{6, 6}, {7, 7}, {8, 8}, {9, 9}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild();
    Start(12, 4, 0);
    Frames(8);
    ScrollBy(140);  // the view spans -170 .. -110
    Frames(20);
    ASSERT_EQ(table->viewEnd(), 10);
    ASSERT_EQ(Shown(), (std::map<int32_t, int32_t>{{6, 6}, {7, 7}, {8, 8}, {9, 9}}));
    table->addItemWaitTime = 100;  // no fills afterwards
    table->set_waitTime(100);
    if (c.insert) {
      table->Insert(c.index, c.count);
    } else {
      table->Remove(c.index, c.count);
    }
    EXPECT_EQ(table->viewEnd(), c.end);
    EXPECT_EQ(Shown(), c.shown);
  }
}

TEST_F(WrapTableTest, InsertRefusesCountsPastTheIntRangeAndWalksOnlyTheWindow) {
  Start(10);
  Frames(6);
  const int32_t end = table->viewEnd();
  table->Insert(0, 2147483647);  // 10 + that overflows
  EXPECT_EQ(table->realCount(), 10);
  table->Insert(0, 2147483637);  // exactly the largest count: only the window's share is walked
  EXPECT_EQ(table->realCount(), 2147483647);
  EXPECT_EQ(table->viewEnd(), end);
  EXPECT_TRUE(Shown().empty());
}

TEST_F(WrapTableTest, InitQueueDropsDuplicatesHonoursCancelsAndGrows) {
  for (int32_t i = 0; i < 40; ++i) holder.heights[i] = 3;  // twenty fill the view
  Start(40, 20, 0);
  Frames(40);
  ASSERT_EQ(table->viewEnd(), 20);
  table->set_waitTime(100);
  holder.filled.clear();
  for (int32_t i : {3, 3, 5, 4, 3}) table->InitItem(i);
  table->InitAllItem();  // 0 .. 19 after 3, 5, 4: the queue of 16 doubles
  EXPECT_EQ(table->initQueueLength(), 32);
  table->Remove(25, 1);  // outside the window: cancels nothing
  table->set_waitTime(0);
  table->addItemWaitTime = 0;
  Frames(20);
  std::vector<int32_t> want{3, 5, 4, 0, 1, 2};
  for (int32_t i = 6; i < 20; ++i) want.push_back(i);
  EXPECT_EQ(holder.filled, want);  // one a frame, each once

  // A removal inside the window cancels that index's re-fill; the window then grows by one.
  holder.filled.clear();
  table->set_waitTime(100);
  table->InitItem(5);
  table->Remove(5, 1);
  table->set_waitTime(0);
  Frames(2);
  EXPECT_EQ(holder.filled, std::vector<int32_t>{19});
}

TEST_F(WrapTableTest, SubscribesOnceAndLeavesOnDisposeAndDestroy) {
  Start(10);
  for (int k = 0; k < 5; ++k) table->Reset();
  EXPECT_EQ(panel->clipMoveListeners(), 1);
  EXPECT_EQ(scroll->dragFinishedListeners(), 1);
  table->Dispose();
  EXPECT_EQ(panel->clipMoveListeners(), 0);
  EXPECT_EQ(scroll->dragFinishedListeners(), 0);
  table->Reset();
  EXPECT_EQ(panel->clipMoveListeners(), 1);
  engine::DestroyImmediate(table->gameObject());
  EXPECT_EQ(panel->clipMoveListeners(), 0);
  EXPECT_EQ(scroll->dragFinishedListeners(), 0);
  ScrollBy(10);  // nothing left to call
}

TEST_F(WrapTableTest, LookAheadSkipsAStrengthWithoutAFiniteGlide) {
  struct Case {
    float strength;
    int32_t direction;
  };
  // Moving up at 20 a frame: at strength 9 the glide reaches past the last row.
  for (const Case& c : {Case{9, 1}, Case{0, 0}, Case{1000, 0}, Case{2000, 0}}) {
    SCOPED_TRACE(c.strength);
    Rebuild();
    holder.heights = {{0, 20}, {1, 40}};
    Start(2 + 10);
    Frames(6);
    ASSERT_EQ(table->moveDirection(), 0);
    scroll->dampenStrength = c.strength;
    scroll->set_currentMomentum({0, 20, 0});
    table->OnMove(panel);
    EXPECT_EQ(table->moveDirection(), c.direction);
  }
}

// A holder that edits the table from inside its fill call.
TEST_F(WrapTableTest, HolderEditsInsideAFillEndTheStepSafely) {
  struct Case {
    const char* name;
    std::function<void(NUIWrapTable&, GameObject*)> edit;
    bool shown;      // 2 is still taken as filled (it kept its place, record and object)
    bool resetNext;  // the next step starts afresh
  };
  const Case cases[] = {
      {"reset", [](NUIWrapTable& t, GameObject*) { t.Reset(); }, false, true},
      {"dispose", [](NUIWrapTable& t, GameObject*) { t.Dispose(); }, false, true},
      {"template", [](NUIWrapTable& t, GameObject*) { t.set_itemPrefab(nullptr); }, false, true},
      {"remove", [](NUIWrapTable& t, GameObject*) { t.Remove(0, 1); }, false, false},
      {"insert", [](NUIWrapTable& t, GameObject*) { t.Insert(0, 1); }, true, false},
      {"destroy the item", [](NUIWrapTable&, GameObject* go) { engine::DestroyImmediate(go); }, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Rebuild();
    Start(10);
    Frames(2);
    ASSERT_EQ(table->viewEnd(), 2);
    bool once = true;
    holder.onInit = [&](int32_t i) {
      if (i == 2 && once) {
        once = false;
        c.edit(*table, table->transform()->GetChild(2)->gameObject());
      }
      return true;
    };
    Frame();
    const NUIWrapTable::Item* r = table->RecordOf(2);
    EXPECT_EQ(r != nullptr && r->isShow, c.shown);
    Frame();
    if (c.resetNext) {
      EXPECT_EQ(table->viewEnd(), 0);
    }
    Frames(4);
  }
}

}  // namespace
}  // namespace orlith
