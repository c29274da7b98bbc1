// Animation components from a scene file, whose fields are written as they stand:
// atlas arrays of none entries, rates of 0 or below, empty texture arrays and
// timers without a time run their frames without a crash or a hang.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effects_fixture.h"
#include "platform/engine/game_object.h"
#include "platform/engine/scene_file.h"
#include "platform/engine/template.h"
#include "widgets/effects/frame_animations.h"
#include "widgets/effects/sprite_timer.h"

namespace orlith {
namespace {

class AnimationSceneFile : public testing::EffectsFixture {};

TEST_F(AnimationSceneFile, HostileFieldsRunSafely) {
  const std::string text = R"({"objects": [{"name": "ui", "components": [{"type": "Toolkit.Panel"}], "children": [
    {"name": "no atlas", "components": [{"type": "Orlith.FrameAnimation",
      "fields": {"atlas": [null, null], "playOnAwake": true, "FPS": -1}}]},
    {"name": "no rate", "components": [{"type": "Toolkit.Sprite"}, {"type": "Orlith.FrameAnimation",
      "fields": {"FPS": 0, "style": 4, "delay": -3, "time": -1, "destroy": false}}]},
    {"name": "no textures", "components": [{"type": "Orlith.TextureAnimation",
      "fields": {"textures": [], "autoPlay": true, "framePerSec": 0, "size": [1e39, -1e39]}}]},
    {"name": "null textures", "components": [{"type": "Orlith.TextureAnimation",
      "fields": {"textures": [null], "autoPlay": true, "framePerSec": -5, "style": 9}}]},
    {"name": "timer", "components": [{"type": "Orlith.NUISpriteTimer", "fields": {"time": -1, "intValue": 1e39}}]},
    {"name": "turn", "components": [{"type": "Orlith.TurnSprite", "fields": {"lifeTime": 1e39}}]}
  ]}]})";
  std::vector<engine::Ref<engine::GameObject>> roots;
  ASSERT_TRUE(engine::LoadTemplateText(text, "animations", roots));
  ASSERT_EQ(roots.size(), 1u);
  const engine::Ref<engine::GameObject> ui = engine::Instantiate(roots[0].Get());
  Frame();
  std::vector<engine::Ref<FrameAnimation>> anims;
  ui->GetComponentsInChildren(true, anims);
  ASSERT_EQ(anims.size(), 1u);  // the one without frames ended in its first frame
  anims[0]->atlas = {atlas, {}};
  anims[0]->Play();  // one frame: FPS 0 ends it on the first step
  for (int i = 0; i < 10; ++i) Frame();
  EXPECT_FALSE(anims[0]->IsPlay());
  EXPECT_FALSE(ui->GetComponentInChildren<NUISpriteTimer>(true));  // no target: removed
  EXPECT_FALSE(ui->GetComponentInChildren<TurnSprite>(true));      // no sprite: removed
  std::vector<engine::Ref<TextureAnimation>> flips;
  ui->GetComponentsInChildren(true, flips);
  ASSERT_EQ(flips.size(), 2u);
  EXPECT_FALSE(flips[0]->enabled());  // nothing to show: off
  for (auto& r : roots) engine::DestroyImmediate(r.Get());
}

}  // namespace
}  // namespace orlith
