/*
 * Keeps the registry of holders and spreads their textures over the shared pages. Add registers a
 * holder, then reuses the entry of the same texture or tries the pages in sorted order, draws, and
 * tells the holder its place. When no page takes it, ReBuild starts a coroutine on a temporary
 * object that lays everything out anew at the end of the frame; while that is pending, Add leaves
 * placement to it. This state lives in the one PackerState behind Packer(), while page listeners
 * are kept apart.
 */
#include "assets/packing/pack_texture.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "assets/packing/packer_state.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/routine.h"

namespace orlith {

ENGINE_DEFINE_TYPE(Rebuilder, "Orlith.PackTexture.Rebuilder", "Orlith.Assets")

const Matrix2D PackTexture::MATRIX_ZERO{};

namespace detail {

namespace {
// Never freed: pages may hold engine objects while statics go away.
std::unique_ptr<PackerState>& Slot() {
  static auto* s = new std::unique_ptr<PackerState>(new PackerState());
  return *s;
}
}  // namespace

PackerState& Packer() { return *Slot(); }

void ResetPacker() {
  PackerState& s = Packer();
  for (auto& p : s.packs) {
    if (p) p->Dispose();
  }
  // A waiting rebuild goes with the old state, so it cannot run against the new one.
  if (s.rebuild.Live()) engine::DestroyImmediate(s.rebuild.Get());
  Slot() = std::make_unique<PackerState>();
}

bool IsRegistered(const PackableRef& ref) { return ref.Live() && Packer().holders.ContainsKey(ref); }

// Takes the holder out of the registry and nothing else. Its entry still lists it until CheckRefs
// finds it unregistered.
void Unregister(const PackableRef& ref) {
  if (ref.Live()) Packer().holders.Remove(ref);
}

namespace {
// The slot caches a found material and makes a new one if that was destroyed. A missing shader is
// not remembered, so each call searches and warns again.
engine::Material* FindMat(engine::Ref<engine::Material>& slot, std::string_view shaderName, std::string_view warning) {
  if (slot.Live()) return slot.Get();
  engine::Ref<engine::Shader> shader = engine::Shader::Find(shaderName);
  if (!shader.Live()) {
    engine::Log::Warning(warning);
    return nullptr;
  }
  slot = engine::Material::Create(shader);
  return slot.Get();
}
}  // namespace

engine::Material* RotationMat() {
  return FindMat(Packer().rotationMat, "Orlith/Texture Pack (Rotation)",
                 "Shader[Orlith/Texture Pack (Rotation)] can not find, PackTexture.AllowRotation not allowed");
}
engine::Material* NormalMat() {
  return FindMat(Packer().normalMat, "Orlith/Texture Pack", "Shader[Orlith/Texture Pack] can not find");
}

// The tag makes ReBuild ignore requests after a rebuild, since the same holders would fail to fit
// again. An insertion shows that space was found and lifts it, except while a rebuild is pending.
void ResetReBuildTag() {
  PackerState& s = Packer();
  if (!s.RebuildPending()) s.rebuildTag = false;
}

// Orders sortPacks by free area, most first, and stops at the first empty slot, so made pages must
// fill the front. Areas 10, 30, 20 become 30, 10, 20 and then 30, 20, 10. The packs array keeps
// its order, because holders know pages by that index.
void SortPacks() {
  PackerState& s = Packer();
  auto& sp = s.sortPacks;
  const int32_t qty = s.maxPackQty;
  for (int32_t i = 0; i < qty - 1 && sp[static_cast<size_t>(i)]; ++i) {
    for (int32_t j = i + 1; j < qty && sp[static_cast<size_t>(j)]; ++j) {
      if (sp[static_cast<size_t>(j)]->spaceArea() > sp[static_cast<size_t>(i)]->spaceArea()) {
        std::swap(sp[static_cast<size_t>(i)], sp[static_cast<size_t>(j)]);
      }
    }
  }
}

void Tell(IPackable* holder, int32_t index, const Matrix2D& m2d) {
  if (!holder) return;
  try {
    holder->OnPackTexture(index, m2d);
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
}

}  // namespace detail

using detail::Packer;
using detail::PackerState;

namespace {

// v rounded to the nearest power of two (1 for v below 2), in 64 bits.
int64_t NearestPowerOfTwo(int32_t v) {
  if (v <= 1) return 1;
  int64_t p = 1;
  while (p * 2 <= v) p *= 2;
  // Ties go up: 3 gives 4. 1500 is 476 from 1024 and 548 from 2048, so it gives 1024. For the
  // largest 32-bit values p * 2 is 2^31, which needs the wider type.
  return (v - p < p * 2 - v) ? p : p * 2;
}

int32_t RoundClamp(int32_t v, int32_t lo, int32_t hi) {
  // Callers pass powers of two as bounds, so the clamped result is one too: 5000 rounds to 4096
  // and is cut to 2048 for a page size.
  return static_cast<int32_t>(std::clamp<int64_t>(NearestPowerOfTwo(v), lo, hi));
}

struct PageListener {
  int32_t id;
  std::function<void(bool)> call;
};
struct PageListeners {
  std::vector<PageListener> list;
  // Grows before each use and is never reset, so a removed listener's id is not given to a later
  // one.
  int32_t lastId = 0;
};
PageListeners& Listeners() {
  static PageListeners listeners;
  return listeners;
}

void TellOne(const std::function<void(bool)>& listener, bool rebuild) {
  try {
    listener(rebuild);
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
}

void TellChanged(bool rebuild) {
  // Copies: a listener may add, remove or replace listeners.
  const std::vector<PageListener> natives = Listeners().list;
  // Because of the copy, a listener removed during this round is still called in it. The script's
  // slot is read after the native ones ran, so a change they make to it counts at once.
  for (const PageListener& l : natives) TellOne(l.call, rebuild);
  std::function<void(bool)> listener = Packer().onPackTextureChanged;
  if (listener) TellOne(listener, rebuild);
}

// Sets made when it creates the page and otherwise leaves it, so the caller must start it at
// false. Pages are made in index order, which lets a new one take the same position in sortPacks.
std::shared_ptr<Pack> PageAt(int32_t i, int32_t size, bool* made) {
  PackerState& s = Packer();
  auto& slot = s.packs[static_cast<size_t>(i)];
  if (!slot) {
    slot = std::make_shared<Pack>(i, size);
    s.sortPacks[static_cast<size_t>(i)] = slot;
    if (made) *made = true;
  }
  return slot;
}

// Tells the holder and leaves its registration as it is.
void Unpack(IPackable* holder) { detail::Tell(holder, -1, PackTexture::MATRIX_ZERO); }

// Steps 2-9 of a rebuild, run at the end of the frame it was requested in.
void RunRebuild() {
  PackerState& s = Packer();
  // Set before any holder is called, so requests made during the rebuild are ignored.
  s.rebuildTag = true;
  // Pages from this index on are released at the end. It stays 0 when there are no holders or
  // listing them throws, and then every page goes.
  int32_t keep = 0;
  bool ok = false;
  try {
    s.entries.clear();
    std::vector<PackTexture::HolderArea> list;
    if (s.holders.Count() > 0) {
      for (const PackableRef& ref : s.holders.Keys()) {
        IPackable* h = ref.Get();
        if (!h) continue;
        engine::Texture* t = h->texture();
        // Holders without a usable texture count as area 0 and sort to the end, where the loop
        // unpacks them.
        int64_t area = (t && !t->destroyed()) ? int64_t{t->width()} * t->height() : 0;
        list.push_back({ref, area});
      }
      // Registration starts from nothing; each holder is put back when its turn comes below.
      s.holders.Clear();
    }
    if (!list.empty()) {
      // A stable sort, so equal areas keep the registry's order.
      std::stable_sort(list.begin(), list.end(), &PackTexture::Compare);
      keep = s.maxPackQty;
      size_t pos = 0;
      const int32_t qty = s.maxPackQty, size = s.packTextureSize;
      // Pass 1 fills each page until a texture does not fit, then moves on and leaves gaps behind.
      // Pass 2 goes back over the same pages without clearing them, because the holders now left
      // are smaller and may fit those gaps.
      for (int pass = 1; pass <= 2 && pos < list.size(); ++pass) {
        bool placedAll = false;
        for (int32_t i = 0; i < qty; ++i) {
          bool made = false;
          Pack& page = *PageAt(i, size, &made);
          // A page made just now was initialised by its constructor.
          if (!made && pass == 1) page.Init(size);
          // In pass 2 the page must keep what pass 1 drew.
          DrawScope scope(page.texture(), pass == 1);
          while (pos < list.size()) {
            const PackableRef& ref = list[pos].holder;
            IPackable* h = ref.Get();
            if (!h) {  // destroyed since the list was made
              ++pos;
              continue;
            }
            engine::Texture* t = h->texture();
            if (!t || t->destroyed() || !h->packable()) {
              Unpack(h);
              ++pos;
              continue;
            }
            if (t->width() > s.textureMaxSize || t->height() > s.textureMaxSize) {
              engine::Log::Warning("PackTexture.ReBuild holder(" + h->PackableObject()->ToString() + ").texture(" +
                                   t->ToString() + ") is large than TextureMaxSize[" +
                                   std::to_string(s.textureMaxSize) + "]");
              Unpack(h);
              ++pos;
              continue;
            }
            const int32_t id = t->GetInstanceID();
            // Must precede the telling: an entry treats an unregistered holder as invalid.
            s.holders.Set(ref, id);
            std::shared_ptr<Entry> entry;
            // A texture shared by several holders is placed and drawn once. Its entry may be on an
            // earlier page, so the index told below comes from the entry and not from the page
            // being filled.
            if (auto it = s.entries.find(id); it != s.entries.end()) entry = it->second;
            if (!entry) {
              // No trim here: it would open a second scope, and closing that would take the target
              // away from the one open on this page.
              entry = page.Insert(id, t->width(), t->height(), false);
              if (!entry) break;  // this page is full: the same holder tries the next
              s.entries[id] = entry;
              DrawIntoPage(entry->drawRect, t, entry->material());
            }
            if (!entry->ContainsRef(h)) entry->AddRef(h);
            detail::Tell(h, entry->pack->index, entry->m2d);
            ++pos;
          }
          scope.Dispose();
          if (pos >= list.size()) {
            // If pages 0 and 1 hold everything, keep is 2 and the rest are released. When pass 2
            // is needed, pass 1 has used all pages and keep stays at the full count.
            if (pass == 1) keep = i + 1;
            placedAll = true;
            break;
          }
        }
        if (placedAll) break;
      }
      // What is left does not fit: only the holder that failed last stays
      // registered (it was registered before its insertion).
      for (size_t k = pos; k < list.size(); ++k) {
        IPackable* h = list[k].holder.Get();
        if (!h) continue;
        // The registry was emptied above, so the others are in it only if Add was called for them
        // during the rebuild.
        if (k != pos) detail::Unregister(list[k].holder);
        Unpack(h);
      }
    }
    ok = true;
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
  // The routine running now belongs to this object, so the deferred Destroy is used. Clearing the
  // reference ends the pending state before listeners are told, which lets them call Add and have
  // it place textures.
  if (s.rebuild.Live()) engine::Destroy(s.rebuild.Get());
  s.rebuild = nullptr;
  // Runs to the end of the array, so pages beyond a lowered MaxPackQty are released as well.
  for (int32_t i = keep; i < static_cast<int32_t>(s.packs.size()); ++i) {
    if (s.packs[static_cast<size_t>(i)]) s.packs[static_cast<size_t>(i)]->Dispose();
  }
  // Sorted again from index order: a page beyond a lowered MaxPackQty left at a front
  // position would be given a texture again by Add and told to holders as an index
  // that GetTexture refuses.
  s.sortPacks = s.packs;
  detail::SortPacks();
  if (!ok) {
    // Left set, the tag would ignore every request until something is allocated.
    s.rebuildTag = false;
    return;
  }
  TellChanged(true);
}

engine::Routine RebuildRoutine() {
  // Holders added or removed until the end of the frame are still taken into account.
  co_await engine::WaitForEndOfFrame();
  RunRebuild();
}

}  // namespace

// ---- settings

int32_t PackTexture::PackTextureSize() { return Packer().packTextureSize; }
void PackTexture::SetPackTextureSize(int32_t value) {
  // 1500 becomes 1024 and 1600 becomes 2048. A value that rounds to the current size returns below
  // without a rebuild.
  const int32_t v = RoundClamp(value, 1024, 2048);
  if (v == Packer().packTextureSize) return;
  Packer().packTextureSize = v;
  ReBuild();
}

int32_t PackTexture::TextureMaxSize() { return Packer().textureMaxSize; }
void PackTexture::SetTextureMaxSize(int32_t value) {
  // 200 is 72 from 128 and 56 from 256, so it becomes 256.
  const int32_t v = RoundClamp(value, 8, 512);
  if (v == Packer().textureMaxSize) return;
  Packer().textureMaxSize = v;
  ReBuild();
}

int32_t PackTexture::Padding() { return Packer().padding; }
void PackTexture::SetPadding(int32_t value) { Packer().padding = std::clamp(value, 0, 8); }

bool PackTexture::AllowRotation() { return Packer().allowRotation; }
void PackTexture::SetAllowRotation(bool value) {
  if (value == Packer().allowRotation) return;
  // Without the shader the flag stays false, so a later request for true looks for it again.
  Packer().allowRotation = value && RotationMat() != nullptr;
}

int32_t PackTexture::MaxPackQty() { return Packer().maxPackQty; }
void PackTexture::SetMaxPackQty(int32_t value) {
  PackerState& s = Packer();
  const int32_t v = std::clamp(value, 1, static_cast<int32_t>(s.packs.size()));
  if (v == s.maxPackQty) return;
  // ReBuild merely schedules, so the layout at the end of the frame uses the lowered count stored
  // next. Raising needs no rebuild: Add makes further pages when it reaches them.
  if (v < s.maxPackQty) ReBuild();
  s.maxPackQty = v;
}

engine::Material* PackTexture::RotationMat() { return detail::RotationMat(); }
engine::Material* PackTexture::NormalMat() { return detail::NormalMat(); }

std::function<void(bool)>& PackTexture::onPackTextureChanged() { return Packer().onPackTextureChanged; }

int32_t PackTexture::AddPageListener(std::function<void(bool)> listener) {
  PageListeners& l = Listeners();
  const int32_t id = ++l.lastId;
  l.list.push_back({id, std::move(listener)});
  return id;
}

void PackTexture::RemovePageListener(int32_t id) {
  std::vector<PageListener>& list = Listeners().list;
  std::erase_if(list, [id](const PageListener& l) { return l.id == id; });
}

// ---- registry

namespace {

bool AddHolder(IPackable* holder) {
  PackerState& s = Packer();
  const PackableRef ref(holder);
  // A null holder gives a reference that is not live, so the test stops before calling through it.
  if (!ref.Live() || !holder->packable()) return false;
  engine::Texture* t = holder->texture();
  if (!t || t->destroyed() || t->width() > s.textureMaxSize || t->height() > s.textureMaxSize) {
    // A holder that was never registered has no place to lose and is not told anything.
    if (detail::IsRegistered(ref)) {
      detail::Unregister(ref);
      Unpack(holder);
    }
    return false;
  }
  const int32_t id = t->GetInstanceID();
  // Comes before the pending test, so that the rebuild finds the holder in the registry.
  s.holders.Set(ref, id);
  if (s.RebuildPending()) return false;

  std::shared_ptr<Entry> entry;
  if (auto it = s.entries.find(id); it != s.entries.end()) entry = it->second;
  // The texture is already on a page, so nothing is drawn.
  if (entry) {
    if (!entry->ContainsRef(holder)) entry->AddRef(holder);
    detail::Tell(holder, entry->pack->index, entry->m2d);
    return true;
  }

  bool changed = false;
  for (int32_t i = 0; i < s.maxPackQty && !entry; ++i) {
    std::shared_ptr<Pack> page = s.sortPacks[static_cast<size_t>(i)];
    bool made = false;
    if (!page) {
      page = PageAt(i, s.packTextureSize, &made);
    } else if (!page->texture()) {
      // The page was released by an earlier rebuild; giving it a texture counts as a change for
      // the listeners.
      page->Init(s.packTextureSize);
      made = true;
    }
    changed = changed || made;
    entry = page->Insert(id, t->width(), t->height(), true);
  }
  if (!entry) {
    // Stays registered without a placed texture's id, so the next rebuild picks it up.
    s.holders.Set(ref, 0);
    PackTexture::ReBuild();
    return false;
  }

  // Bookkeeping first, so a listener that calls back finds it done.
  s.entries[id] = entry;
  entry->AddRef(holder);
  {
    // Nothing is discarded, as the page holds other textures.
    DrawScope scope(entry->pack->texture(), false);
    DrawIntoPage(entry->drawRect, t, entry->material());
  }
  // Listeners hear of a new page texture before the holder is given an index into it.
  if (changed) TellChanged(false);
  detail::Tell(holder, entry->pack->index, entry->m2d);
  return true;
}

}  // namespace

bool PackTexture::Add(IPackable* holder) {
  // Holders are outside code: packable() and texture() may throw, the added
  // holder's or, through a trim, a packed one's. As in a rebuild, the fault is
  // logged and the add refused; it never reaches the caller.
  try {
    return AddHolder(holder);
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
    return false;
  }
}

void PackTexture::Remove(IPackable* holder) {
  const PackableRef ref(holder);
  if (!detail::IsRegistered(ref)) return;
  // The pixels and the entry stay on the page until a trim or a rebuild. Adding the holder again
  // before that, with the same texture, reuses the entry without drawing.
  detail::Unregister(ref);
  Unpack(holder);
}

engine::RenderTexture* PackTexture::GetTexture(int32_t index) {
  PackerState& s = Packer();
  if (index < 0 || index >= s.maxPackQty) return nullptr;
  const auto& p = s.packs[static_cast<size_t>(index)];
  return p ? p->texture() : nullptr;
}

std::vector<engine::RenderTexture*> PackTexture::GetAllTexture() {
  std::vector<engine::RenderTexture*> out;
  // Missing pages give null, so a position in the result is also the page index.
  for (int32_t i = 0; i < Packer().maxPackQty; ++i) out.push_back(GetTexture(i));
  return out;
}

engine::RenderTexture* PackTexture::FirstTexture() {
  const auto& p = Packer().packs[0];
  return p ? p->texture() : nullptr;
}

void PackTexture::ReBuild() {
  PackerState& s = Packer();
  if (s.RebuildPending() || s.rebuildTag) return;
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("PackTextureReBuild");
  // Kept across scene loads: a rebuild lost to a load would leave Add refusing.
  engine::DontDestroyOnLoad(go);
  engine::Ref<Rebuilder> host = go->AddComponent<Rebuilder>();
  s.rebuild = go;
  // If the routine did not start, the object must go and the reference be cleared, or the rebuild
  // would stay pending and Add would never place a texture.
  if (!host.Live() || !host->StartCoroutine(RebuildRoutine())) {
    engine::Log::Error("PackTexture.ReBuild: the rebuild routine could not start");
    engine::DestroyImmediate(go.Get());
    s.rebuild = nullptr;
  }
}

void PackTexture::CheckTexture() {
  PackerState& s = Packer();
  // The pending rebuild redraws the pages anyway.
  if (s.RebuildPending()) return;
  for (const auto& p : s.packs) {
    if (p) p->CheckTexture();
  }
}

bool PackTexture::RebuildPending() { return Packer().RebuildPending(); }
bool PackTexture::RebuildTag() { return Packer().rebuildTag; }
int32_t PackTexture::RegisteredCount() { return static_cast<int32_t>(Packer().holders.Keys().size()); }
void PackTexture::ResetForTests() { detail::ResetPacker(); }

}  // namespace orlith
