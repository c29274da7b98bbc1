// The copy widgets on a sprite source: which fills they take, the clone's colour,
// multi copies turned clockwise, hierarchy copies, and the loops that once never
// ended (copy cycles, a copy into its own tree).

#include <gtest/gtest.h>

#include <stdexcept>

#include "effects_fixture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "widgets/effects/copy_widgets.h"
#include "widgets/effects/sprite_widgets.h"

namespace orlith {
namespace {

using engine::Color;
using engine::Vector3;

class CopyWidgetsTest : public testing::EffectsFixture {
 protected:
  NUISpriteUV* Source() {
    auto* s = MakeSprite<NUISpriteUV>({0, 0}, 10, 10, "red");
    s->set_pivot(toolkit::Pivot::Center);
    return s;
  }
  template <class W>
  W* Copy() {
    return MakeWidget<W>(panel->transform(), {0, 0}, 10, 10);
  }
};

TEST_F(CopyWidgetsTest, OnlyTheSourcesFillsOnAnActiveCopy) {
  NUISpriteUV* src = Source();
  auto* c = Copy<NUICopy>();
  EXPECT_FALSE(c->fillGeometry);
  c->set_copy(c);
  EXPECT_EQ(c->copy(), nullptr);
  c->set_color({1, 0, 0, 0.5f});
  c->set_copy(src);
  EXPECT_EQ(c->mainTexture(), src->mainTexture());
  Frame();
  ASSERT_EQ(c->geometry().verts().size(), 4u);
  EXPECT_EQ(c->geometry().colors()[0], engine::Color32(255, 0, 0, 128));
  // A disabled copy keeps its last geometry.
  c->set_enabled(false);
  src->set_uvRect({0, 0, 2, 1});
  Frame();
  EXPECT_EQ(c->geometry().verts().size(), 4u);
  // A source that fills nothing leaves the copy empty.
  auto* empty = MakeWidget<NUISpriteUV>(panel->transform(), {0, 0}, 10, 10);
  auto* d = Copy<NUICopy>();
  d->set_copy(empty);
  Frame();
  EXPECT_TRUE(d->geometry().verts().empty());
}

TEST_F(CopyWidgetsTest, CloneTakesTheSourcesColourOnce) {
  NUISpriteUV* src = Source();
  src->set_color({0, 1, 0, 1});
  Frame();
  auto* c = Copy<NUIClone>();
  c->set_Widget(src);
  EXPECT_EQ(c->color(), (Color{0, 1, 0, 1}));
  // The current buffer at once: a source that never refills still shows.
  EXPECT_EQ(c->geometry().verts().size(), 4u);
  src->set_color({0, 0, 1, 1});
  EXPECT_EQ(c->color(), (Color{0, 1, 0, 1}));
}

TEST_F(CopyWidgetsTest, MultiCopyTurnsItsUnitsClockwise) {
  NUISpriteUV* src = Source();
  auto* m = Copy<NUIMultiCopy>();
  m->AddUnit(Vector3{-50, 0, 0});
  m->AddUnit({50, 0, 0}, {1, 1, 1}, Color::white, 90);
  m->set_copy(src);
  Frame();
  const auto& v = m->geometry().verts();
  ASSERT_EQ(v.size(), 8u);
  ExpectNear(v[0], {-55, -5, 0});
  // (-5, -5) a quarter turn clockwise is (-5, 5).
  ExpectNear(v[4], {45, 5, 0});
  EXPECT_EQ(NUIMultiCopy::ScaleR({2, 2, 2}, {2, 2, 2}), (Vector3{1, 1, 1}));
  EXPECT_EQ(NUIMultiCopy::ScaleR({2, 3, 1}, {1, 0, 2}), (Vector3{2, 0, 0.5f}));
}

TEST_F(CopyWidgetsTest, CopyCyclesAreRefused) {
  auto* a = Copy<NUICopy>();
  auto* b = Copy<NUICopy>();
  auto* m = Copy<NUIMultiCopy>();
  engine::LogCapture log;
  b->set_copy(a);
  m->set_copy(b);
  a->set_copy(m);  // a <- m <- b <- a
  EXPECT_EQ(a->copy(), nullptr);
  EXPECT_EQ(log.Count(engine::LogType::Error), 1);
  Frame();
}

TEST_F(CopyWidgetsTest, HierarchyCopiesSkipChildrenWithoutWidgets) {
  NUISpriteUV* src = Source();
  auto* child = MakeWidget<NUISpriteUV>(src->transform(), {3, 0}, 4, 4);
  engine::Ref<engine::GameObject> plain = engine::GameObject::Create("plain");
  plain->transform()->SetParent(src->transform(), false);
  MakeWidget<NUISpriteUV>(plain->transform(), {0, 0}, 4, 4);  // a grandchild under no widget
  engine::Ref<engine::GameObject> to = engine::GameObject::Create("to");
  to->transform()->SetParent(panel->transform(), false);
  engine::Ref<NUICopy> c = NUICopy::Copy(src, to.Get());
  ASSERT_TRUE(c.Live());
  EXPECT_EQ(c->copy(), src);
  ASSERT_EQ(c->transform()->childCount(), 1);
  EXPECT_EQ(c->transform()->GetChild(0)->gameObject()->GetComponent<NUICopy>()->copy(), child);
  EXPECT_EQ(c->transform()->GetChild(0)->childCount(), 0);
  // Into its own tree: refused, logged.
  engine::LogCapture log;
  EXPECT_FALSE(NUICopy::Copy(src, child->gameObject()).Live());
  EXPECT_EQ(log.Count(engine::LogType::Error), 1);
  EXPECT_FALSE(NUICopy::Copy(src, nullptr).Live());
}

TEST_F(CopyWidgetsTest, AThrowingCallbackAheadOfACopy) {
  NUISpriteUV* src = Source();
  src->AddPostFill([](toolkit::Widget*, toolkit::UIGeometry*, int32_t, int32_t) { throw std::runtime_error("boom"); });
  auto* c = Copy<NUICopy>();
  c->set_copy(src);
  engine::LogCapture log;
  src->MarkAsChanged();
  Frame();
  EXPECT_EQ(c->geometry().verts().size(), 4u);
}

}  // namespace
}  // namespace orlith
