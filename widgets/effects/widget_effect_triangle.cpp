// WidgetEffect::Triangle: one widget triangle at a time against the cutting
// triangle F, collecting W's corners inside F, the crossings of W's edges with F,
// then F's corners inside W; uvs and colours come from W's affine coordinates.

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "platform/engine/log.h"
#include "platform/engine/math/mathf.h"
#include "widgets/effects/widget_effect.h"

namespace orlith {

using engine::Color32;
using engine::Vector2;
using engine::Vector3;
using InPoint = WidgetEffect::InPoint;

namespace {

// Negative when b points clockwise from a; the sign tests and the affine map below both build on
// this.
float Cross(Vector2 a, Vector2 b) { return a.x * b.y - a.y * b.x; }
float SqrDist(Vector2 a, Vector2 b) { return (a - b).sqrMagnitude(); }
// Approximate, so one corner reached through two edges counts as a single point despite rounding.
bool Same(Vector2 a, Vector2 b) { return engine::Mathf::Approximately(a.x, b.x) && engine::Mathf::Approximately(a.y, b.y); }
bool Finite(Vector2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// On an edge counts as inside; clockwise corners enclose their interior.
bool Inside(Vector2 p, const std::array<Vector2, 3>& t) {
  for (int k = 0; k < 3; ++k) {
    // Written as a negation so that a NaN fails. With corners (0,0), (0,1), (1,1) and p (0.25,
    // 0.75), the first edge gives 0 * 0.75 - 1 * 0.25 = -0.25, which passes. Counter-clockwise
    // corners would reject their own interior.
    if (!(Cross(t[(k + 1) % 3] - t[k], p - t[k]) <= 0)) return false;
  }
  return true;
}

bool Within(float v, float a, float b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// Vertical segments first; equal slopes never meet; both ranges include their ends.
bool Intersect(Vector2 a1, Vector2 a2, Vector2 b1, Vector2 b2, Vector2& out) {
  float x = 0, y = 0;
  // Vertical segments have no finite slope, so they are split off before any division by a
  // difference in x.
  if (a1.x == a2.x) {
    if (b1.x == b2.x) return false;
    const float sB = (b2.y - b1.y) / (b2.x - b1.x);
    x = a1.x;
    y = b1.y + (a1.x - b1.x) * sB;
  } else if (b1.x == b2.x) {
    const float sA = (a2.y - a1.y) / (a2.x - a1.x);
    x = b1.x;
    y = a1.y + (b1.x - a1.x) * sA;
  } else {
    const float sA = (a2.y - a1.y) / (a2.x - a1.x), sB = (b2.y - b1.y) / (b2.x - b1.x);
    // Overlapping edges on one line report no crossing either; their shared ends enter the polygon
    // through the Inside tests instead.
    if (sA == sB) return false;
    // Equates the two lines by slope and intercept. (0,0)-(2,2) and (0,2)-(2,0) have slopes 1 and
    // -1 and intercepts 0 and 2, so x = 2 / 2 = 1 and y = 1.
    x = ((b1.y - b1.x * sB) - (a1.y - a1.x * sA)) / (sA - sB);
    y = (a1.y - a1.x * sA) + sA * x;
  }
  if (!Within(x, a1.x, a2.x) || !Within(x, b1.x, b2.x) || !Within(y, a1.y, a2.y) || !Within(y, b1.y, b2.y)) {
    return false;
  }
  out = Vector2(x, y);
  return true;
}

// Clips every widget triangle W against one cutting triangle F and appends the polygons to `out`,
// whose four lists must already exist when Run starts. The p_, pu_ and pc_ lists are scratch for
// the current W and stay parallel: index i is one point in all three.
class Clipper {
 public:
  Clipper(std::span<const Vector2> cut, WidgetEffect::Triangle& out) : out_(out) {
    std::copy(cut.begin(), cut.end(), f_.begin());
    fMin_ = Vector2(std::min({f_[0].x, f_[1].x, f_[2].x}), std::min({f_[0].y, f_[1].y, f_[2].y}));
    fMax_ = Vector2(std::max({f_[0].x, f_[1].x, f_[2].x}), std::max({f_[0].y, f_[1].y, f_[2].y}));
  }

  void Run(std::span<const Vector3> positions, std::span<const Vector2> uvs, std::span<const Color32> colours) {
    // Non-finite corners cover nothing.
    if (!Finite(f_[0]) || !Finite(f_[1]) || !Finite(f_[2])) return;
    const size_t n = std::min({positions.size(), uvs.size(), colours.size()});
    // Whole quads only: ten vertices are read as two quads and the last two are ignored. Each quad
    // splits into corners 0, 1, 2 and 2, 3, 0.
    for (size_t o = 0; o + 3 < n; o += 4) {
      for (const std::array<size_t, 3>& idx : {std::array<size_t, 3>{o, o + 1, o + 2}, {o + 2, o + 3, o}}) {
        for (int k = 0; k < 3; ++k) {
          vs_[k] = Vector2(positions[idx[k]].x, positions[idx[k]].y);
          us_[k] = uvs[idx[k]];
          cs_[k] = colours[idx[k]];
        }
        ClipOne();
      }
    }
  }

 private:
  void ClipOne() {
    p_.clear();
    pu_.clear();
    pc_.clear();
    if (!Mappable()) return;
    const Vector2 wMin(std::min({vs_[0].x, vs_[1].x, vs_[2].x}), std::min({vs_[0].y, vs_[1].y, vs_[2].y}));
    const Vector2 wMax(std::max({vs_[0].x, vs_[1].x, vs_[2].x}), std::max({vs_[0].y, vs_[1].y, vs_[2].y}));
    // A cheap rejection by bounding boxes; the strict comparisons also drop boxes that merely
    // touch, where no area is shared.
    if (wMin.x < fMax_.x && wMax.x > fMin_.x && wMin.y < fMax_.y && wMax.y > fMin_.y) {
      int32_t e = 0;
      if (Inside(vs_[0], f_)) Append(vs_[0], us_[0], cs_[0]);
      // Walks W's outline: the crossings on edge k, nearest to its start first, then the corner at
      // its end if that lies inside F. Corner 0 was handled above, so the last edge adds none.
      for (int k = 0; k < 3; ++k) {
        const int32_t found = CalculateIntersection(vs_[k], vs_[(k + 1) % 3]);
        for (int32_t c = 0; c < found; ++c) {
          if (InP(ips_[c].point)) continue;
          AddData(ips_[c].point);
          // Remembers the F edge crossed last, so that the corner search below starts at that
          // edge's first corner.
          e = ips_[c].index;
        }
        const int next = k + 1;
        if (next < 3 && Inside(vs_[next], f_) && !InP(vs_[next])) Append(vs_[next], us_[next], cs_[next]);
      }
      for (int32_t k = 0; k < 3; ++k) {
        const Vector2 corner = f_[static_cast<size_t>((e + k) % 3)];
        if (Inside(corner, vs_) && !InP(corner)) AddData(corner);
      }
    }
    // Fewer than three points means W and F only touch. Three form the same triangle in any order,
    // so sorting starts at four.
    if (p_.size() < 3) return;
    if (p_.size() >= 4) OrderClockwise();
    for (size_t i = 0; i < p_.size(); ++i) {
      out_.verts->push_back(Vector3(p_[i].x, p_[i].y, 0));
      out_.uvs->push_back(pu_[i]);
      out_.cols->push_back(pc_[i]);
    }
    // Polygons lie back to back in the lists, so the counts are the only record of where each one
    // ends.
    out_.counts->push_back(static_cast<int32_t>(p_.size()));
  }

  // The affine map of W needs finite corners and a non-zero, finite area.
  bool Mappable() {
    if (!Finite(vs_[0]) || !Finite(vs_[1]) || !Finite(vs_[2])) return false;
    const Vector2 e1 = vs_[1] - vs_[0], e2 = vs_[2] - vs_[0];
    // The sine of the angle between the two edges, so each den is an edge length times that sine.
    // AddData divides by both, which is why zero is refused.
    const float c = Cross(e1.normalized(), e2.normalized());
    den1_ = e1.magnitude() * c;
    den2_ = e2.magnitude() * c;
    return std::isfinite(den1_) && std::isfinite(den2_) && den1_ != 0 && den2_ != 0;
  }

  bool InP(Vector2 q) const {
    return std::any_of(p_.begin(), p_.end(), [&](Vector2 p) { return Same(p, q); });
  }

  void Append(Vector2 p, Vector2 uv, Color32 c) {
    p_.push_back(p);
    pu_.push_back(uv);
    pc_.push_back(c);
  }

  static uint8_t Channel(float c0, float c1, float c2, float u, float v) {
    // Rounding absorbs a small overshoot, 255.3 becoming 255; the mask keeps the low eight bits
    // and doesn't clamp.
    return static_cast<uint8_t>(engine::Mathf::RoundToInt(c0 + u * (c1 - c0) + v * (c2 - c0)) & 0xFF);
  }

  void AddData(Vector2 q) {
    const Vector2 k1 = (vs_[1] - vs_[0]).normalized(), k2 = (vs_[2] - vs_[0]).normalized(), d = q - vs_[0];
    // Solves q = vs_[0] + u * e1 + v * e2. For W (0,0), (0,2), (2,2) and q (1, 1.5), u is 0.25 and
    // v 0.5: 0.25 * (0,2) + 0.5 * (2,2) = (1, 1.5).
    const float u = Cross(d, k2) / den1_, v = Cross(k1, d) / den2_;
    if (!std::isfinite(u) || !std::isfinite(v)) return;  // beyond float range: covers nothing sound
    if (p_.size() >= 2 && Same(q, p_.front())) return;
    if (!p_.empty() && Same(q, p_.back())) return;
    const Vector2 uv = us_[0] + (us_[1] - us_[0]) * u + (us_[2] - us_[0]) * v;
    const Color32 c(Channel(cs_[0].r, cs_[1].r, cs_[2].r, u, v), Channel(cs_[0].g, cs_[1].g, cs_[2].g, u, v),
                    Channel(cs_[0].b, cs_[1].b, cs_[2].b, u, v), Channel(cs_[0].a, cs_[1].a, cs_[2].a, u, v));
    Append(q, uv, c);
  }

  // At most two crossings of l1-l2 with F, nearest to l1 first, into ips_.
  int32_t CalculateIntersection(Vector2 l1, Vector2 l2) {
    // True when b, the second argument, is strictly nearer to l1 than a.
    auto nearer = [&](const InPoint& a, const InPoint& b) { return SqrDist(b.point, l1) < SqrDist(a.point, l1); };
    auto midDist = [&](int32_t edge) {
      return SqrDist((f_[static_cast<size_t>(edge)] + f_[static_cast<size_t>((edge + 1) % 3)]) * 0.5f, l1);
    };
    auto both = [&](const InPoint& first, const InPoint& second) {
      // `second` leads only when strictly nearer.
      ips_[0] = nearer(first, second) ? second : first;
      ips_[1] = nearer(first, second) ? first : second;
      return 2;
    };
    Vector2 p0, p1, p2;
    const bool h0 = Intersect(l1, l2, f_[0], f_[1], p0), h1 = Intersect(l1, l2, f_[1], f_[2], p1);
    // A segment crosses the outline of a triangle at no more than two separate points, so the
    // third edge needs no test here.
    if (h0 && h1 && !Same(p0, p1)) return both(InPoint(0, p0), InPoint(1, p1));
    std::optional<InPoint> cand;
    if (h0 && h1) {
      // Both edges were hit at their common corner. One crossing is kept, credited to the edge
      // whose midpoint is nearer to l1; a tie goes to edge 0.
      cand = midDist(1) < midDist(0) ? InPoint(1, p1) : InPoint(0, p0);
    } else if (h0) {
      cand = InPoint(0, p0);
    } else if (h1) {
      cand = InPoint(1, p1);
    }
    if (!Intersect(l1, l2, f_[2], f_[0], p2)) {
      if (!cand) return 0;
      ips_[0] = *cand;
      return 1;
    }
    if (!cand) {
      ips_[0] = InPoint(2, p2);
      return 1;
    }
    if (!Same(p2, cand->point)) return both(*cand, InPoint(2, p2));
    // The same choice for a corner shared with edge 2; a tie keeps the earlier candidate.
    ips_[0] = midDist(cand->index) > midDist(2) ? InPoint(2, p2) : *cand;
    return 1;
  }

  // Clockwise about the centroid, from the first point (a polygon found in order
  // stays as it is): a fan over it then covers it without holes.
  void OrderClockwise() {
    double cx = 0, cy = 0;
    for (Vector2 p : p_) cx += p.x, cy += p.y;
    cx /= static_cast<double>(p_.size());
    cy /= static_cast<double>(p_.size());
    const double twoPi = 6.283185307179586;
    const double a0 = std::atan2(p_[0].y - cy, p_[0].x - cx);
    std::vector<double> turn(p_.size());
    for (size_t i = 0; i < p_.size(); ++i) {
      // The clockwise turn from the first point, brought into 0 to 2 pi. If that point lies at 90
      // degrees, one at 0 turns by 90 and one at 180 gives -90, hence 270.
      const double d = a0 - std::atan2(p_[i].y - cy, p_[i].x - cx);
      turn[i] = i == 0 ? 0 : (d < 0 ? d + twoPi : d);
    }
    std::vector<size_t> order(p_.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // Stable, so points with equal turns keep the order in which they were found.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return turn[a] < turn[b]; });
    // Copies, because reordering in place would overwrite entries still to be read.
    const std::vector<Vector2> p = p_, u = pu_;
    const std::vector<Color32> c = pc_;
    for (size_t i = 0; i < order.size(); ++i) {
      p_[i] = p[order[i]];
      pu_[i] = u[order[i]];
      pc_[i] = c[order[i]];
    }
  }

  WidgetEffect::Triangle& out_;
  std::array<Vector2, 3> f_{};
  Vector2 fMin_, fMax_;
  std::array<Vector2, 3> vs_{}, us_{};
  std::array<Color32, 3> cs_{};
  // Only the entries counted by CalculateIntersection's last result are current; the others are
  // left from earlier edges.
  std::array<InPoint, 2> ips_{};
  float den1_ = 0, den2_ = 0;
  std::vector<Vector2> p_, pu_;
  std::vector<Color32> pc_;
};

}  // namespace

WidgetEffect::Triangle::Triangle(std::span<const Vector2> cut, std::span<const Vector3> positions,
                                 std::span<const Vector2> uvs, std::span<const Color32> colours) {
  // Clipper copies the cut into an array of three, so any other size has to stop here.
  if (cut.size() != 3) {
    engine::Log::Warning("Creat Triangle need 3 points");
    return;
  }
  // Created before the clipping, which appends through these optionals without checking them.
  verts.emplace();
  this->uvs.emplace();
  cols.emplace();
  counts.emplace();
  Clipper(cut, *this).Run(positions, uvs, colours);
  // A polygon brings at least three points, so this means nothing was covered; counts then stays
  // as an empty list.
  if (verts->size() <= 2) {
    verts.reset();
    this->uvs.reset();
    cols.reset();
  }
}

}  // namespace orlith
