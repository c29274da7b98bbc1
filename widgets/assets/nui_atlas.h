// widgets/assets/nui_atlas.h
#pragma once
// NUIAtlas: a sprite atlas kept as a scene component (atlases inside templates).
// A component cannot also be a toolkit atlas (both are engine objects), so it owns
// a toolkit face, face(): an Atlas whose every slot passes to this component.
// Sprites, labels and fonts are given the face.
//
// Every operation passes to the replacement atlas when one is set and does nothing
// itself (References and Upgrade excepted). A replacement whose chain comes back to
// this atlas is refused (logged); one whose own replacement is this atlas has that
// link cleared first. The legacy sprite list (rectangles in pixels or texture
// coordinates, paddings as fractions) becomes records the first time the records
// are needed. A name index speeds GetSprite; it is rebuilt whenever the records are
// written or sorted, and a name found through it is checked. Changes reach sprites
// through the face's change count, which also sums the replacement chain's.
// Main thread only.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/engine/assets/material.h"
#include "platform/engine/assets/texture.h"
#include "platform/engine/behaviour.h"
#include "platform/engine/math/rect.h"
#include "platform/engine/reflection.h"
#include "platform/engine/value.h"
#include "platform/toolkit/atlas.h"

struct lua_State;

namespace orlith {

class NUIAtlas final : public engine::ScriptBehaviour {
  ENGINE_SCRIPT(NUIAtlas, engine::ScriptBehaviour)

 public:
  enum class Coordinates : int32_t { Pixels = 0, TexCoords = 1 };

  // The older form of a record.
  struct Sprite {
    std::string name = "Sprite";
    engine::Rect outer{0, 0, 1, 1};
    engine::Rect inner{0, 0, 1, 1};
    bool rotated = false;
    // Fractions of the outer size.
    float paddingLeft = 0, paddingRight = 0, paddingTop = 0, paddingBottom = 0;
    bool hasPadding() const { return paddingLeft != 0 || paddingRight != 0 || paddingTop != 0 || paddingBottom != 0; }

    ENGINE_PLAIN(Sprite)
  };

  NUIAtlas();

  engine::Ref<engine::Material> material;
  std::vector<toolkit::SpriteData> mSprites;
  float mPixelSize = 1;
  engine::Ref<engine::Object> mReplacement;
  Coordinates mCoordinates = Coordinates::Pixels;
  std::vector<Sprite> sprites;
  int32_t mPMA = -1;
  // Looked up by string_view, without making a string.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  std::unordered_map<std::string, int32_t, NameHash, std::equal_to<>> mSpriteIndices;

  // What toolkit widgets are given.
  const engine::Ref<toolkit::Atlas>& face() const { return face_; }
  // The toolkit face of an atlas-like object: an Atlas itself or an NUIAtlas's face.
  static engine::Ref<toolkit::Atlas> AsAtlas(const engine::Object* o);

  engine::Ref<engine::Material> spriteMaterial() const;
  void set_spriteMaterial(engine::Ref<engine::Material> m);
  const std::vector<toolkit::SpriteData>& spriteList();
  void set_spriteList(std::vector<toolkit::SpriteData> list);
  engine::Ref<engine::Texture> texture() const;
  float pixelSize() const;
  void set_pixelSize(float s);
  bool premultipliedAlpha();
  engine::Ref<toolkit::Atlas> replacement() const;
  void set_replacement(engine::Ref<toolkit::Atlas> atlas);

  const toolkit::SpriteData* GetSprite(std::string_view name);
  std::vector<std::string> GetListOfSprites();
  std::vector<std::string> GetListOfSprites(std::string_view match);
  bool References(const toolkit::Atlas* atlas) const;
  void MarkAsChanged();
  void SortAlphabetically();
  void MarkSpriteListAsChanged();
  // Converts the legacy list (on the last NUIAtlas of the replacement chain);
  // whether it did.
  bool Upgrade();

  // The script class (the host's class step "NUIAtlas"): its declared public members.
  static void Register(lua_State* L);

 protected:
  void OnDestroy() override;
  void ReleaseHeld() override;

 private:
  class Face;
  // Script faces of the slots that take or give other shapes.
  engine::Value GetSpriteValue(std::string name);
  bool ReferencesObject(engine::Object* atlas) const;
  engine::Ref<engine::Object> replacementObject() const;
  void set_replacementObject(engine::Ref<engine::Object> atlas);
  std::vector<std::string> GetAllSprites() { return GetListOfSprites(); }
  std::vector<std::string> GetMatchingSprites(std::string match) { return GetListOfSprites(match); }
  std::vector<toolkit::SpriteData> spriteListCopy() { return spriteList(); }

  // The replacement as an atlas, without a handle: the forwarding test every slot
  // makes first, kept cheap for the fill pass.
  toolkit::Atlas* Forward() const;
  // Lists up to this long are searched without the index.
  static constexpr size_t kScanned = 8;
  static toolkit::Atlas* AsAtlasRaw(const engine::Object* o);

  engine::Ref<toolkit::Atlas> face_;
};

ENGINE_DECLARE_ENUM(NUIAtlas::Coordinates);

}  // namespace orlith
