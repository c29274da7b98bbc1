// widgets/effects/cloth_frames.cpp
// The cloth's key-frame tracks: sampling and editing one track, and the widget's
// track list (one track index per grid point, -1 for none).
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <string>

#include "fmt/format.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/math/mathf.h"
#include "platform/engine/reflection.h"
#include "widgets/effects/cloth.h"

namespace orlith {

using engine::Vector3;

ENGINE_DEFINE_TYPE(NUIClothFrame, "Orlith.NUICloth.PointFrame", "Orlith.Widgets")

ENGINE_REFLECT_PLAIN(ClothPointFrame, "Orlith.NUICloth+PointFrame", "Orlith.Widgets") {
  using F = ClothPointFrame;
  r.Field("mIndex", &F::mIndex, engine::Visibility::Private);
  r.Field("mDefPos", &F::mDefPos, engine::Visibility::Private);
  r.Field("mPoints", &F::mPoints, engine::Visibility::Private);
  r.Field("mFrames", &F::mFrames, engine::Visibility::Private);
  r.Field("mCount", &F::mCount, engine::Visibility::Private);
}

ENGINE_REFLECT(NUIClothFrame) {
  using F = NUIClothFrame;
  r.Property("Index", &F::Index);
  r.Property("Count", &F::Count);
  r.Method("SampleFrame", &F::SampleFrame);
  r.Method("SetFramePoint", &F::SetFramePoint);
  r.Method("GetFramePoint", &F::GetFramePoint);
  r.Method("DeleteFrame", &F::DeleteFrame);
  r.Method("DeleteFrameAfter", &F::DeleteFrameAfter);
  r.Method("ClearFrame", &F::ClearFrame);
  r.Method("ToString", &F::ToString);
}

// ---- one track

int32_t ClothPointFrame::TimeToFrame(float seconds) {
  // Sixty frames make a second, rounded to the nearest: 0.51 s is 30.6 and gives frame 31. NaN is
  // sorted out before the cast, which has no defined result for it, and the clamp does the same
  // for infinities and very long times.
  const double f = std::nearbyint(static_cast<double>(seconds * 60.0f));
  if (std::isnan(f)) return 0;
  return static_cast<int32_t>(std::clamp(f, double{std::numeric_limits<int32_t>::min()},
                                         double{std::numeric_limits<int32_t>::max()}));
}

// Before the first key the point moves from mDefPos towards it, between keys it moves in a
// straight line, and after the last it stays. With keys at 10 (A) and 20 (B), frame 5 is halfway
// from mDefPos to A, 15 halfway from A to B, and 25 is B.
Vector3 ClothPointFrame::SampleFrame(int32_t frame) const {
  // The keys in reach: a count that disagrees with the arrays reads no further.
  const size_t n = std::min({static_cast<size_t>(std::max(mCount, 0)), mFrames.size(), mPoints.size()});
  if (n < 1) return mDefPos;
  // Has to come before the search: it guarantees that some key lies past the frame, so lower_bound
  // finds one within the first n. It also settles a track with a single key for frames at or after
  // that key.
  if (frame >= mFrames[n - 1]) return mPoints[n - 1];
  if (frame <= mFrames[0]) {
    // A first key at or below frame 0 has no lead-in, and returning here also keeps zero out of
    // the division. For a later first key, negative frames clamp to mDefPos.
    if (mFrames[0] <= 0) return mPoints[0];
    const float t = engine::Mathf::Clamp01(static_cast<float>(frame) / static_cast<float>(mFrames[0]));
    return mDefPos + (mPoints[0] - mDefPos) * t;
  }
  // The first key from 1 on at or past the frame (keys are in order; f0 < frame <= fn-1).
  const size_t i = static_cast<size_t>(
      std::lower_bound(mFrames.begin() + 1, mFrames.begin() + static_cast<std::ptrdiff_t>(n), frame) - mFrames.begin());
  // In 64 bits: frames far apart do not wrap.
  const float t = engine::Mathf::Clamp01(static_cast<float>(int64_t{frame} - mFrames[i - 1]) /
                                         static_cast<float>(int64_t{mFrames[i]} - mFrames[i - 1]));
  // The search leaves mFrames[i - 1] < frame <= mFrames[i], so the divisor is at least 1 even
  // where two keys share a frame number.
  return mPoints[i - 1] + (mPoints[i] - mPoints[i - 1]) * t;
}

// Replaces the key at this frame or inserts one at its sorted place, which keeps the order the
// binary searches depend on. mFrames and mPoints must have equal lengths on entry.
void ClothPointFrame::SetFramePoint(int32_t frame, Vector3 pos) {
  const auto at = std::lower_bound(mFrames.begin(), mFrames.end(), frame);
  const auto i = at - mFrames.begin();
  if (at != mFrames.end() && *at == frame) {
    mPoints[static_cast<size_t>(i)] = pos;
    return;
  }
  // The insert invalidates the iterator, which is why the position was saved as a number for the
  // second array.
  mFrames.insert(at, frame);
  mPoints.insert(mPoints.begin() + i, pos);
  mCount = static_cast<int32_t>(mFrames.size());
}

// Finds exact keys only and does not interpolate. The linear search also works on keys that are
// out of order, and the first of several equal frames wins.
std::optional<Vector3> ClothPointFrame::GetFramePoint(int32_t frame) const {
  for (size_t i = 0; i < mFrames.size() && i < mPoints.size(); ++i) {
    if (mFrames[i] == frame) return mPoints[i];
  }
  return std::nullopt;
}

// Removes one key at most. A track that loses its last key stays in the widget's list until
// TrimPointFrame runs.
void ClothPointFrame::DeleteFrame(int32_t frame) {
  const auto at = std::find(mFrames.begin(), mFrames.end(), frame);
  if (at == mFrames.end()) return;
  const auto i = at - mFrames.begin();
  mFrames.erase(at);
  mPoints.erase(mPoints.begin() + i);
  mCount = static_cast<int32_t>(mFrames.size());
}

void ClothPointFrame::DeleteFrameAfter(int32_t frame) {
  // upper_bound keeps a key that sits on the frame itself: keys 0, 10, 20 cut at 10 leave 0 and
  // 10.
  const auto keep = std::upper_bound(mFrames.begin(), mFrames.end(), frame) - mFrames.begin();
  if (static_cast<size_t>(keep) == mFrames.size()) return;
  mFrames.resize(static_cast<size_t>(keep));
  mPoints.resize(static_cast<size_t>(keep));
  mCount = static_cast<int32_t>(keep);
}

// mIndex and mDefPos stay, so the track still belongs to its point and samples to the rest
// position until it gets new keys.
void ClothPointFrame::ClearFrame() {
  mFrames.clear();
  mPoints.clear();
  mCount = 0;
}

std::string ClothPointFrame::ToString() const {
  return fmt::format("index = {}  frames[{}]  defPos ={}", mIndex, fmt::join(mFrames, ","), mDefPos.ToString());
}

// Brings a track into the state the other methods rely on: arrays of equal length, ascending
// frames and a matching mCount. Returns whether anything had to change.
bool ClothPointFrame::Validate() {
  bool changed = false;
  const size_t n = std::min(mFrames.size(), mPoints.size());
  // The cut to the shorter length comes first because the sort below uses one set of indices for
  // both arrays.
  if (mFrames.size() != n || mPoints.size() != n) {
    mFrames.resize(n);
    mPoints.resize(n);
    changed = true;
  }
  if (!std::is_sorted(mFrames.begin(), mFrames.end())) {
    std::vector<size_t> order(n);
    std::iota(order.begin(), order.end(), size_t{0});
    // Sorts positions instead of values so that each point follows its frame: frames 20, 10 give
    // order 1, 0. The stable sort leaves equal frames in their stored sequence.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return mFrames[a] < mFrames[b]; });
    std::vector<int32_t> frames(n);
    std::vector<Vector3> points(n);
    for (size_t k = 0; k < n; ++k) frames[k] = mFrames[order[k]], points[k] = mPoints[order[k]];
    mFrames = std::move(frames);
    mPoints = std::move(points);
    changed = true;
  }
  if (mCount != static_cast<int32_t>(n)) {
    mCount = static_cast<int32_t>(n);
    changed = true;
  }
  return changed;
}

// ---- the script's handle

NUIClothFrame::NUIClothFrame(NUICloth* cloth, int32_t point) : cloth_(cloth), point_(point) {}

// The handle keeps the cloth and the point number, never a track pointer, because mFrames moves
// its elements when it grows or is trimmed. Each call looks the track up again, and the methods
// below fall back to neutral results when it is gone.
ClothPointFrame* NUIClothFrame::Track() const { return cloth_.Live() ? cloth_->GetKeyFrame(point_) : nullptr; }

int32_t NUIClothFrame::Index() const {
  const ClothPointFrame* t = Track();
  return t ? t->Index() : 0;
}

int32_t NUIClothFrame::Count() const {
  const ClothPointFrame* t = Track();
  return t ? t->Count() : 0;
}

Vector3 NUIClothFrame::SampleFrame(int32_t frame) const {
  const ClothPointFrame* t = Track();
  return t ? t->SampleFrame(frame) : Vector3();
}

void NUIClothFrame::SetFramePoint(int32_t frame, Vector3 pos) {
  if (ClothPointFrame* t = Track()) t->SetFramePoint(frame, pos);
}

// An empty value stands both for a missing track and for a frame without a key.
engine::Value NUIClothFrame::GetFramePoint(int32_t frame) const {
  const ClothPointFrame* t = Track();
  const std::optional<Vector3> p = t ? t->GetFramePoint(frame) : std::nullopt;
  return p ? engine::Value(*p) : engine::Value();
}

// Deleting through the handle, here and in the two methods below, does not trim the widget's list.
// An emptied track therefore stays attached and can take new keys through the same handle.
void NUIClothFrame::DeleteFrame(int32_t frame) {
  if (ClothPointFrame* t = Track()) t->DeleteFrame(frame);
}

void NUIClothFrame::DeleteFrameAfter(int32_t frame) {
  if (ClothPointFrame* t = Track()) t->DeleteFrameAfter(frame);
}

void NUIClothFrame::ClearFrame() {
  if (ClothPointFrame* t = Track()) t->ClearFrame();
}

std::string NUIClothFrame::ToString() const {
  const ClothPointFrame* t = Track();
  return t ? t->ToString() : engine::Object::ToString();
}

// ---- the widget's tracks

void NUICloth::CreatAnimation() {
  if (HasAnimation()) return;
  mFrames.clear();
  // Each point starts without a track; AddKeyFrame makes one when the point gets its first key.
  mFrameIndexs.assign(mPoints.size(), -1);
  DropStaleHandles();
}

void NUICloth::DeleteAnimation() {
  mIsPlay = false;
  mPlayTime = 0;
  mFrames.clear();
  mFrameIndexs.clear();
  mTotalPlayTime = 0;
  // Runs after the lists are cleared, since a handle counts as stale only once its track lookup
  // fails.
  DropStaleHandles();
  MarkAsChanged();
}

// Goes from point to track in two steps, each with its own bounds check, and -1 fails the second.
// The pointer holds only until mFrames is next changed.
const NUICloth::PointFrame* NUICloth::GetKeyFrame(int32_t index) const {
  if (index < 0 || static_cast<size_t>(index) >= mFrameIndexs.size()) return nullptr;
  const int32_t t = mFrameIndexs[static_cast<size_t>(index)];
  if (t < 0 || static_cast<size_t>(t) >= mFrames.size()) return nullptr;
  return &mFrames[static_cast<size_t>(t)];
}

NUICloth::PointFrame* NUICloth::GetKeyFrame(int32_t index) {
  return const_cast<PointFrame*>(static_cast<const NUICloth*>(this)->GetKeyFrame(index));
}

engine::Value NUICloth::ScriptKeyFrame(int32_t index) {
  if (!GetKeyFrame(index)) return engine::Value();
  const size_t i = static_cast<size_t>(index);
  if (handles_.size() <= i) handles_.resize(i + 1);
  // One handle per point is made on demand and reused while it lives, so repeated requests from
  // script get the same object.
  if (!handles_[i].Live()) handles_[i] = engine::New<NUIClothFrame>(this, index);
  return engine::Value(engine::Ref<engine::Object>(handles_[i].Get()));
}

void NUICloth::DropStaleHandles() {
  for (size_t i = 0; i < handles_.size(); ++i) {
    if (handles_[i].Live() && !GetKeyFrame(static_cast<int32_t>(i))) {
      handles_[i]->DestroyImmediate();
      handles_[i] = {};
    }
  }
}

void NUICloth::AddKeyFrame(int32_t index, int32_t frame, Vector3 pos) {
  // mFrameIndexs has no entries until an animation exists, so without one the call ends here.
  if (mPoints.empty() || index < 0 || static_cast<size_t>(index) >= mFrameIndexs.size() ||
      static_cast<size_t>(index) >= mPoints.size()) {
    return;
  }
  // The reference stays valid through emplace_back, which grows mFrames and not mFrameIndexs.
  int32_t& slot = mFrameIndexs[static_cast<size_t>(index)];
  if (slot < 0 || static_cast<size_t>(slot) >= mFrames.size()) {
    mFrames.emplace_back(index, mPoints[static_cast<size_t>(index)]);
    slot = static_cast<int32_t>(mFrames.size() - 1);
  }
  mFrames[static_cast<size_t>(slot)].SetFramePoint(frame, pos);
}

void NUICloth::DeleteKeyFrame(int32_t index, int32_t frame) {
  PointFrame* f = mPoints.empty() ? nullptr : GetKeyFrame(index);
  if (!f) return;
  f->DeleteFrame(frame);
  // The trim may move or remove the track f points to, so f must not be used after it.
  if (f->mCount == 0) TrimPointFrame();
}

void NUICloth::TrimPointFrame() {
  if (!HasAnimation()) return;
  // An index outside the point list cannot be written back; such a track goes.
  const auto entry = [&](const PointFrame& f) -> int32_t* {
    if (f.mIndex < 0 || static_cast<size_t>(f.mIndex) >= mFrameIndexs.size()) return nullptr;
    return &mFrameIndexs[static_cast<size_t>(f.mIndex)];
  };
  // Packs the remaining tracks to the front and rewrites their points' indices. If points 4, 5 and
  // 6 own tracks 0, 1 and 2 and track 1 is empty, the indices become 0, -1 and 1.
  size_t w = 0;
  for (size_t s = 0; s < mFrames.size(); ++s) {
    int32_t* at = entry(mFrames[s]);
    if (!at) continue;
    if (mFrames[s].mCount == 0) {
      *at = -1;
      continue;
    }
    // w never passes s, so no unread track is overwritten, and the test avoids moving a track into
    // itself.
    if (w != s) mFrames[w] = std::move(mFrames[s]);
    *at = static_cast<int32_t>(w++);
  }
  mFrames.resize(w);
  DropStaleHandles();
}

void NUICloth::set_totalPlayTime(float seconds) {
  if (!(seconds >= 0)) seconds = 0;  // NaN too
  if (seconds == mTotalPlayTime) return;
  mTotalPlayTime = seconds;
  if (mFrames.empty()) return;
  // Shortening cuts keys for good: at 2 s all keys past frame 120 go, and a longer time set later
  // does not bring them back.
  const int32_t last = ClothPointFrame::TimeToFrame(seconds);
  bool emptied = false;
  for (PointFrame& f : mFrames) {
    f.DeleteFrameAfter(last);
    emptied = emptied || f.mCount == 0;
  }
  // Trimming waits until the loop has ended because it moves and removes the elements being
  // walked.
  if (emptied) TrimPointFrame();
}

// The order matters: the separations are corrected before PointCount is used, points are checked
// against the grid, track indices against the points, and then each index against the tracks.
void NUICloth::ValidateSaved() {
  const std::string where = "NUICloth " + gameObject()->name() + ": ";
  mSepX = std::max(mSepX, 1);
  mSepY = std::max(mSepY, 1);
  mFontSize = std::clamp(mFontSize, 0, kMaxFontSize);
  if (!mPoints.empty() && static_cast<int64_t>(mPoints.size()) != PointCount()) {
    engine::Log::Error(where + std::to_string(mPoints.size()) + " rest positions for " + std::to_string(PointCount()) +
                       " grid points; the grid is rebuilt");
    // The tracks go too, as they belong to points of the old grid. OnFill rebuilds the mesh when
    // it finds mPoints empty.
    mPoints.clear();
    mFrameIndexs.clear();
    mFrames.clear();
  }
  if (!mFrameIndexs.empty() && mFrameIndexs.size() != mPoints.size()) {
    engine::Log::Error(where + std::to_string(mFrameIndexs.size()) + " track indices for " +
                       std::to_string(mPoints.size()) + " grid points; the animation is dropped");
    mFrameIndexs.clear();
    mFrames.clear();
  }
  size_t outside = 0;
  for (int32_t& t : mFrameIndexs) {
    if (t >= -1 && (t == -1 || static_cast<size_t>(t) < mFrames.size())) continue;
    // The point falls back to its rest position instead of losing the whole animation: with 3
    // tracks, an index of 3 becomes -1.
    t = -1;
    ++outside;
  }
  if (outside > 0) engine::Log::Error(where + std::to_string(outside) + " track indices outside the tracks; set to -1");
  size_t repaired = 0;
  for (PointFrame& f : mFrames) repaired += f.Validate() ? 1 : 0;
  if (repaired > 0) engine::Log::Error(where + std::to_string(repaired) + " tracks with disordered keys repaired");
}

}  // namespace orlith
