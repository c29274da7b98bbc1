// The wrap core on both faces (canvas UIWrapView, widget NUIWrapView) with the
// fixed-step test geometry: filling, waits, the pool, edits and holders.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "wrap_rig.h"

namespace orlith::test {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Every index of the window is shown by the object in its slot, labelled with the
// id of its data, and no other pool object is active.
void ExpectShowsWindow(WrapRig& w) {
  std::set<const engine::GameObject*> shown;
  for (const auto& [index, item] : w.view().items()) {
    if (index >= w.view().realCount()) continue;
    SCOPED_TRACE(index);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(w.holder.label[item], w.holder.ids[index]);
    EXPECT_TRUE(item->activeSelf());
    shown.insert(item);
  }
  engine::Transform* content = w.view().content();
  ASSERT_NE(content, nullptr);
  for (int k = 0; k < content->childCount(); ++k) {
    const engine::GameObject* child = content->GetChild(k)->gameObject();
    if (!shown.count(child)) {
      EXPECT_FALSE(child->activeSelf()) << child->name();
    }
  }
}

class WrapView : public ::testing::TestWithParam<Face> {};

TEST_P(WrapView, ThrottlesFillOneAWholeWindowOrToMultiples) {
  struct Case {
    int32_t perFrame;
    std::vector<int32_t> viewEnds;  // after each of the first frames
  };
  const Case cases[] = {{0, {1, 2, 3}}, {1, {1, 2, 3}}, {-1, {8, 8}}, {4, {4, 8, 8}}, {3, {3, 6, 8}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.perFrame);
    WrapRig w(GetParam());
    w.view().initItemPerFrame = c.perFrame;
    for (int32_t expected : c.viewEnds) {
      w.Frame();
      EXPECT_EQ(w.view().viewEnd(), expected);
    }
  }
}

TEST_P(WrapView, SettledAfterRandomScrollsEditsCountsAndTemplatesEachSlotShowsItsIndex) {
  WrapRig w(GetParam(), 60);
  std::mt19937 random(7);
  w.Settle();
  ExpectShowsWindow(w);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    // (Pool size changes are not among them: their slot swaps keep what they show.)
    const int what = static_cast<int>(random() % 6);
    const int32_t at = static_cast<int32_t>(random() % std::max(1, w.view().realCount() + 2));
    switch (what) {
      case 0: w.scroll().ScrollNormalized(kNaN, (random() % 101) / 100.0f, 0); break;
      case 1: w.Insert(at, 1 + static_cast<int32_t>(random() % 3)); break;
      case 2: w.Remove(at, 1 + static_cast<int32_t>(random() % 4)); break;
      case 3: w.SetCount(static_cast<int32_t>(random() % 80)); break;
      case 4: w.Move(at, static_cast<int32_t>(random() % std::max(1, w.view().realCount()))); break;
      case 5: w.view().set_itemPrefab(w.MakeTemplate(round % 2 ? "odd" : "even").Get()); break;
    }
    w.Settle();
    ExpectShowsWindow(w);
    // The rows in view are in the window.
    const float top = w.view().ScrollLocalPosition() + 100;
    const int32_t first = static_cast<int32_t>(std::floor(-top / StepGeometry::kCell + 1e-4f));
    if (first >= 0 && first < w.view().realCount()) {
      EXPECT_NE(w.view().GetItem(first), nullptr);
    }
  }
}

TEST_P(WrapView, APoolRequestedAt5Gets8AndAFarJumpFillsExactlyAPool) {
  WrapRig w(GetParam(), 1000, 5);
  w.Settle();
  EXPECT_EQ(w.view().itemCount(), 8);
  EXPECT_EQ(w.view().viewEnd(), 8);
  w.holder.fills = 0;
  w.scroll().ScrollNormalized(kNaN, 0.5f, 0);
  w.Settle();
  EXPECT_EQ(w.holder.fills, 8);
  ExpectShowsWindow(w);
  EXPECT_GT(w.view().viewEnd(), 400);
}

