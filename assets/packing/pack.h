// assets/packing/pack.h
#pragma once
// One page of the texture packer (Pack), the entries that record where a source
// texture sits on it and which holders show it (Entry), and the scope around
// drawing into a page (DrawScope). The page keeps its entries in a list from
// larger to smaller rectangles, so a trim re-allocates them in that order. The
// packer's shared state is in packer_state.h. Main thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "assets/packing/packable.h"
#include "assets/packing/rect_space.h"
#include "core/matrix2d.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/render_texture.h"

namespace orlith {

class Pack;

class Entry {
 public:
  Entry(int32_t id, Pack* page, const RectBlock& rect, int32_t padding, bool turned);

  int32_t texID;
  Pack* pack;
  RectBlock block;          // padding included; width and height swapped when turned
  engine::Rect drawRect;    // where the texture is drawn (pixels, y down)
  bool isRotation;
  int32_t area;
  Matrix2D m2d;             // holder UVs -> page UVs
  std::shared_ptr<Entry> next;

  // The rotation material when turned, else the upright one (either may be none).
  engine::Material* material() const;
  int32_t refCount() const { return mRefCount; }

  void AddRef(IPackable* holder);
  bool ContainsRef(IPackable* holder) const;
  // Keeps the valid holders at the front, in order; true when one remains.
  bool CheckRefs();
  // Absent or destroyed, no texture, another texture, or no longer registered.
  bool InvalidRef(const PackableRef& ref) const;
  // Draws the texture for the first valid holder and tells every valid holder
  // where it is; with none left, draws nothing and leaves _Entry.
  void Repaint();

 private:
  std::vector<PackableRef> mRefs;
  int32_t mRefCount = 0;
};

class Pack {
 public:
  Pack(int32_t index, int32_t size);

  const int32_t index;

  engine::RenderTexture* texture() const { return mTexture.Get(); }
  const std::shared_ptr<Entry>& firstEntry() const { return mEntry; }
  const RectSpace& space() const { return mSpace; }
  int32_t spaceArea() const { return mSpaceArea; }
  int64_t memUseage() const;

  // Forgets entries and free space; makes a new texture only when the size
  // differs (or there is none). A texture that cannot be created leaves no space.
  void Init(int32_t size);
  // The new entry, or none when nothing fits (after a trim when `trim`).
  std::shared_ptr<Entry> Insert(int32_t id, int32_t width, int32_t height, bool trim);
  void Allocation(const RectBlock& rect) { mSpace.Allocation(rect); }
  // Drops entries without holders; compacts (re-draws the rest in place) and
  // returns true when that frees more than a tenth of the page.
  bool Trim();
  // Redraws the entries of a page whose pixels the device lost.
  void CheckTexture();
  // No entries, no free space, no texture; the page object stays.
  void Dispose();

 private:
  void Link(const std::shared_ptr<Entry>& entry);

  engine::Ref<engine::RenderTexture> mTexture;
  std::shared_ptr<Entry> mEntry;
  RectSpace mSpace;
  int32_t mSpaceArea = 0;
};

// Drawing into one page: saves the drawing transform, sets the pixel transform and
// makes the texture the target; with `discard` the page is cleared to the built-in
// black first. Closes on Dispose or at the end of its scope, whichever is first.
class DrawScope {
 public:
  DrawScope(engine::RenderTexture* texture, bool discard);
  ~DrawScope() { Dispose(); }
  DrawScope(const DrawScope&) = delete;
  DrawScope& operator=(const DrawScope&) = delete;
  void Dispose();

 private:
  bool open_ = false;
};

// Draws the texture into the rectangle of the current page with the material;
// exceptions are logged, never passed on.
void DrawIntoPage(const engine::Rect& rect, const engine::Texture* texture, const engine::Material* material);

}  // namespace orlith
