/*
 * Lays source textures out as rectangles on a square render texture and works out, for each
 * holder, the transform from its own UVs into that page. Insert reserves a rectangle and links an
 * Entry; the caller then records it in the packer's shared map, adds the holder and draws. An
 * entry is thus owned by both its page's list and the map, and leaves each separately. Entries
 * whose holders are gone keep their space until Trim drops them. Repaint draws into the current
 * target, so a DrawScope on the page must be open first.
 */
#include "assets/packing/pack.h"

#include <algorithm>
#include <exception>

#include "assets/packing/packer_state.h"
#include "platform/engine/log.h"
#include "platform/engine/render/graphics.h"

namespace orlith {

using detail::Packer;

namespace {
constexpr float kRotationDeg = 90.0f;
}  // namespace

// ---- Entry

Entry::Entry(int32_t id, Pack* page, const RectBlock& rect, int32_t padding, bool turned)
    : texID(id),
      pack(page),
      block(rect),
      drawRect(static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.w - padding),
               static_cast<float>(rect.h - padding)),
      isRotation(turned),
      area(rect.w * rect.h),
      mRefs(4) {
  const engine::RenderTexture* t = page->texture();
  // A page without a texture counts as 1 by 1 here, which keeps the divisions below off zero.
  const float pw = t ? static_cast<float>(t->width()) : 1.0f, ph = t ? static_cast<float>(t->height()) : 1.0f;
  const engine::Rect& d = drawRect;
  if (turned) {
    // Turned a quarter counter-clockwise: the holder's u runs up the rectangle and
    // its v leftwards from the rectangle's right edge, as the rotation shader draws.
    m2d = Matrix2D::TRS((d.x + d.width) / pw, 1.0f - (d.y + d.height) / ph, d.height / ph, d.width / pw,
                        kRotationDeg);
  } else {
    // Pixels count y downwards and UVs upwards, so the offset is taken from the rectangle's bottom
    // edge. A 62x30 drawing at (0, 0) on a 1024 page gets offset v = 1 - 30/1024 = 0.971 and scale
    // (0.061, 0.029).
    m2d = Matrix2D::TRS(d.x / pw, 1.0f - (d.y + d.height) / ph, d.width / pw, d.height / ph, 0.0f);
  }
}

engine::Material* Entry::material() const { return isRotation ? detail::RotationMat() : detail::NormalMat(); }

bool Entry::InvalidRef(const PackableRef& ref) const {
  IPackable* h = ref.Get();
  if (!h) return true;
  engine::Texture* t = h->texture();
  // A holder that has switched to another texture no longer counts here, even though it is alive
  // and registered.
  if (!t || t->destroyed() || t->GetInstanceID() != texID) return true;
  return !detail::IsRegistered(ref);
}

// Partitions by swapping, so a holder that throws midway loses no reference: the count is still
// the old one. With [A, dead, B, C], B moves to slot 1 and C to slot 2, then slot 3 is cleared and
// the count becomes 3.
bool Entry::CheckRefs() {
  int32_t kept = 0;
  for (int32_t i = 0; i < mRefCount; ++i) {
    if (InvalidRef(mRefs[static_cast<size_t>(i)])) continue;
    std::swap(mRefs[static_cast<size_t>(kept)], mRefs[static_cast<size_t>(i)]);
    ++kept;
  }
  for (int32_t i = kept; i < mRefCount; ++i) mRefs[static_cast<size_t>(i)] = {};
  mRefCount = kept;
  return kept > 0;
}

// The vector's size is the capacity and mRefCount the used part. A full array is purged of invalid
// holders first and doubles, say from 4 to 8, when all of them are still valid. Duplicates are not
// looked for; callers ask ContainsRef where one is possible.
void Entry::AddRef(IPackable* holder) {
  if (mRefCount == static_cast<int32_t>(mRefs.size())) {
    if (CheckRefs() && mRefCount == static_cast<int32_t>(mRefs.size())) mRefs.resize(mRefs.size() * 2);
  }
  mRefs[static_cast<size_t>(mRefCount++)] = PackableRef(holder);
}

