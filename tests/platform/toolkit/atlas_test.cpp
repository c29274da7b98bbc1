// The atlas's own slots: pixel and uv rectangles, name matching and sorting, and
// the relation test and change counts along replacement chains (with a chain made
// by a subclass, as component atlases above this layer make them).

#include "platform/toolkit/atlas.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit_fixture.h"

namespace toolkit {
namespace {

using engine::Ref;
using Strings = std::vector<std::string>;

// An atlas that passes to another, as replaceable atlases do.
class Chained : public Atlas {
  ENGINE_OBJECT(Chained, Atlas)

 public:
  Chained() = default;
  Ref<Atlas> next;
  Ref<Atlas> replacement() const override { return next; }
  void set_replacement(Ref<Atlas> a) override { next = std::move(a); }
};

}  // namespace
ENGINE_DEFINE_TYPE(Chained, "Tests.ChainedAtlas", "Tests")
namespace {

TEST(AtlasRects, PixelsAndUvsRoundTrip) {
  struct Case {
    int x, y, w, h, tw, th;
  } cases[] = {{0, 0, 16, 16, 16, 16}, {4, 7, 1, 1, 16, 16}, {3, 10, 20, 5, 64, 32}, {0, 0, 0, 0, 8, 8}};
  for (const Case& c : cases) {
    const engine::Rect uv = PixelRectToUV(c.x, c.y, c.w, c.h, c.tw, c.th);
    const engine::Rect px = UVToPixelRect(uv, c.tw, c.th);
    EXPECT_EQ(px, engine::Rect(static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.w),
                               static_cast<float>(c.h)))
        << c.x << "," << c.y;
  }
  // Pixel (4, 7) from the bottom of a 16 x 16 texture is row 8 from the top.
  EXPECT_EQ(UVToPixelRect({4.0f / 16, 7.0f / 16, 1.0f / 16, 1.0f / 16}, 16, 16), engine::Rect(4, 8, 1, 1));
}

TEST(AtlasNames, MatchAndSort) {
  Ref<Atlas> a = Atlas::Create("a");
  a->set_spriteList({{.name = "b_icon"}, {.name = "Btn"}, {.name = ""}, {.name = "a_btn"}});
  EXPECT_EQ(a->GetListOfSprites("BTN"), Strings{"Btn"});
  EXPECT_EQ(a->GetListOfSprites("btn a"), Strings{"a_btn"});
  EXPECT_EQ(a->GetListOfSprites(""), (Strings{"b_icon", "Btn", "a_btn"}));
  const uint64_t v = a->version();
  a->SortAlphabetically();
  EXPECT_EQ(a->GetListOfSprites(), (Strings{"", "a_btn", "b_icon", "Btn"}));
  EXPECT_GT(a->version(), v);
}

TEST(AtlasChains, RelationAndChangeCountsFollowReplacements) {
  Ref<Chained> first(new Chained());
  Ref<Chained> second(new Chained());
  Ref<Atlas> last = Atlas::Create("last");
  first->next = second;
  second->next = last;
  EXPECT_TRUE(first->References(last.Get()));
  EXPECT_FALSE(last->References(first.Get()));
  EXPECT_TRUE(Atlas::CheckIfRelated(last.Get(), first.Get()));
  EXPECT_FALSE(Atlas::CheckIfRelated(last.Get(), nullptr));
  const uint64_t v = first->version();
  last->MarkAsChanged();
  EXPECT_EQ(first->version(), v + 1);
  // A cycle made behind the slots' backs still ends, and counts each atlas once.
  const uint64_t lastCount = last->version();  // its own: it passes to none
  last = nullptr;
  second->next = first;
  EXPECT_FALSE(first->References(Atlas::Create("stranger").Get()));
  first->MarkAsChanged();
  EXPECT_EQ(first->version(), v + 2 - lastCount);
  second->next = nullptr;
}

}  // namespace
}  // namespace toolkit
