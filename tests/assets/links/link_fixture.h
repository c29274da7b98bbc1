// tests/assets/links/link_fixture.h
#pragma once
// Components for the asset link tests: a class whose base two levels up keeps a
// private field, with arrays, a growable list, plain values held in place and a
// reference to another component; holders with registered targets (one derived
// without a target of its own, one whose setter is not implemented, one whose
// setter fails) and a holder of a plain value compared through a nested target.

#include <stdexcept>
#include <vector>

#include "platform/engine/assets/sprite.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/not_implemented.h"
#include "platform/engine/reflection.h"

namespace orlith::test {

using engine::Ref;

struct LinkFace {
  ENGINE_PLAIN(LinkFace)
 public:
  Ref<engine::Texture> tex;
  int32_t size = 0;
};

class LinkBase : public engine::ScriptBehaviour {
  ENGINE_OBJECT(LinkBase, engine::ScriptBehaviour)
 public:
  const Ref<engine::Texture>& secret() const { return mSecret; }
  void set_secret(Ref<engine::Texture> t) { mSecret = std::move(t); }

 private:
  Ref<engine::Texture> mSecret;
};

class LinkMid : public LinkBase {
  ENGINE_OBJECT(LinkMid, LinkBase)
};

class LinkCmp final : public LinkMid {
  ENGINE_OBJECT(LinkCmp, LinkMid)
 public:
  Ref<engine::Texture> mTex;
  Ref<engine::Sprite> mSprite;
  std::vector<Ref<engine::Texture>> mArray;  // an array
  std::vector<Ref<engine::Object>> mList;    // a growable list
  LinkFace mFace;
  std::vector<LinkFace> mFaces;
  Ref<LinkCmp> mNext;
  int32_t mCount = 0;
};

class SpriteHolder : public engine::Behaviour {
  ENGINE_OBJECT(SpriteHolder, engine::Behaviour)
 public:
  Ref<engine::Sprite> mSprite;
  int sets = 0;
};

class SpriteHolderChild final : public SpriteHolder {
  ENGINE_OBJECT(SpriteHolderChild, SpriteHolder)
};

// Its setter raises `failure`: 0 none, 1 not implemented, 2 another error.
class FailingHolder final : public engine::Behaviour {
  ENGINE_OBJECT(FailingHolder, engine::Behaviour)
 public:
  Ref<engine::Sprite> mSprite;
  std::vector<Ref<engine::Sprite>> mSprites;
  int failure = 0;
  void Fail() const {
    if (failure == 1) throw engine::NotImplementedError();
    if (failure == 2) throw std::runtime_error("setter broke");
  }
};

class FaceHolder final : public engine::Behaviour {
  ENGINE_OBJECT(FaceHolder, engine::Behaviour)
 public:
  LinkFace mFace;
};

// Registers the targets of the holders (once).
void RegisterTestTargets();

}  // namespace orlith::test