bool Entry::ContainsRef(IPackable* holder) const {
  for (int32_t i = 0; i < mRefCount; ++i) {
    if (mRefs[static_cast<size_t>(i)].holder == holder) return true;
  }
  return false;
}

void Entry::Repaint() {
  CheckRefs();
  if (mRefCount == 0) {
    auto& entries = Packer().entries;
    auto it = entries.find(texID);
    // The map may hold a newer entry for the same texture, hence the identity test. The page's
    // list still has this entry, and its area stays taken until Trim.
    if (it != entries.end() && it->second.get() == this) entries.erase(it);
    return;
  }
  // Copy first: a holder told below may add or drop references.
  std::vector<PackableRef> refs(mRefs.begin(), mRefs.begin() + mRefCount);
  // Valid holders all show the texture with this texID, so one drawing serves them all.
  if (IPackable* first = refs.front().Get()) DrawIntoPage(drawRect, first->texture(), material());
  const int32_t page = pack->index;
  const Matrix2D m = m2d;
  for (const PackableRef& r : refs) {
    // Checked again because a holder told earlier in this loop may have unregistered this one.
    if (!InvalidRef(r)) detail::Tell(r.holder, page, m);
  }
}

// ---- Pack

Pack::Pack(int32_t i, int32_t size) : index(i) { Init(size); }

int64_t Pack::memUseage() const {
  const engine::RenderTexture* t = texture();
  return t ? int64_t{t->width()} * t->height() * 4 : 0;
}

// Space is cleared first and handed out last, so a failed creation leaves a page with no space to
// offer. The shared map is not touched; a rebuild empties it before calling this.
void Pack::Init(int32_t size) {
  mEntry.reset();
  mSpace.Clear();
  mSpaceArea = 0;
  engine::RenderTexture* t = texture();
  if (!t || t->width() != size || t->height() != size) {
    if (t) engine::DestroyImmediate(t);
    mTexture = engine::RenderTexture::New(size, size, 0, engine::RenderTextureFormat::ARGB32);
    mTexture->set_name("PackTexture" + std::to_string(index));
    t = mTexture.Get();
  }
  if (!t->IsCreated() && !t->Create()) {
    engine::Log::Error("PackTexture: page " + std::to_string(index) + " texture can not be created");
    return;
  }
  t->DiscardContents();
  mSpace.Reset(size, size);
  mSpaceArea = size * size;
}

void Pack::Link(const std::shared_ptr<Entry>& entry) {
  const RectBlock& b = entry->block;
  // Walks the owning pointers, so a new head needs no special case. The entry goes before the
  // first one that is narrower or shorter: 40x20 lands between 64x64 and 32x32. Equal sizes keep
  // insertion order.
  std::shared_ptr<Entry>* at = &mEntry;
  while (*at && !((*at)->block.w < b.w || (*at)->block.h < b.h)) at = &(*at)->next;
  entry->next = *at;
  *at = entry;
}

std::shared_ptr<Entry> Pack::Insert(int32_t id, int32_t width, int32_t height, bool trim) {
  detail::PackerState& s = Packer();
  // Padding is added once per axis: 60x28 with padding 2 asks for 62x30.
  const int32_t w = width + s.padding, h = height + s.padding;
  std::optional<RectSpace::Choice> choice = mSpace.Find(w, h, s.allowRotation);
  while (!choice) {
    if (!trim) return nullptr;
    // Limits the loop to one trim and one more search.
    trim = false;
    if (!Trim()) return nullptr;
    choice = mSpace.Find(w, h, s.allowRotation);
  }
  detail::ResetReBuildTag();
  mSpace.Allocation(choice->rect);
  auto entry = std::make_shared<Entry>(id, this, choice->rect, s.padding, choice->turned);
  mSpaceArea -= entry->area;
  Link(entry);
  return entry;
}

