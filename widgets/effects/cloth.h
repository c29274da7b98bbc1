// widgets/effects/cloth.h
#pragma once
// NUICloth: one image stretched over a grid of control points, sepX + 1 columns by
// sepY + 1 rows. Each point has a rest position in the widget's unit square (0, 0
// its left-bottom corner) and may carry a key-frame track (ClothPointFrame) that
// moves it over time at 60 frames a second. The image is a sprite of an atlas, one
// character of a font, or a texture (which the packer may copy into a shared page:
// the cloth is its own pack holder). A new resource takes effect at the next
// update; a font whose glyph texture is rebuilt refills every cloth drawing from
// it. The fill (cloth_fill.cpp) writes plain vertices, no rich parameters.
//
// Grids are sized in 64 bits: one whose fill would pass the panel's 65,000
// vertices is never allocated and draws nothing (logged once per size). Tracks are
// plain records kept by value (scene files and copies carry them); scripts reach
// one through a handle of its own. Scripts know the class as "UICloth" and a track
// as "UICloth.PointFrame". Main thread only.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "assets/packing/packable.h"
#include "core/matrix2d.h"
#include "platform/engine/font.h"
#include "platform/engine/math/color.h"
#include "platform/engine/math/vector.h"
#include "platform/engine/value.h"
#include "platform/toolkit/atlas.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/widget.h"

struct lua_State;

namespace orlith {

// A key-frame track of one grid point: keys (frame, position) in rising frame
// order; the point's rest position when the track was made is the implicit key at
// frame 0. A plain record: the widget keeps its tracks by value, so scene files and
// copies carry them.
struct ClothPointFrame {
  ClothPointFrame() = default;
  ClothPointFrame(int32_t index, engine::Vector3 defPos) : mIndex(index), mDefPos(defPos) {}

  int32_t mIndex = 0;
  engine::Vector3 mDefPos;
  std::vector<engine::Vector3> mPoints;
  std::vector<int32_t> mFrames;
  int32_t mCount = 0;

  int32_t Index() const { return mIndex; }
  int32_t Count() const { return mCount; }
  engine::Vector3 SampleFrame(int32_t frame) const;
  void SetFramePoint(int32_t frame, engine::Vector3 pos);
  std::optional<engine::Vector3> GetFramePoint(int32_t frame) const;
  void DeleteFrame(int32_t frame);
  void DeleteFrameAfter(int32_t frame);
  void ClearFrame();
  std::string ToString() const;
  // Repairs keys that did not come from the editing operations: both arrays cut to
  // the shorter, keys stably sorted by frame, the count made their length. True
  // when anything changed.
  bool Validate();

  // Play time in seconds to a frame: round(t * 60), halves to even, computed in
  // double from the 32-bit product; saturating, NaN gives 0.
  static int32_t TimeToFrame(float seconds);

  ENGINE_PLAIN(ClothPointFrame)
};

class NUICloth;

// What scripts hold of a track: the live track of one point of one cloth, so an
// edit through it is an edit of the widget's track. One per track, handed out again
// while the track lasts; destroyed with the track (a script then reads nil).
class NUIClothFrame final : public engine::Object {
  ENGINE_OBJECT(NUIClothFrame, engine::Object)

 public:
  NUIClothFrame() = default;
  NUIClothFrame(NUICloth* cloth, int32_t point);

  // The track, or null once it or the cloth is gone.
  ClothPointFrame* Track() const;

 private:
  int32_t Index() const;
  int32_t Count() const;
  engine::Vector3 SampleFrame(int32_t frame) const;
  void SetFramePoint(int32_t frame, engine::Vector3 pos);
  engine::Value GetFramePoint(int32_t frame) const;
  void DeleteFrame(int32_t frame);
  void DeleteFrameAfter(int32_t frame);
  void ClearFrame();
  std::string ToString() const override;

  engine::Ref<NUICloth> cloth_;
  int32_t point_ = -1;
};

class NUICloth final : public toolkit::Widget, public IPackable {
  ENGINE_SCRIPT(NUICloth, toolkit::Widget)

 public:
  using PointFrame = ClothPointFrame;
  using Effect = toolkit::Label::Effect;
  static constexpr int64_t kMaxVertices = 65000;
  static constexpr int32_t kMaxFontSize = 256;

  NUICloth() = default;

  engine::Ref<engine::Object> mRes;
  engine::Ref<engine::Shader> mShader;
  std::string mValue;
  int32_t mSepX = 1;
  int32_t mSepY = 1;
  std::vector<engine::Vector3> mPoints;  // empty: none (a grid has at least 4)
  int32_t mFontSize = 32;
  Effect mEffectStyle = Effect::None;
  engine::Color mEffectColor{0, 0, 0, 1};
  engine::Vector2 mEffectDistance{1, 1};
  bool mApplyGradient = false;
  engine::Color mGradientTop{1, 1, 1, 1};
  engine::Color mGradientBottom{0.7f, 0.7f, 0.7f, 1};
  float mTotalPlayTime = 0;
  std::vector<PointFrame> mFrames;
  std::vector<int32_t> mFrameIndexs;  // empty: no animation
  bool loop = false;
  float playScale = 1;
  bool playOnAwake = true;
  std::optional<toolkit::SpriteData> mSprite;
  std::optional<std::vector<engine::Vector2>> mUVPoints;  // [row * (sepX + 1) + column]
  bool mResUpdate = true;
  bool mIsPlay = false;
  float mPlayTime = 0;
  bool mPackable = false;
  engine::Ref<engine::Texture> mPackTexture;
  Matrix2D mPackMatrix;

