/*
 * Checks how nested canvas groups combine their alpha, interaction and raycast settings for
 * whatever lies below them. Most tests build the same chain of two full-screen groups around one
 * white box, then run a table of settings over it. Alpha is read back from rendered pixels,
 * interaction from a query on the box's transform, and raycasts from the number of hits at the
 * box's centre. Each pass sets every property its table varies, so no case inherits a value from
 * the one before.
 */
#include "platform/canvas/canvas_group.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "drawing_fixture.h"
#include "platform/canvas/canvas_renderer.h"
#include "platform/canvas/graphic_raycaster.h"

namespace canvas {
namespace {

using testing::Box;

using engine::Color;
using engine::Color32;

class CanvasGroupTest : public testing::DrawingFixture {
 protected:
  void SetUp() override {
    DrawingFixture::SetUp();
    canvas_ = MakeCanvas();
  }

  // outer (whole screen) > inner (whole screen) > a white box at x 8..24, y 8..24.
  struct Tree {
    CanvasGroup* outer;
    CanvasGroup* inner;
    Box* box;
  };
  Tree MakeTree() {
    // Both group rects start at the origin and fill the 64 by 32 screen, so the box's local
    // position is also its pixel position.
    RectTransform* outer = Place(MakeRect("outer", canvas_->transform()), {0, 0}, {64, 32});
    RectTransform* inner = Place(MakeRect("inner", outer), {0, 0}, {64, 32});
    Tree t{outer->gameObject()->AddComponent<CanvasGroup>().Get(),
           inner->gameObject()->AddComponent<CanvasGroup>().Get(),
           MakeBox("box", inner, {8, 8}, {16, 16}, Color(1, 1, 1, 1))};
    return t;
  }

  Canvas* canvas_ = nullptr;
};

TEST_F(CanvasGroupTest, GroupAlphaFadesTheDrawingAndNeverTheVertices) {
  Tree t = MakeTree();
  // The greys are the combined alpha times 255, rounded: 0.5 gives 127.5 and so 128, and 0.5 times
  // 0.5 gives 63.75 and so 64. When the inner group ignores its parents only its own 0.5 counts,
  // hence 128 again.
  struct Case {
    const char* name;
    float outer, inner;
    bool innerIgnoresParents, innerEnabled;
    uint8_t grey;  // white over black
  };
  const Case cases[] = {
      {"opaque", 1, 1, false, true, 255},
      {"half", 0.5f, 1, false, true, 128},
      {"nested groups multiply", 0.5f, 0.5f, false, true, 64},
      {"ignoring parents restarts", 0.5f, 0.5f, true, true, 128},
      {"a disabled group counts not", 0.5f, 0.25f, false, false, 128},
      {"beyond 1 clamps", 2, 0.5f, false, true, 128},
      {"below 0 clamps", -1, 1, false, true, 0},
      {"NaN draws as 0", NAN, 1, false, true, 0},
  };
  // The box has to be drawn once before its mesh can be read.
  Frame();
  // A copy rather than a reference, so it stays a snapshot to compare with the mesh after each
  // alpha change.
  const std::vector<Color32> vertexColours = t.box->canvasRenderer()->mesh()->colors32();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.outer->set_alpha(c.outer);
    t.inner->set_alpha(c.inner);
    t.inner->set_ignoreParentGroups(c.innerIgnoresParents);
    t.inner->set_enabled(c.innerEnabled);
    engine::RenderTarget frame = Frame();
    if (std::string(c.name) == "nested groups multiply") SavePicture(frame, "group_alpha");
    // (16, 16) is the middle of the box and (4, 4) lies outside it, where the group must leave the
    // background alone.
    EXPECT_EQ(frame.At(16, 16), Color32(c.grey, c.grey, c.grey, 255));
    EXPECT_EQ(frame.At(4, 4), kBlack);
    // A fade must not ask for a rebuild: the alpha is applied while drawing, and the vertex
    // colours stay as they were.
    EXPECT_FALSE(t.box->verticesDirty());
    EXPECT_EQ(t.box->canvasRenderer()->mesh()->colors32(), vertexColours);
    if (c.innerEnabled) {
      // The grey is already rounded to a byte, so the tolerance is one step: 128/255 is about
      // 0.502 against an exact 0.5.
      float expected = static_cast<float>(c.grey) / 255.0f;
      EXPECT_NEAR(GroupAlpha(t.box->transform()), expected, 1.0f / 255);
    }
  }
}

TEST_F(CanvasGroupTest, AGroupAboveTheRootCanvasFadesIt) {
  // The holder has no canvas above it, which makes the canvas created below it a root even though
  // it has a parent.
  RectTransform* holder = MakeRect("holder");
  holder->gameObject()->AddComponent<CanvasGroup>()->set_alpha(0.5f);
  Canvas* faded = MakeCanvas("faded", holder);
  MakeBox("box", faded->transform(), {8, 8}, {16, 16}, Color(1, 1, 1, 1));
  EXPECT_EQ(Frame().At(16, 16), Color32(128, 128, 128, 255));
}

TEST_F(CanvasGroupTest, InteractionIsAllowedUnlessAGroupUpToOneThatIgnoresItsParentsRefuses) {
  Tree t = MakeTree();
  struct Case {
    const char* name;
    bool outerInteractable, innerInteractable, innerIgnoresParents, outerEnabled;
    bool allowed;
  };
  // The walk goes from the box upwards. In the fourth case it stops at the inner group and never
  // meets the outer refusal; in the fifth the inner group's own refusal still counts, because
  // ignoring parents does not exempt the group itself.
  const Case cases[] = {
      {"both allow", true, true, false, true, true},
      {"outer refuses", false, true, false, true, false},
      {"inner refuses", true, false, false, true, false},
      {"inner ignores the refusing outer", false, true, true, true, true},
      {"ignoring parents still refuses itself", true, false, true, true, false},
      {"a disabled outer counts not", false, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.outer->set_interactable(c.outerInteractable);
    t.inner->set_interactable(c.innerInteractable);
    t.inner->set_ignoreParentGroups(c.innerIgnoresParents);
    t.outer->set_enabled(c.outerEnabled);
    EXPECT_EQ(GroupsAllowInteraction(t.box->transform()), c.allowed);
  }
  // With no group on the way up, or no transform at all, nothing refuses and the answer is yes.
  EXPECT_TRUE(GroupsAllowInteraction(canvas_->transform()));
  EXPECT_TRUE(GroupsAllowInteraction(nullptr));
}

TEST_F(CanvasGroupTest, RaycastsPassThroughGroupsThatDoNotBlockThem) {
  canvas_->gameObject()->AddComponent<GraphicRaycaster>();
  Tree t = MakeTree();
  struct Case {
    const char* name;
    bool outerBlocks, innerBlocks, innerIgnoresParents;
    bool hit;
  };
  const Case cases[] = {
      {"both block", true, true, false, true},
      {"outer lets through", false, true, false, false},
      {"inner lets through", true, false, false, false},
      {"inner ignores the outer", false, true, true, true},
  };
  // Gives the box its depth. No frame is stepped between the cases, so changed group flags must
  // take effect at the raycast itself.
  Frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    t.outer->set_blocksRaycasts(c.outerBlocks);
    t.inner->set_blocksRaycasts(c.innerBlocks);
    t.inner->set_ignoreParentGroups(c.innerIgnoresParents);
    // The group objects carry no graphic, so the box is the only possible hit.
    EXPECT_EQ(GraphicRaycaster::RaycastAll({16, 16}).size(), c.hit ? 1u : 0u);
  }
}

}  // namespace
}  // namespace canvas
