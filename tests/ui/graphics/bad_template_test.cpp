// Templates of rich graphics with values out of range (the template fuzz target's
// seeds) load, copy, wake and draw without a fault.

#include <cmath>
#include <filesystem>
#include <vector>

#include "platform/engine/scene_file.h"
#include "platform/engine/template.h"
#include "tests/support/temp_dir.h"
#include "tests/ui/graphics/graphics_fixture.h"
#include "ui/graphics/ui_particle.h"

namespace orlith::test {
namespace {

using BadTemplateTest = GraphicsFixture;

TEST_F(BadTemplateTest, OutOfRangeFieldsDrawOrDrawNothingButNeverFault) {
  const std::filesystem::path seeds = std::filesystem::path(ORLITH_UI_TEST_DATA) / "../../../fuzz/corpus/template";
  for (const char* name : {"rich_graphics.prefab", "rich_trail.prefab", "rich_images.prefab", "rich_particle.prefab",
                           "rich_particle_counts.prefab"}) {
    SCOPED_TRACE(name);
    const std::string text = ReadFile(seeds / name);
    ASSERT_FALSE(text.empty());
    std::vector<engine::Ref<engine::GameObject>> roots;
    ASSERT_TRUE(engine::LoadTemplateText(text, name, roots));
    ASSERT_EQ(roots.size(), 1u);
    engine::Ref<engine::GameObject> copy = engine::Instantiate(roots[0].Get());
    // Emitters draw only with a texture, which a template cannot hold.
    std::vector<engine::Ref<UIParticle>> emitters;
    copy->GetComponentsInChildren(true, emitters);
    for (const engine::Ref<UIParticle>& e : emitters) e->set_texture(Pattern(2, 2));
    for (int i = 0; i < 3; ++i) {
      copy->transform()->set_position({static_cast<float>(i), static_cast<float>(i * i), 0});
      Frame();
    }
    for (const engine::Ref<UIParticle>& e : emitters) {
      if (!e.Live()) continue;
      for (const engine::Vector3& p : MeshOf(*e).positions) {
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << e->gameObject()->name();
      }
    }
    if (copy.Live()) engine::DestroyImmediate(copy.Get());
    engine::DestroyImmediate(roots[0].Get());
  }
}

}  // namespace
}  // namespace orlith::test