TEST_P(WrapView, AtTheEndItAsksForMoreEveryRequestTimeOutAndUnrestrictsTheScrollMeanwhile) {
  WrapRig w(GetParam(), 5);
  w.view().requestTimeOut = 2;
  w.holder.onRequest = [](IWrapView*) { return true; };  // promises, sends nothing yet
  w.Frames(3);
  EXPECT_EQ(w.holder.requests, 1);
  EXPECT_EQ(w.scroll().movementType, ScrollMovement::Unrestricted);
  w.Frames(110);
  EXPECT_EQ(w.holder.requests, 1);
  w.Frames(15);
  EXPECT_EQ(w.holder.requests, 2);
  w.holder.onRequest = [&w](IWrapView*) {
    w.SetCount(12);
    return true;
  };
  w.Frames(125);
  w.Settle();
  EXPECT_EQ(w.holder.requests, 3);
  EXPECT_EQ(w.view().viewEnd(), 8);
  EXPECT_EQ(w.scroll().movementType, ScrollMovement::Elastic);
  ExpectShowsWindow(w);
}

TEST_P(WrapView, ARefusedItemStaysHiddenAndFillingPausesForAFifthOfASecond) {
  WrapRig w(GetParam());
  bool refuse = true;
  w.holder.onInit = [&](IWrapView*, engine::GameObject*, int32_t index) { return !(refuse && index == 3); };
  w.Frame();
  EXPECT_EQ(w.view().viewEnd(), 3);
  EXPECT_NEAR(w.view().waitTime(), 0.2f, 1e-4f);
  refuse = false;
  w.Frames(5);
  EXPECT_EQ(w.view().viewEnd(), 3);  // still waiting
  w.Settle();
  EXPECT_EQ(w.view().viewEnd(), 8);
  ExpectShowsWindow(w);
}

TEST_P(WrapView, JustEventReportsTheCentreItemWithoutSnapping) {
  WrapRig w(GetParam(), 40);
  w.view().set_align(WrapCore::Align::JustEvent);
  w.Settle();
  ASSERT_FALSE(w.holder.aligned.empty());
  EXPECT_EQ(w.holder.aligned.back(), 1);  // the centre (50 down) is in row 1
  w.scroll().ScrollTo(kNaN, -(40 * 40 - 100) + 130.0f, 0);  // 130 down from the top
  const float at = w.rig().Content().yMin();
  w.Settle();
  EXPECT_EQ(w.holder.aligned.back(), 4);   // 180 down
  EXPECT_EQ(w.rig().Content().yMin(), at);  // not snapped
  // None: the index is computed on request, never reported.
  w.view().set_align(WrapCore::Align::None);
  w.holder.aligned.clear();
  w.scroll().ScrollTo(kNaN, -(40 * 40 - 100) + 330.0f, 0);
  w.Settle();
  EXPECT_EQ(w.view().alignItemIndex(), 9);
  EXPECT_TRUE(w.holder.aligned.empty());
}

TEST_P(WrapView, SmoothlySnapsToTheNearestItemCentre) {
  WrapRig w(GetParam(), 40);
  w.view().set_align(WrapCore::Align::Smoothly);
  w.scroll().inertia = false;
  w.Settle();
  w.scroll().ScrollTo(kNaN, -(40 * 40 - 100) + 115.0f, 0);  // centre 165 down: row 4 (160..200)
  w.Settle();
  // Row 4's centre (180 down) at the view's centre (50 down): 130 down from the top.
  EXPECT_NEAR(w.rig().Content().yMax() - 100, 130, 0.2f);
}

TEST_P(WrapView, InertAfterDisposeUntilAResetIsRequested) {
  WrapRig w(GetParam());
  w.Settle();
  w.view().Dispose();
  EXPECT_EQ(w.view().itemCount(), 0);
  EXPECT_EQ(w.view().viewEnd(), 0);
  EXPECT_EQ(w.view().GetItem(0), nullptr);
  w.holder.fills = 0;
  w.Frames(10);
  EXPECT_EQ(w.holder.fills, 0);
  w.view().MarkReset();
  w.SetCount(20);
  w.Settle();
  EXPECT_EQ(w.view().viewEnd(), 8);
  ExpectShowsWindow(w);
}

TEST_P(WrapView, HoldersThatDisposeOrResetInsideTheFillEndTheStep) {
  for (bool dispose : {true, false}) {
    SCOPED_TRACE(dispose);
    WrapRig w(GetParam());
    int calls = 0;
    w.holder.onInit = [&](IWrapView* v, engine::GameObject*, int32_t index) {
      ++calls;
      if (index == 2 && calls < 4) {
        auto* core = dynamic_cast<WrapCore*>(v);
        dispose ? core->Dispose() : core->Reset();
      }
      return true;
    };
    w.Frame();
    EXPECT_EQ(calls, 3);  // the step ended in the call that disposed or reset
    if (dispose) {
      EXPECT_EQ(w.view().itemCount(), 0);
      w.Frames(3);
      EXPECT_EQ(calls, 3);
    } else {
      w.SetCount(20);
      w.Settle();
      ExpectShowsWindow(w);
    }
  }
}

