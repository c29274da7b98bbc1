// Effect widgets from a scene file, whose fields are written without the setters:
// infinite windows, counts past every limit and out of order, and corner counts
// below three draw nothing or a sound shape, and never crash or hang.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects_fixture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/template.h"
#include "widgets/effects/mesh_widgets.h"
#include "widgets/effects/repeat.h"
#include "widgets/effects/sprite_widgets.h"

namespace orlith {
namespace {

class EffectsSceneFileTest : public testing::EffectsFixture {};

TEST_F(EffectsSceneFileTest, HostileFieldsDrawSafely) {
  const std::string text = R"({"objects": [{"name": "ui", "components": [{"type": "Toolkit.Panel"}], "children": [
    {"name": "window", "components": [{"type": "Orlith.NUISpriteUV",
      "fields": {"mRect": [0, 0, 1e39, 1], "mWrapMode": 0}}]},
    {"name": "far", "components": [{"type": "Orlith.NUISpriteUV",
      "fields": {"mRect": [-3e9, 0, 1, 1], "mWrapMode": 0}}]},
    {"name": "mirror", "components": [{"type": "Orlith.NUISymmetricalSprite",
      "fields": {"mGap": 1e39, "mVertical": true}}]},
    {"name": "chart", "components": [{"type": "Orlith.NUIChart", "fields": {"mVertices": -5}}]},
    {"name": "row", "components": [{"type": "Orlith.NUIRepeat",
      "fields": {"mTotalCount": 2000000000, "mCurCount": -7, "mExtendCount": -2147483648,
                 "mFrontSpriteName": "red"}}]},
    {"name": "short row", "components": [{"type": "Orlith.NUIRepeat",
      "fields": {"mTotalCount": 3, "mCurCount": 9, "mExtendCount": -2147483648,
                 "mFrontSpriteName": "red", "mBackSpriteName": "white"}}]},
    {"name": "cut", "components": [{"type": "Orlith.NUITriangle",
      "fields": {"triangles": [[0, 0], [1, 0], [0, 1]], "vertices": [[0, 0]]}}]},
    {"name": "bent", "components": [{"type": "Orlith.NUIMeshTexture",
      "fields": {"mPoints": [[0, 0], [1e39, 0], [0.5, 1]]}}]}
  ]}]})";
  std::vector<engine::Ref<engine::GameObject>> roots;
  ASSERT_TRUE(engine::LoadTemplateText(text, "effects", roots));
  ASSERT_EQ(roots.size(), 1u);
  // A template never wakes: its instance, copied field by field, does.
  const engine::Ref<engine::GameObject> ui = engine::Instantiate(roots[0].Get());
  std::vector<engine::Ref<NUISpriteWidget>> sprites;
  ui->GetComponentsInChildren(true, sprites);
  for (auto& s : sprites) s->set_atlas(atlas);
  std::vector<engine::Ref<NUIRepeat>> rows;
  ui->GetComponentsInChildren(true, rows);
  ASSERT_EQ(rows.size(), 2u);
  for (auto& r : rows) r->set_atlas(atlas);
  std::vector<engine::Ref<NUITriangle>> cuts;
  ui->GetComponentsInChildren(true, cuts);
  ASSERT_EQ(cuts.size(), 1u);
  cuts[0]->mMat = material;  // the lists disagree: nothing may read past the shorter
  std::vector<engine::Ref<NUIMeshTexture>> bent;
  ui->GetComponentsInChildren(true, bent);
  ASSERT_EQ(bent.size(), 1u);
  bent[0]->set_texture(engine::Ref<engine::Texture>(texture.Get()));
  Frame();
  Frame();
  auto quads = [&](const char* name) {
    for (auto& s : sprites) {
      if (s->gameObject()->name() == name) return s->geometry().verts().size() / 4;
    }
    for (auto& r : rows) {
      if (r->gameObject()->name() == name) return r->geometry().verts().size() / 4;
    }
    if (name == std::string("bent")) return bent[0]->geometry().verts().size() / 4;
    return size_t{999};
  };
  EXPECT_EQ(quads("window"), 0u);  // an infinite window
  EXPECT_EQ(quads("far"), 1u);     // whole: starts at tile offset 0
  EXPECT_EQ(quads("mirror"), 3u);
  EXPECT_EQ(quads("chart"), 1u);   // drawn as a triangle
  EXPECT_EQ(quads("row"), 0u);     // past the vertex limit
  EXPECT_EQ(quads("short row"), 3u);  // three front slots, the counts held to the total
  EXPECT_TRUE(cuts[0]->geometry().verts().empty());
  EXPECT_EQ(quads("bent"), 1u);  // three points: one quad, the far point held as written
}

}  // namespace
}  // namespace orlith
