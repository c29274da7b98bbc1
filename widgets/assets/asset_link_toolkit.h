// widgets/assets/asset_link_toolkit.h
#pragma once
// AssetLinkToolkit: the asset link targets of the toolkit's widgets, so that a
// loaded material, font, sprite, atlas or texture can be put into any widget by
// field name. Every chain ends in the one widget target W ("mMat" of any widget):
//
//   widget            "mMat"           the wrapper's material
//   label             "mTrueTypeFont"  the wrapper's font; a bitmap font goes on to
//                     "mFont"          the label's bitmap font, then W
//   2-D sprite        "mSprite"        the wrapper's engine sprite, then W
//   sprite            "mAtlas"         the raw resource as an atlas, then W
//   sprite collection "mAtlas"         the same
//   texture widget    "mTexture"       the wrapper's Texture (default included), then W
//
// The effect widgets register their own rows after these, each chain ending in
// WidgetTarget(). Main thread only.

#include <memory>
#include <string>
#include <string_view>

#include "assets/links/asset_link_target.h"
#include "platform/toolkit/atlas.h"
#include "platform/toolkit/label.h"

namespace orlith {

class AssetLinkToolkit {
 public:
  static constexpr std::string_view FIELD_MAT = "mMat";
  static constexpr std::string_view FIELD_RES = "mRes";
  static constexpr std::string_view FIELD_TEX = "mTex";
  static constexpr std::string_view FIELD_TEXTURE = "mTexture";
  static constexpr std::string_view FIELD_ATLAS = "mAtlas";
  static constexpr std::string_view FIELD_SPRITE = "mSprite";
  static constexpr std::string_view FIELD_TTF = "mTrueTypeFont";
  static constexpr std::string_view FIELD_FONT = "mFont";

  // Registers the targets above in table order. Start-up calls it before the first
  // scene; a later call replaces them with equal ones.
  static void AssetLinkReg();

  // The shared widget target W, the tail of every chain.
  static const std::shared_ptr<IAssetLinkTarget>& WidgetTarget();

  // The raw resource as an atlas; none when it is none.
  static engine::Ref<toolkit::Atlas> AsAtlas(const ResWrap& to);

  // The label's "mTrueTypeFont" target: a bitmap font named there goes to the
  // inner "mFont" target instead.
  class LabelTTFTarget : public AssetLinkTarget<toolkit::Label> {
   public:
    explicit LabelTTFTarget(std::shared_ptr<IAssetLinkTarget> next);

    bool Apply(engine::Component* cmp, std::string_view path, engine::Ref<engine::Object>& from,
               const ResWrap& to) override;
  };
};

}  // namespace orlith
