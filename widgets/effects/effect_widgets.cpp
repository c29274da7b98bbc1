/*
 * Runs the start-up work for the effect widgets in two steps. One makes sure the component types
 * and their enums are registered; the other builds asset-link targets, each joining a field name,
 * a setter that puts a resource into the widget, and the shared widget target as the next link.
 * The setters differ only in what they read from the resource wrapper: an atlas, a texture or the
 * resource itself.
 */
#include "widgets/effects/effect_widgets.h"

#include "assets/links/asset_link.h"
#include "assets/links/asset_link_target.h"
#include "platform/engine/reflection.h"
#include "platform/engine/type.h"
#include "widgets/assets/asset_link_toolkit.h"
#include "widgets/effects/cloth.h"
#include "widgets/effects/copy_widgets.h"
#include "widgets/effects/effect_flip.h"
#include "widgets/effects/fragment.h"
#include "widgets/effects/frame_animations.h"
#include "widgets/effects/mesh_widgets.h"
#include "widgets/effects/multi_widgets.h"
#include "widgets/effects/particle.h"
#include "widgets/effects/repeat.h"
#include "widgets/effects/sprite_timer.h"
#include "widgets/effects/sprite_widgets.h"
#include "widgets/effects/trail.h"
#include "widgets/effects/tweens.h"
#include "widgets/effects/widget_effect.h"
#include "widgets/effects/widget_effects.h"
#include "widgets/effects/word_effect.h"

namespace orlith {

// Component classes go through EnsureRegistered and enums through EnsureReflected, so a nested
// Style or Method enum needs its own entry besides its class.
void EnsureEffectWidgetTypes() {
  engine::EnsureRegistered<NUISpriteUV, NUISymmetricalSprite, NUIArrow, NUIChart, NUIRepeat>();
  engine::EnsureReflected<NUIRepeat::Arrangement, UIEffectFlip>();
  engine::EnsureRegistered<TweenFade, TweenMove, TweenRect>();
  engine::EnsureRegistered<FrameAnimation, TextureAnimation, TurnSprite>();
  engine::EnsureReflected<FrameAnimation::Style, TextureAnimation::Style>();
  engine::EnsureRegistered<NUISpriteTimer, NUIWinButton>();
  engine::EnsureRegistered<WordEffect>();
  engine::EnsureReflected<WordEffect::EffectStyle>();
  engine::EnsureRegistered<NUIParticle>();
  engine::EnsureRegistered<NUIMultiUnit, NUIMultiSprite, NUIMultiTexture>();
  engine::EnsureRegistered<NUICopy, NUIClone, NUIMultiCopy>();
  engine::EnsureReflected<NUIParticle::SimulationSpace>();
  engine::EnsureRegistered<NUIMesh, NUIMeshTexture, NUITriangle>();
  engine::EnsureRegistered<WidgetEffect, MomentumMove, NUIFragment, NUIFragEffect, NUITrail>();
  engine::EnsureReflected<WidgetEffect::Method>();
  engine::EnsureRegistered<SpringProgress, WidgetShadow, WidgetAnimationChange>();
  engine::EnsureRegistered<NUICloth, NUIClothFrame>();
}

void AddEffectWidgetLinks() {
  // This one target is handed to each link below as its next one, so the effect widgets share a
  // single tail.
  const std::shared_ptr<IAssetLinkTarget>& w = AssetLinkToolkit::WidgetTarget();
  AssetLink::SetLinkTarget(std::make_shared<AssetLinkTarget<NUIRepeat>>(
      std::string(AssetLinkToolkit::FIELD_ATLAS),
      [](NUIRepeat* r, const ResWrap& to) { r->set_atlas(AssetLinkToolkit::AsAtlas(to)); }, w));
  // Kept in a variable instead of being set at once, because the loop below sets it for several
  // types. Its setter takes a NUISpriteWidget, so a type added to that loop must derive from it.
  const auto sprite = std::make_shared<AssetLinkTarget<NUISpriteWidget>>(
      std::string(AssetLinkToolkit::FIELD_ATLAS),
      [](NUISpriteWidget* s, const ResWrap& to) { s->set_atlas(AssetLinkToolkit::AsAtlas(to)); }, w);
  AssetLink::SetLinkTarget(std::make_shared<AssetLinkTarget<NUIMesh>>(
      std::string(AssetLinkToolkit::FIELD_TEXTURE),
      [](NUIMesh* m, const ResWrap& to) { m->set_mainTexture(to.Texture()); }, w));
  for (const engine::Type* type : {&NUIArrow::StaticType(), &NUIChart::StaticType(), &NUISpriteUV::StaticType(),
                                   &NUISymmetricalSprite::StaticType(), &NUISpriteWidget::StaticType()}) {
    // The type is passed explicitly here: the target's own template type is NUISpriteWidget, which
    // alone would not tell the five entries apart.
    AssetLink::SetLinkTarget(sprite, type);
  }
  // The trail and the cloth take the resource itself through set_res, where the other rows first
  // read an atlas or a texture out of it.
  AssetLink::SetLinkTarget(std::make_shared<AssetLinkTarget<NUITrail>>(
      std::string(AssetLinkToolkit::FIELD_RES), [](NUITrail* t, const ResWrap& to) { t->set_res(to.Res()); }, w));
  AssetLink::SetLinkTarget(std::make_shared<AssetLinkTarget<NUIMultiSprite>>(
      std::string(AssetLinkToolkit::FIELD_ATLAS),
      [](NUIMultiSprite* m, const ResWrap& to) { m->set_atlas(AssetLinkToolkit::AsAtlas(to)); }, w));
  AssetLink::SetLinkTarget(std::make_shared<AssetLinkTarget<NUIMultiTexture>>(
      std::string(AssetLinkToolkit::FIELD_TEXTURE),
      [](NUIMultiTexture* m, const ResWrap& to) { m->set_mainTexture(to.Texture()); }, w));
  AssetLink::SetLinkTarget(std::make_shared<AssetLinkTarget<NUICloth>>(
      std::string(AssetLinkToolkit::FIELD_RES), [](NUICloth* c, const ResWrap& to) { c->set_res(to.Res()); }, w));
}

}  // namespace orlith
