// widgets/effects/cloth_fill.cpp
// The cloth's fill: texture coordinates of every grid point by resource kind, the
// points placed in the widget rectangle (tracks sampled at the current frame), and
// one quad per cell for each effect pass, then for the main image.
#include <cmath>
#include <vector>

#include "platform/engine/application.h"
#include "platform/engine/math/mathf.h"
#include "platform/toolkit/ui_geometry.h"
#include "widgets/effects/cloth.h"

namespace orlith {

using engine::Color;
using engine::Color32;
using engine::Ref;
using engine::Vector2;
using engine::Vector3;

namespace {

// A grid of (sepX + 1) x (sepY + 1) points, row by row from the bottom.
template <class T, class At>
void FillGrid(std::vector<T>& grid, size_t columns, size_t rows, At&& at) {
  // The points, the texture coordinates and the track indices share this numbering, k = row *
  // columns + column, so one k fetches everything a vertex needs.
  grid.resize(columns * rows);
  for (size_t i = 0; i < rows; ++i) {
    for (size_t j = 0; j < columns; ++j) grid[i * columns + j] = at(j, i);
  }
}

// The quads of one pass: per cell bottom-left, top-left, top-right, bottom-right.
template <class ColourAt>
void EmitCells(toolkit::UIGeometry& g, const std::vector<Vector3>& pos, const std::vector<Vector2>& uv, size_t columns,
               size_t rows, Vector2 offset, ColourAt&& colourAt) {
  const Vector3 shift(offset.x, offset.y, 0);
  // Both loops stop one short of the last point, since a cell needs its right and upper
  // neighbours. With 3 columns, the cell at j = 1, i = 0 takes points 1, 4, 5 and 2. Inner points
  // are emitted again for each cell that touches them.
  for (size_t i = 0; i + 1 < rows; ++i) {
    for (size_t j = 0; j + 1 < columns; ++j) {
      const size_t corners[4] = {i * columns + j, (i + 1) * columns + j, (i + 1) * columns + j + 1,
                                 i * columns + j + 1};
      for (size_t k : corners) g.AddRichVert(pos[k] + shift, colourAt(k), uv[k]);
    }
  }
}

}  // namespace

// All checks and lookups that can give up come before BeginFill, so an early return leaves g
// untouched. Keep new early exits above that call.
void NUICloth::OnFill(toolkit::UIGeometry& g) {
  if (mPoints.empty()) RebuildMesh();
  // Rest positions edited to another count than the grid's draw nothing.
  if (mPoints.empty() || static_cast<int64_t>(mPoints.size()) != PointCount()) return;
  const Ref<engine::Texture> tex = mainTexture();
  if (!tex.Live()) return;
  // The passes in addition to the main image. The size check counts them, so an outlined cloth
  // needs five times the vertices of a plain one.
  const int passes = mEffectStyle == Effect::Shadow ? 1 : mEffectStyle == Effect::Outline ? 4 : 0;
  if (!SizeFits(PassVertexCount() * (1 + passes))) return;

  const size_t columns = static_cast<size_t>(mSepX) + 1, rows = static_cast<size_t>(mSepY) + 1;
  const float sx = 1.0f / static_cast<float>(mSepX), sy = 1.0f / static_cast<float>(mSepY);
  Color base = color();
  base.a = finalAlpha();

  if (toolkit::Atlas* atlas = ResAtlas()) {
    // The sprite is copied once and kept, and so are the coordinates made from it below. This
    // method never clears either, so a change of sprite shows only after both are reset.
    if (!mSprite) {
      if (const toolkit::SpriteData* s = atlas->GetSprite(mValue)) mSprite = *s;
    }
    if (!mSprite) return;
    // The multiplication comes before the power curve, and the curve leaves alpha alone. Red 0.5
    // at alpha 0.5 becomes 0.25 here, then about 0.047 in linear colour space.
    if (atlas->premultipliedAlpha()) base = Color(base.r * base.a, base.g * base.a, base.b * base.a, base.a);
    if (engine::Application::colorSpace() == engine::ColorSpace::Linear) {
      base = Color(std::pow(base.r, 2.2f), std::pow(base.g, 2.2f), std::pow(base.b, 2.2f), base.a);
    }
    if (!mUVPoints) {
      const engine::Rect r =
          toolkit::PixelRectToUV(mSprite->x, mSprite->y, mSprite->width, mSprite->height, tex->width(), tex->height());
      const float du = r.width / static_cast<float>(mSepX), dv = r.height / static_cast<float>(mSepY);
      FillGrid(mUVPoints.emplace(), columns, rows, [&](size_t j, size_t i) {
        return Vector2(r.x + du * static_cast<float>(j), r.y + dv * static_cast<float>(i));
      });
    }
  } else if (engine::Font* font = ResFont()) {
    const char32_t c = FirstCharacter(mValue);
    engine::CharacterInfo info;
    // A glyph the font does not hold yet is requested with the whole text and looked up once more;
    // if it is still absent, this fill draws nothing.
    if (!font->GetCharacterInfo(c, info, mFontSize)) {
      font->RequestCharactersInTexture(mValue, mFontSize);
      if (!font->GetCharacterInfo(c, info, mFontSize)) return;
    }
    // The glyph moves with every rebuild of the font's texture: made anew each fill.
    FillGrid(mUVPoints.emplace(), columns, rows, [&](size_t j, size_t i) {
      // Blends the four corners: up the left and right edges by fi, then across by fj. Working
      // from corners instead of a rectangle keeps the mapping right for a glyph that lies turned
      // in the font texture.
      const float fi = static_cast<float>(i) / static_cast<float>(mSepY);
      const float fj = static_cast<float>(j) / static_cast<float>(mSepX);
      const Vector2 l = info.uvBottomLeft + (info.uvTopLeft - info.uvBottomLeft) * fi;
      const Vector2 r = info.uvBottomRight + (info.uvTopRight - info.uvBottomRight) * fi;
      return l + (r - l) * fj;
    });
  } else if (!mUVPoints) {
    const bool packed = tex == mPackTexture;
    FillGrid(mUVPoints.emplace(), columns, rows, [&](size_t j, size_t i) {
      const Vector2 p(sx * static_cast<float>(j), sy * static_cast<float>(i));
      return packed ? mPackMatrix.MultiplyPoint2x3(p) : p;
    });
  }
  // Each path to this point has filled mUVPoints, so the optional holds a value. Indexing by k
  // relies on one entry per grid point, so a change of mSepX or mSepY has to go with a reset of
  // mUVPoints.
  const std::vector<Vector2>& uv = *mUVPoints;

  const engine::Vector4 d = drawingDimensions();
  const float w = static_cast<float>(width()), h = static_cast<float>(height());
  const bool animated = HasAnimation();
  const int32_t frame = animated ? ClothPointFrame::TimeToFrame(mPlayTime) : 0;
  std::vector<Vector3> pos(mPoints.size());
  for (size_t k = 0; k < pos.size(); ++k) {
    Vector3 p = mPoints[k];
    // A point without a usable track, such as index -1, keeps its rest position.
    if (animated && k < mFrameIndexs.size()) {
      const int32_t t = mFrameIndexs[k];
      if (t >= 0 && static_cast<size_t>(t) < mFrames.size()) p = mFrames[static_cast<size_t>(t)].SampleFrame(frame);
    }
    // x and y are fractions of the widget's size while z is taken as is. With d.x = -50 and w =
    // 200, p.x = 0.25 lands at 0.
    pos[k] = Vector3(d.x + p.x * w, d.y + p.y * h, p.z);
  }

  const FillStart start = BeginFill(g);
  const size_t total = static_cast<size_t>(PassVertexCount()) * static_cast<size_t>(1 + passes);
  g.verts().reserve(g.verts().size() + total);
  g.uvs().reserve(g.uvs().size() + total);
  g.colors().reserve(g.colors().size() + total);
  // The effect quads go in before the main image so that the image is drawn over them. Their alpha
  // is scaled by finalAlpha, so they fade together with the widget.
  if (passes > 0) {
    Color e = mEffectColor;
    e.a *= finalAlpha();
    const Color32 effect(e);
    const auto flat = [effect](size_t) { return effect; };
    const float dx = mEffectDistance.x, dy = mEffectDistance.y;
    if (passes == 1) {
      EmitCells(g, pos, uv, columns, rows, {dx, dy}, flat);
    } else {
      for (const Vector2 o : {Vector2(dx, dy), Vector2(-dx, dy), Vector2(dx, -dy), Vector2(-dx, -dy)}) {
        EmitCells(g, pos, uv, columns, rows, o, flat);
      }
    }
  }
  if (mApplyGradient) {
    // The rest position's height, even while the point moves.
    const Color span = mGradientTop - mGradientBottom;
    // The clamp covers rest positions outside the rectangle: y = 1.3 takes the full top colour,
    // and y = 0.25 the bottom colour plus a quarter of the span.
    EmitCells(g, pos, uv, columns, rows, {0, 0}, [&](size_t k) {
      return Color32(base * (mGradientBottom + span * engine::Mathf::Clamp01(mPoints[k].y)));
    });
  } else {
    const Color32 flat(base);
    EmitCells(g, pos, uv, columns, rows, {0, 0}, [flat](size_t) { return flat; });
  }
  g.GenerateQuardIndices(start.vertex);
  EndFill(g, start);
}

}  // namespace orlith