bool Pack::Trim() {
  if (!mEntry) return false;
  detail::PackerState& s = Packer();
  const engine::RenderTexture* t = texture();
  if (!t) return false;
  const int64_t total = int64_t{t->width()} * t->height();
  // Recomputed from the whole page minus the live blocks, whereas mSpaceArea still counts dropped
  // entries as taken. Space from a trim that returns false is therefore not lost: the next call
  // measures it again.
  int64_t free = total;
  std::shared_ptr<Entry>* at = &mEntry;
  while (*at) {
    std::shared_ptr<Entry> e = *at;
    if (e->CheckRefs()) {
      free -= e->area;
      at = &e->next;
      continue;
    }
    *at = e->next;  // unlinked, the first one included
    e->next.reset();
    auto it = s.entries.find(e->texID);
    if (it != s.entries.end() && it->second == e) s.entries.erase(it);
  }
  // In floating point: an integer quotient would never pass the tenth.
  if (free <= mSpaceArea || static_cast<double>(free - mSpaceArea) / static_cast<double>(total) <= 0.1) {
    return false;
  }
  mSpace.Reset(t->width(), t->height());
  mSpaceArea = static_cast<int32_t>(free);
  if (mEntry) {
    DrawScope scope(mTexture.Get(), true);
    // Copy the list first: a holder told during a repaint may change it.
    std::vector<std::shared_ptr<Entry>> list;
    for (auto e = mEntry; e; e = e->next) list.push_back(e);
    for (const auto& e : list) {
      // Blocks go back to the positions they had, so the transforms already told to holders stay
      // right. The redraw is needed because the scope has cleared the page.
      mSpace.Allocation(e->block);
      e->Repaint();
    }
  }
  detail::SortPacks();
  return true;
}

void Pack::CheckTexture() {
  engine::RenderTexture* t = texture();
  // Goes on when the pixels were lost and the texture could be created again. The layout is still
  // valid, so nothing is re-allocated.
  if (!t || t->IsCreated() || !t->Create() || !mEntry) return;
  DrawScope scope(t, true);
  std::vector<std::shared_ptr<Entry>> list;
  for (auto e = mEntry; e; e = e->next) list.push_back(e);
  // A holder that throws loses its own picture only; the page goes on.
  for (const auto& e : list) {
    try {
      e->Repaint();
    } catch (const std::exception& ex) {
      engine::Log::Exception(ex);
    }
  }
}

void Pack::Dispose() {
  mEntry.reset();
  mSpace.Clear();
  mSpaceArea = 0;
  if (mTexture.Live()) engine::DestroyImmediate(mTexture.Get());
  mTexture = nullptr;
}

// ---- drawing

DrawScope::DrawScope(engine::RenderTexture* texture, bool discard) {
  // Without a usable texture the scope stays closed, and Dispose then leaves the engine's drawing
  // state alone.
  if (!texture || texture->destroyed()) return;
  engine::Graphics::PushMatrix();
  open_ = true;
  engine::Graphics::SetRenderTarget(texture);
  // Bottom is the height and top is 0, so y runs down as in drawRect.
  engine::Graphics::LoadPixelMatrix(0, static_cast<float>(texture->width()), static_cast<float>(texture->height()), 0);
  if (discard) {
    texture->DiscardContents();
    engine::Graphics::Blit(engine::Texture2D::blackTexture().Get(), texture);
  }
}

void DrawScope::Dispose() {
  if (!open_) return;
  open_ = false;
  // The target becomes none, not the one set before, so an inner scope would leave an outer one
  // without its page.
  engine::Graphics::SetRenderTarget(nullptr);
  engine::Graphics::PopMatrix();
}

void DrawIntoPage(const engine::Rect& rect, const engine::Texture* texture, const engine::Material* material) {
  try {
    engine::Graphics::DrawTexture(rect, texture, material);
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
}

}  // namespace orlith
