/*
 * Gives the test components their type names, reflected fields and link targets. The field lists
 * decide what the reflective path can find by name. The targets registered at the end answer first
 * for their own paths and write through setters. The type macros must have registered the classes
 * before tests look them up by name.
 */
#include "tests/assets/links/link_fixture.h"

#include "assets/links/asset_link_target.h"

namespace orlith::test {

ENGINE_REFLECT_PLAIN(LinkFace, "Test.Links.LinkFace", "Test.Assets") {
  r.Field("tex", &LinkFace::tex);
  r.Field("size", &LinkFace::size);
}

ENGINE_DEFINE_TYPE(LinkBase, "Test.Links.LinkBase", "Test.Assets")
ENGINE_DEFINE_TYPE(LinkMid, "Test.Links.LinkMid", "Test.Assets")
ENGINE_DEFINE_TYPE(LinkCmp, "Test.Links.LinkCmp", "Test.Assets")
ENGINE_DEFINE_TYPE(SpriteHolder, "Test.Links.SpriteHolder", "Test.Assets")
ENGINE_DEFINE_TYPE(SpriteHolderChild, "Test.Links.SpriteHolderChild", "Test.Assets")
ENGINE_DEFINE_TYPE(FailingHolder, "Test.Links.FailingHolder", "Test.Assets")
ENGINE_DEFINE_TYPE(FaceHolder, "Test.Links.FaceHolder", "Test.Assets")

ENGINE_REFLECT(LinkBase) { r.Field("mSecret", &LinkBase::mSecret, engine::Visibility::Private); }
ENGINE_REFLECT(LinkCmp) {
  r.Field("mTex", &LinkCmp::mTex);
  // Registered as private although the C++ member is public, so that private lookup has a field
  // declared on LinkCmp itself.
  r.Field("mSprite", &LinkCmp::mSprite, engine::Visibility::Private);
  r.Field("mArray", &LinkCmp::mArray);
  // mArray is a vector of references as well; this option alone marks mList as a growable list.
  r.Field("mList", &LinkCmp::mList, engine::FieldOptions{.genericList = true});
  r.Field("mFace", &LinkCmp::mFace);
  r.Field("mFaces", &LinkCmp::mFaces);
  r.Field("mNext", &LinkCmp::mNext);
  r.Field("mCount", &LinkCmp::mCount);
}
ENGINE_REFLECT(SpriteHolder) { r.Field("mSprite", &SpriteHolder::mSprite, engine::Visibility::Private); }
ENGINE_REFLECT(FailingHolder) {
  r.Field("mSprite", &FailingHolder::mSprite);
  r.Field("mSprites", &FailingHolder::mSprites);
}
ENGINE_REFLECT(FaceHolder) { r.Field("mFace", &FaceHolder::mFace); }

void RegisterTestTargets() {
  // The static initialiser runs once per process, so later calls do nothing.
  static const bool done = [] {
    AssetLink::SetLinkTarget(std::make_shared<AssetLinkTarget<SpriteHolder>>(
        "mSprite", [](SpriteHolder* h, const ResWrap& to) {
          h->mSprite = to.Get<engine::Sprite>();
          ++h->sets;
        }));
    // The array target comes first and passes what it does not handle to the plain "mSprite"
    // target behind it.
    auto failing = std::make_shared<AssetLinkTargetArray<FailingHolder>>(
        "mSprites",
        [](FailingHolder* h, int32_t index, const ResWrap& to) {
          // Throws before the write, so a failing setter leaves the element unchanged.
          h->Fail();
          if (index >= 0 && static_cast<size_t>(index) < h->mSprites.size()) h->mSprites[index] = to.Get<engine::Sprite>();
        },
        std::make_shared<AssetLinkTarget<FailingHolder>>("mSprite",
                                                         [](FailingHolder* h, const ResWrap& to) {
                                                           h->Fail();
                                                           h->mSprite = to.Get<engine::Sprite>();
                                                         }));
    AssetLink::SetLinkTarget(failing);
    AssetLink::SetLinkTarget(std::make_shared<AssetLinkTargetNest<FaceHolder>>(
        "mFace", "tex", [](FaceHolder* h, const ResWrap& to) { h->mFace.tex = to.Get<engine::Texture>(); }));
    return true;
  }();
  (void)done;
}

}  // namespace orlith::test