  // ---- settings
  const engine::Ref<engine::Object>& res() const { return mRes; }
  void set_res(engine::Ref<engine::Object> value);
  const std::string& value() const { return mValue; }
  void set_value(std::string text);
  int32_t fontSize() const { return mFontSize; }
  void set_fontSize(int32_t size);
  int32_t sepX() const { return mSepX; }
  void set_sepX(int32_t n) { SetSep(mSepX, n); }
  int32_t sepY() const { return mSepY; }
  void set_sepY(int32_t n) { SetSep(mSepY, n); }
  // The rest positions themselves (empty until the grid is built).
  std::vector<engine::Vector3>& points() { return mPoints; }
  const std::vector<engine::Vector3>& points() const { return mPoints; }
  bool applyGradient() const { return mApplyGradient; }
  void set_applyGradient(bool on);
  engine::Color gradientTop() const { return mGradientTop; }
  void set_gradientTop(engine::Color c) { SetGradient(mGradientTop, c); }
  engine::Color gradientBottom() const { return mGradientBottom; }
  void set_gradientBottom(engine::Color c) { SetGradient(mGradientBottom, c); }
  Effect effectStyle() const { return mEffectStyle; }
  void set_effectStyle(Effect e);
  engine::Color effectColor() const { return mEffectColor; }
  void set_effectColor(engine::Color c);
  engine::Vector2 effectDistance() const { return mEffectDistance; }
  void set_effectDistance(engine::Vector2 d);
  const std::optional<toolkit::SpriteData>& spriteData() const { return mSprite; }
  bool packable() const override;
  void set_packable(bool on);

  // ---- look
  engine::Ref<engine::Material> material() const override;
  void set_material(engine::Ref<engine::Material> m) override;
  engine::Ref<engine::Texture> mainTexture() const override;
  void set_mainTexture(engine::Ref<engine::Texture> t) override;
  engine::Ref<engine::Shader> shader() const override;
  void set_shader(engine::Ref<engine::Shader> s) override;

  // ---- pack holder
  engine::Texture* texture() const override;
  void OnPackTexture(int32_t texId, const Matrix2D& m2d) override;
  engine::Object* PackableObject() override { return this; }

  // ---- playback
  void Play() { mIsPlay = true; }
  void Pause() { mIsPlay = false; }
  void Stop() {
    mIsPlay = false;
    mPlayTime = 0;
  }
  bool isPlaying() const { return mIsPlay; }
  float playTime() const { return mPlayTime; }
  float totalPlayTime() const { return mTotalPlayTime; }
  void set_totalPlayTime(float seconds);

  void RebuildMesh();
  void UpdateRes();
  void MakePixelPerfect() override;

  // ---- key frames (cloth_frames.cpp)
  bool HasAnimation() const { return !mFrameIndexs.empty(); }
  void CreatAnimation();
  void DeleteAnimation();
  // The point's track (valid until the next track edit of the widget), or null.
  PointFrame* GetKeyFrame(int32_t index);
  const PointFrame* GetKeyFrame(int32_t index) const;
  void AddKeyFrame(int32_t index, int32_t frame, engine::Vector3 pos);
  void DeleteKeyFrame(int32_t index, int32_t frame);
  void TrimPointFrame();
  // Repairs a grid and tracks that did not come from the editing operations (a
  // scene file's): rest positions of the wrong count are dropped (rebuilt at the
  // next update), a track index outside the tracks becomes -1, and so does an
  // index list of the wrong count; each track's keys are validated. Logged.
  void ValidateSaved();

  // ---- fill (cloth_fill.cpp)
  void OnFill(toolkit::UIGeometry& g) override;
  // 64-bit counts of one grid: its points and the vertices of one pass.
  // Capped so that five passes' worth still fits 64 bits.
  int64_t PointCount() const { return (int64_t{mSepX} + 1) * (int64_t{mSepY} + 1); }
  int64_t PassVertexCount() const {
    return 4 * std::min(int64_t{mSepX} * int64_t{mSepY}, std::numeric_limits<int64_t>::max() / 20);
  }

  // The cloths initialised and not disabled, for the font-rebuild handler.
  static const std::vector<engine::Ref<NUICloth>>& list();
  static void Register(lua_State* L);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnInit() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Start() override;
  void Update() override;
  void ReleaseHeld() override;

 private:
  enum class Kind { None, Atlas, Font, Texture, Other };
  // The resource's kind; a destroyed resource is none.
  Kind ResKind() const;
  toolkit::Atlas* ResAtlas() const;
  engine::Font* ResFont() const;
  void SetSep(int32_t& field, int32_t n);
  void SetGradient(engine::Color& field, engine::Color c);
  // Out of the panel (it joins again at its next update) and marked changed.
  void Rejoin();
  // False, logged once per size, when the grid or its fill is too large.
  bool SizeFits(int64_t vertices);
  static void OnFontRebuild(const engine::Ref<engine::Font>& font);
  // The first code point of a UTF-8 text (0 when empty), and its byte length.
  static char32_t FirstCharacter(const std::string& text, size_t* length = nullptr);
  static std::vector<engine::Ref<NUICloth>>& List();
  void Join();
  void Leave();
  engine::Value ScriptSpriteData() const;
  engine::Ref<engine::Texture> ScriptTexture() const { return engine::Ref<engine::Texture>(texture()); }
  // The point's script handle, made on first need; nil without a track.
  engine::Value ScriptKeyFrame(int32_t index);
  // The handles of points whose track went are destroyed.
  void DropStaleHandles();
  std::vector<engine::Ref<NUIClothFrame>> handles_;  // by point, as asked for

  int64_t loggedSize_ = -1;
};

}  // namespace orlith
