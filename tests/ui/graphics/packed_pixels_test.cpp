// A raw image, a trail and a particle draw the same pixels from their own texture,
// from an upright page entry and from one the packer turned a quarter.

#include "assets/packing/pack_texture.h"
#include "tests/support/png_frame.h"
#include "tests/ui/graphics/graphics_fixture.h"
#include "ui/graphics/ui_particle.h"
#include "ui/graphics/ui_raw_image.h"
#include "ui/graphics/ui_trail.h"

namespace orlith::test {
namespace {

using engine::Ref;

enum class Packing { None, Upright, Turned };

class PackedPixelsTest : public GraphicsFixture, public ::testing::WithParamInterface<Packing> {
 protected:
  // The packer's settings for `packing`, with fillers that leave room only for a
  // turned entry when asked.
  void SetUpPacking(Packing packing) {
    if (packing != Packing::None) {
      PackTexture::SetPackTextureSize(1024);
      PackTexture::SetTextureMaxSize(512);
      PackTexture::SetAllowRotation(true);
      player.Step(0.1f);  // the settings' rebuild
    }
    if (packing == Packing::Turned) {
      // Four tall fillers off the canvas leave only a narrow column of the page,
      // where the wide texture fits turned.
      for (int i = 0; i < 4; ++i) {
        engine::Ref<engine::GameObject> go = engine::GameObject::Create("filler");
        UIRawImage* f = go->AddComponent<UIRawImage>().Get();
        f->set_packable(true);
        f->set_texture(Pattern(492, 511));
      }
    }
  }

  engine::RenderTarget Draw(Packing packing) {
    SetUpPacking(packing);
    // One texel per pixel, so every sample lands on a texel's centre, wherever the
    // texel sits.
    const Ref<engine::Texture2D> texture = Pattern(40, 6);
    UIRawImage* raw = Make<UIRawImage>({2, 2}, {40, 6}, "raw");
    raw->set_packable(packing != Packing::None);
    raw->set_texture(texture);
    UITrail* trail = Make<UITrail>({0, 20}, {1, 1}, "trail");
    trail->set_packable(packing != Packing::None);
    trail->set_texture(texture);
    trail->set_startWidth(6);
    trail->set_endWidth(6);
    EXPECT_EQ(raw->hasPacked(), packing != Packing::None);
    const bool turned = raw->packMatrix().m01 != 0 || raw->packMatrix().m10 != 0;
    EXPECT_EQ(turned, packing == Packing::Turned);
    EXPECT_EQ(trail->packMatrix(), raw->packMatrix()) << "one entry for one texture";
    // The first point is taken two frames after enabling, at x 10; the head ends at
    // 50: 40 pixels long, 6 wide.
    for (int i = 0; i < 6; ++i) {
      trail->rectTransform()->set_anchoredPosition({10.0f * static_cast<float>(i), 20});
      player.Step(0.1f);
    }
    return Frame();
  }
};

TEST_P(PackedPixelsTest, TheSamePixelsPackedOrNot) {
  const engine::RenderTarget frame = Draw(GetParam());
  ExpectFrameMatchesPng(frame, Fixture("raw_and_trail.png"));
}

// One still particle of the same texture, a quad of its rectangle's size centred on
// the rectangle's pivot.
TEST_P(PackedPixelsTest, AParticleDrawsTheSamePixelsPackedOrNot) {
  SetUpPacking(GetParam());
  UIParticle* e = Make<UIParticle>({22, 14}, {40, 6}, "emitter");
  e->set_packable(GetParam() != Packing::None);
  e->set_texture(Pattern(40, 6));
  EXPECT_EQ(e->hasPacked(), GetParam() != Packing::None);
  e->set_emissionRateConst(0);
  e->startSpeed() = UIParticle::VarFloat(0);
  player.Step(0.1f);
  player.Step(0.1f);
  e->Emit(1, false);
  ExpectFrameMatchesPng(Frame(), Fixture("particle_packed.png"));
}

INSTANTIATE_TEST_SUITE_P(Packings, PackedPixelsTest,
                         ::testing::Values(Packing::None, Packing::Upright, Packing::Turned));

}  // namespace
}  // namespace orlith::test