TEST_P(WrapView, AShrinkingPoolHidesWhatItNoLongerShows) {
  WrapRig w(GetParam(), 100, 21);
  w.Settle();
  EXPECT_EQ(w.view().viewEnd(), 21);
  w.view().set_itemCacheSize(9);
  EXPECT_EQ(w.view().itemCount(), 9);
  int active = 0;
  engine::Transform* content = w.view().content();
  for (int k = 0; k < content->childCount(); ++k) active += content->GetChild(k)->gameObject()->activeSelf();
  EXPECT_EQ(active, 9);  // slots 9 .. 17 are hidden, 18 .. 20 gone
  EXPECT_EQ(content->childCount(), 18);
  // A reset hides every object and fills the window afresh.
  w.view().MarkReset();
  w.Settle();
  ExpectShowsWindow(w);
}

TEST_P(WrapView, NoTemplateAndAResetInOneFrameAdoptNoDoomedObject) {
  WrapRig w(GetParam());
  w.Settle();
  w.view().set_itemPrefab(nullptr);
  w.view().Reset();
  EXPECT_EQ(w.view().itemCount(), 0);
  EXPECT_EQ(w.view().content()->childCount(), 0);
  w.Frames(3);
  EXPECT_EQ(w.view().viewEnd(), 0);
}

TEST_P(WrapView, WithoutAScrollRectTheViewDisablesItselfAndLogs) {
  WrapRig w(GetParam());
  w.Settle();
  Ref<engine::GameObject> bare = engine::GameObject::Create("bare");
  engine::Behaviour* lone = nullptr;
  if (GetParam() == Face::Canvas) {
    lone = bare->AddComponent<CanvasStepList>().Get();
  } else {
    lone = bare->AddComponent<WidgetStepList>().Get();
  }
  w.Frame();
  EXPECT_FALSE(lone->enabled());
  EXPECT_TRUE(dynamic_cast<WrapCore*>(lone)->needReset());
}

