// Link paths from downloaded records: any text must convert both ways or raise the
// library's format error, and applying it to a component with arrays, a growable
// list, plain values held in place and a component reference must end in a write
// or a logged refusal, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/links/asset_link.h"
#include "fuzz/support/asset_player.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/game_object.h"
#include "platform/engine/reflection.h"
#include "util/errors.h"

namespace fuzz {

using engine::Ref;

struct Face {
  ENGINE_PLAIN(Face)
 public:
  Ref<engine::Texture> tex;
  std::vector<Ref<engine::Texture>> texs;
  int32_t size = 0;
};

class PathTarget final : public engine::ScriptBehaviour {
  ENGINE_OBJECT(PathTarget, engine::ScriptBehaviour)
 public:
  Ref<engine::Texture> mTex;
  std::vector<Ref<engine::Texture>> mArray{nullptr, nullptr, nullptr};
  std::vector<Ref<engine::Object>> mList{nullptr};
  Face mFace;
  std::vector<Face> mFaces{Face{}, Face{}};
  Ref<PathTarget> mNext;
  int32_t mCount = 0;
};

ENGINE_REFLECT_PLAIN(Face, "Fuzz.Face", "Fuzz") {
  r.Field("tex", &Face::tex);
  r.Field("texs", &Face::texs);
  r.Field("size", &Face::size);
}
ENGINE_DEFINE_TYPE(PathTarget, "Fuzz.PathTarget", "Fuzz")
ENGINE_REFLECT(PathTarget) {
  r.Field("mTex", &PathTarget::mTex);
  r.Field("mArray", &PathTarget::mArray);
  r.Field("mList", &PathTarget::mList, engine::FieldOptions{.genericList = true});
  r.Field("mFace", &PathTarget::mFace);
  r.Field("mFaces", &PathTarget::mFaces);
  r.Field("mNext", &PathTarget::mNext);
  r.Field("mCount", &PathTarget::mCount);
}

}  // namespace fuzz

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using orlith::AssetLink;
  engine::Player& player = fuzz::AssetPlayer();
  std::string text(reinterpret_cast<const char*>(data), size);
  try {
    std::string field = AssetLink::PropertyToFieldPath(text);
    (void)AssetLink::FieldToPropertyPath(field);
  } catch (const zorv::util::Error&) {
  }
  std::string back = AssetLink::FieldToPropertyPath(text);
  (void)back;
  (void)AssetLink::ReflectType(&fuzz::PathTarget::StaticType(), text);

  using engine::Ref;
  // Leaked, like the player: nothing is torn down at exit.
  struct Fixture {
    Ref<engine::GameObject> go = engine::GameObject::Create("fuzz");
    Ref<fuzz::PathTarget> a = go->AddComponent<fuzz::PathTarget>();
    Ref<fuzz::PathTarget> b = go->AddComponent<fuzz::PathTarget>();
    Ref<engine::Texture2D> tex = engine::Texture2D::Create(1, 1);
  };
  static Fixture* f = new Fixture();
  f->a->mNext = f->b;
  for (bool force : {false, true}) {
    Ref<engine::Object> from = force ? AssetLink::FORCE_APPLY_FROM() : Ref<engine::Object>();
    AssetLink::ReflectApply(f->a.Get(), text, from, orlith::ResWrap(Ref<engine::Object>(f->tex)));
  }
  // The registry's way in, with the value the walk left in `from`.
  Ref<engine::Object> from = f->tex;
  AssetLink::ApplyAsset(f->a.Get(), text, from, orlith::ResWrap(Ref<engine::Object>(f->tex)));
  player.Step(0.02f);
  return 0;
}