// The data edits' examples: a pool of 10 showing 0 .. 9 of 20.
TEST_P(WrapView, EditsKeepTheObjectsThatStillShowTheirData) {
  using Objects = std::vector<const engine::GameObject*>;
  struct Case {
    const char* name;
    std::function<void(WrapRig&)> edit;
    std::function<void(const Objects& before, WrapRig&)> check;
  };
  auto window = [](WrapRig& w) {
    Objects now;
    for (int32_t i = 0; i < 10; ++i) now.push_back(w.view().GetItem(i));
    return now;
  };
  const Case cases[] = {
      {"removing the first slides the rest down and re-fills only 9",
       [](WrapRig& w) { w.Remove(0, 1); },
       [&](const Objects& before, WrapRig& w) {
         EXPECT_EQ(w.holder.fills, 1);
         for (int32_t i = 0; i < 9; ++i) EXPECT_EQ(w.view().GetItem(i), before[i + 1]);
         EXPECT_EQ(w.view().GetItem(9), before[0]);
       }},
      {"removing the whole window from its start re-fills it",
       [](WrapRig& w) { w.Remove(0, 15); },
       [&](const Objects&, WrapRig& w) {
         EXPECT_EQ(w.view().realCount(), 5);
         EXPECT_EQ(w.holder.fills, 5);
       }},
      {"removing after the window only shortens the data",
       [](WrapRig& w) { w.Remove(12, 3); },
       [&](const Objects& before, WrapRig& w) {
         EXPECT_EQ(w.holder.fills, 0);
         EXPECT_EQ(window(w), before);
         EXPECT_EQ(w.view().realCount(), 17);
       }},
      {"a count below the window's end cuts it back",
       [](WrapRig& w) { w.SetCount(5); },
       [&](const Objects& before, WrapRig& w) {
         EXPECT_EQ(w.view().viewEnd(), 5);
         for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(w.view().GetItem(i), before[i]);
       }},
      {"inserting 2 at 3 re-fills 3, 4, 5 with the objects of 8 and 9",
       [](WrapRig& w) { w.Insert(3, 2); },
       [&](const Objects& before, WrapRig& w) {
         EXPECT_EQ(w.holder.fills, 3);
         for (int32_t i = 6; i < 10; ++i) EXPECT_EQ(w.view().GetItem(i), before[i - 2]);
         const std::set<const engine::GameObject*> refilled{w.view().GetItem(3), w.view().GetItem(4),
                                                            w.view().GetItem(5)};
         EXPECT_TRUE(refilled.count(before[8]) && refilled.count(before[9]) && refilled.count(before[3]));
       }},
      {"moving 2 to 7 inside the window re-fills nothing",
       [](WrapRig& w) { w.Move(2, 7); },
       [&](const Objects& before, WrapRig& w) {
         EXPECT_EQ(w.holder.fills, 0);
         for (int32_t i = 2; i < 7; ++i) EXPECT_EQ(w.view().GetItem(i), before[i + 1]);
         EXPECT_EQ(w.view().GetItem(7), before[2]);
       }},
      {"moving out past the window's end re-fills its last index",
       [](WrapRig& w) { w.Move(2, 15); },
       [&](const Objects& before, WrapRig& w) {
         EXPECT_EQ(w.holder.fills, 1);
         for (int32_t i = 2; i < 9; ++i) EXPECT_EQ(w.view().GetItem(i), before[i + 1]);
         EXPECT_EQ(w.holder.label[w.view().GetItem(9)], w.holder.ids[9]);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WrapRig w(GetParam(), 20, 10);
    w.Settle();
    ASSERT_EQ(w.view().viewEnd(), 10);
    const Objects before = window(w);
    w.holder.fills = 0;
    c.edit(w);
    w.Settle();
    c.check(before, w);
    ExpectShowsWindow(w);
  }
}

TEST_P(WrapView, InsertingAtTheEndOfAWindowThatEndsThereFillsAtTheNextWrap) {
  WrapRig w(GetParam(), 6, 8);
  w.Settle();
  ASSERT_EQ(w.view().viewEnd(), 6);
  w.holder.fills = 0;
  w.Insert(6, 1);
  EXPECT_EQ(w.holder.fills, 0);  // the edit itself fills nothing
  EXPECT_EQ(w.view().viewEnd(), 6);
  w.Settle();  // the longer content moves the scroll rect: that wrap fills it
  EXPECT_EQ(w.holder.fills, 1);
  EXPECT_EQ(w.view().viewEnd(), 7);
  ExpectShowsWindow(w);
}

// A view at rest at an end that grows stays at that end at once (no spring back from
// past it); one resized mid-way keeps the position the scroll rect has after the
// resize. The window then covers the new view. The resize moves the canvas content
// with the view's top and leaves the widget content, so the bottom end is the one
// that the resize alone would leave on the canvas face, the top on the widget face.
TEST_P(WrapView, AResizedViewStaysAtItsEndOrKeepsItsNewPosition) {
  enum class At { Top, Bottom, Middle };
  struct Case {
    const char* name;
    At at;
    float height;
  };
  const Case cases[] = {
      {"at the top, taller", At::Top, 140},
      {"at the bottom, taller", At::Bottom, 140},
      {"mid-way, taller", At::Middle, 140},
      {"mid-way, shorter", At::Middle, 60},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WrapRig w(GetParam(), 40);
    w.Settle();
    if (c.at != At::Top) w.scroll().ScrollNormalized(kNaN, c.at == At::Bottom ? 0.0f : 0.5f, 0);
    w.Settle();
    w.rig().ResizeView({100, c.height});
    const float resized = w.scroll().verticalNormalizedPosition();
    const float expected = c.at == At::Top ? 1.0f : c.at == At::Bottom ? 0.0f : resized;
    w.Frame();
    EXPECT_NEAR(w.scroll().verticalNormalizedPosition(), expected, 1e-4f);
    w.Settle();
    EXPECT_NEAR(w.scroll().verticalNormalizedPosition(), expected, 1e-4f);
    EXPECT_NEAR(w.rig().Content().height, 40 * 40, 1e-3f);
    ExpectShowsWindow(w);
    // The window reaches the view's far edge.
    const float shownTo = (1 - expected) * (40 * 40 - c.height) + c.height;
    EXPECT_GE(static_cast<float>(w.view().viewEnd()) * 40, shownTo);
  }
}

INSTANTIATE_TEST_SUITE_P(BothFaces, WrapView, ::testing::Values(Face::Canvas, Face::Widget),
                         [](const auto& p) { return p.param == Face::Canvas ? "Canvas" : "Widget"; });

}  // namespace
}  // namespace orlith::test
