/*
 * Passes a leading draw order on to its followers. UISortMonitor::Update() compares the current
 * order with mLastSort and, on a difference, calls OnSortChange() on the registered binders, which
 * store the order and apply it with their offset through set_sort(). A binder looks for a monitor
 * in Start() if it has none, leaves the list in OnDisable() and rejoins in OnEnable(). mBinder
 * keeps the calling order and members_ tells whether a binder is held, so the two have to change
 * together.
 */
#include "ui/sort/ui_sort.h"

#include "platform/engine/game_object.h"
#include "platform/toolkit/rect_base.h"

namespace orlith {

using engine::Ref;

ENGINE_DEFINE_ABSTRACT_TYPE(UISortMonitor, "Orlith.UISortMonitor", "Orlith.UI")
ENGINE_DEFINE_TYPE(UISortCanvasMonitor, "Orlith.UISortCanvasMonitor", "Orlith.UI")
ENGINE_DEFINE_TYPE(UISortRendererMonitor, "Orlith.UISortRendererMonitor", "Orlith.UI")
ENGINE_DEFINE_ABSTRACT_TYPE(UISortBinder, "Orlith.UISortBinder", "Orlith.UI")
ENGINE_DEFINE_TYPE(UISortCanvasBinder, "Orlith.UISortCanvasBinder", "Orlith.UI")
ENGINE_DEFINE_TYPE(UISortRendererBinder, "Orlith.UISortRendererBinder", "Orlith.UI")
ENGINE_DEFINE_TYPE(UISortRendererGroupBinder, "Orlith.UISortRendererGroupBinder", "Orlith.UI")

ENGINE_REFLECT(UISortMonitor) { r.Property("sort", &UISortMonitor::sort); }
ENGINE_REFLECT(UISortCanvasMonitor) { r.Field("mCanvas", &UISortCanvasMonitor::mCanvas, engine::Visibility::Protected); }
ENGINE_REFLECT(UISortRendererMonitor) {
  r.Field("mRenderer", &UISortRendererMonitor::mRenderer, engine::Visibility::Protected);
}
ENGINE_REFLECT(UISortBinder) {
  // Writing this field changes the number alone, while the "offset" property goes through
  // set_offset(), which also applies the new order.
  r.Field("mOffset", &UISortBinder::mOffset, engine::Visibility::Protected);
  r.Property("offset", &UISortBinder::offset, &UISortBinder::set_offset);
  r.Property("sort", &UISortBinder::sort, &UISortBinder::set_sort);
}
ENGINE_REFLECT(UISortCanvasBinder) {}
ENGINE_REFLECT(UISortRendererBinder) {}
ENGINE_REFLECT(UISortRendererGroupBinder) {}

// ---------------------------------------------------------------------------
// UISortMonitor

void UISortMonitor::Register(UISortBinder* binder) {
  if (InvalidBinder(binder)) return;
  // The held handles pin their objects, so an address in the set is never reused.
  if (members_.insert(binder).second) {
    mBinder.emplace_back(binder);
    binder->OnSortChange(sort());
  }
  // Spreads the cost of purging over many registrations. The count starts at 16, so the 17th
  // binder triggers a purge; if 3 of the 17 are gone, 14 remain and the next purge waits for the
  // 31st.
  if (mBinderTrimCount < static_cast<int32_t>(mBinder.size())) {
    Purge();
    mBinderTrimCount = static_cast<int32_t>(mBinder.size()) + 16;
  }
}

void UISortMonitor::UnRegister(UISortBinder* binder) {
  // The set settles whether the linear search is needed at all. The erase below keeps the
  // remaining binders in registration order.
  if (!binder || members_.erase(binder) == 0) return;
  for (auto it = mBinder.begin(); it != mBinder.end(); ++it) {
    if (it->Raw() == binder) {
      mBinder.erase(it);
      return;
    }
  }
}

void UISortMonitor::Purge() {
  std::erase_if(mBinder, [this](const Ref<UISortBinder>& b) {
    if (!InvalidBinder(b.Raw())) return false;
    // The raw address is the key in members_, so it has to be erased here, before the handle that
    // pins the object goes.
    members_.erase(b.Raw());
    return true;
  });
}

void UISortMonitor::NotifyChange(int32_t s) {
  bool skipped = false;
  // By index: a binder may register or leave others while it is told.
  for (size_t i = 0; i < mBinder.size(); ++i) {
    UISortBinder* b = mBinder[i].Raw();
    if (InvalidBinder(b)) {
      skipped = true;
      continue;
    }
    b->OnSortChange(s);
  }
  if (skipped) Purge();
}

// Fetch() comes first because sort() reads 0 without a source. Seeding mLastSort keeps the first
// Update() quiet; binders get the order when they register.
void UISortMonitor::Awake() {
  Fetch();
  mLastSort = sort();
}

// Catches a change made while the monitor was disabled without waiting for the next frame.
void UISortMonitor::OnEnable() { Update(); }

void UISortMonitor::Update() {
  const int32_t s = sort();
  if (s == mLastSort) return;
  mLastSort = s;
  NotifyChange(s);
}

void UISortCanvasMonitor::Fetch() { mCanvas = GetComponent<canvas::Canvas>(); }
int32_t UISortCanvasMonitor::sort() const { return mCanvas.Live() ? mCanvas->sortingOrder() : 0; }

// A renderer that is already assigned is kept, whereas the canvas monitor looks its canvas up each
// time.
void UISortRendererMonitor::Fetch() {
  if (!mRenderer.Live()) mRenderer = GetComponent<engine::Renderer>();
}
int32_t UISortRendererMonitor::sort() const { return mRenderer.Live() ? mRenderer->sortingOrder() : 0; }

// ---------------------------------------------------------------------------
// UISortBinder

void UISortBinder::OnSortChange(int32_t s) {
  // The monitor's order is stored without the offset so that set_offset() can recompute from it:
  // order 10 and offset 2 apply 12, and a later offset of 5 applies 15, not 17.
  mSort = s;
  set_sort(toolkit::SaturatingAdd(s, mOffset));
}

void UISortBinder::set_offset(int32_t offset) {
  if (offset == mOffset) return;
  mOffset = offset;
  // Before any monitor has reported, mSort is 0 and the offset alone becomes the order.
  set_sort(toolkit::SaturatingAdd(offset, mSort));
}

// Leaving the old monitor first keeps the binder from following two at once. Register() applies
// the new monitor's order immediately; passing null leaves the last applied order in place.
void UISortBinder::set_monitor(UISortMonitor* monitor) {
  if (monitor == mMonitor.Get()) return;
  if (mMonitor.Live()) mMonitor->UnRegister(this);
  mMonitor = Ref<UISortMonitor>(monitor);
  if (mMonitor.Live()) mMonitor->Register(this);
}

UISortMonitor* UISortBinder::FindMonitor() const {
  return gameObject()->GetComponentInParent<UISortMonitor>().Get();
}

void UISortBinder::Start() {
  // A monitor that was set beforehand wins over the search.
  if (!mMonitor.Live()) set_monitor(FindMonitor());
}

void UISortBinder::OnEnable() {
  // Registering again also delivers the current order, which makes up for changes missed while
  // disabled. The binder then stands at the end of the calling order.
  if (mMonitor.Live()) mMonitor->Register(this);
}

void UISortBinder::OnDisable() {
  if (mMonitor.Live()) mMonitor->UnRegister(this);
}

void UISortCanvasBinder::Awake() { mCanvas = GetComponent<canvas::Canvas>(); }
int32_t UISortCanvasBinder::sort() const { return mCanvas.Live() ? mCanvas->sortingOrder() : 0; }
void UISortCanvasBinder::set_sort(int32_t s) {
  // Looks again because an order can arrive when Awake() found no canvas or the canvas has since
  // been lost.
  if (!mCanvas.Live()) mCanvas = GetComponent<canvas::Canvas>();
  if (mCanvas.Live()) mCanvas->set_sortingOrder(s);
}

void UISortRendererBinder::Awake() { mRenderer = GetComponent<engine::Renderer>(); }
int32_t UISortRendererBinder::sort() const { return mRenderer.Live() ? mRenderer->sortingOrder() : 0; }
void UISortRendererBinder::set_sort(int32_t s) {
  if (mRenderer.Live()) mRenderer->set_sortingOrder(s);
}

// ---------------------------------------------------------------------------
// UISortRendererGroupBinder

namespace {
// One scratch vector shared by all group binders, which saves an allocation per visited object. It
// is never deleted, so no destructor runs for it at exit.
std::vector<Ref<engine::Renderer>>& Cache() {
  static auto* cache = new std::vector<Ref<engine::Renderer>>();
  return *cache;
}
}  // namespace

void UISortRendererGroupBinder::Awake() {
  // FindChildRenderer() appends without looking for duplicates, so the list has to start empty.
  mRenderers.clear();
  FindChildRenderer(transform());
}

void UISortRendererGroupBinder::FindChildRenderer(engine::Transform* t) {
  if (!t) return;
  // The group binder is itself a UISortBinder, so the walk from Awake() takes no renderers from
  // its own object, only from objects below it.
  if (!t->gameObject()->GetComponent<UISortBinder>()) {
    std::vector<Ref<engine::Renderer>>& cache = Cache();
    t->gameObject()->GetComponents(cache);
    mRenderers.insert(mRenderers.end(), cache.begin(), cache.end());
    // Has to happen before the recursion, which fills the same vector. It also drops the handles,
    // so the scratch space holds on to no renderer.
    cache.clear();
  }
  for (int i = 0; i < t->childCount(); ++i) FindChildRenderer(t->GetChild(i));
}

void UISortRendererGroupBinder::set_sort(int32_t s) {
  // Going backwards, an erase shifts only entries already handled. The test comes before the
  // decrement takes effect in the body, so 3 entries visit 2, 1, 0 and an empty list visits none.
  for (size_t i = mRenderers.size(); i-- > 0;) {
    if (!mRenderers[i].Live()) {
      mRenderers.erase(mRenderers.begin() + static_cast<std::ptrdiff_t>(i));
      continue;
    }
    mRenderers[i]->set_sortingOrder(s);
  }
}

// ---------------------------------------------------------------------------
// Destroyed objects keep nothing alive

void UISortMonitor::ReleaseHeld() {
  // members_ holds plain addresses that are pinned by the handles in mBinder, so both are emptied
  // together.
  mBinder.clear();
  members_.clear();
  engine::ScriptBehaviour::ReleaseHeld();
}
void UISortCanvasMonitor::ReleaseHeld() {
  mCanvas = {};
  UISortMonitor::ReleaseHeld();
}
void UISortRendererMonitor::ReleaseHeld() {
  mRenderer = {};
  UISortMonitor::ReleaseHeld();
}
void UISortBinder::ReleaseHeld() {
  mMonitor = {};
  engine::ScriptBehaviour::ReleaseHeld();
}
void UISortCanvasBinder::ReleaseHeld() {
  mCanvas = {};
  UISortBinder::ReleaseHeld();
}
void UISortRendererBinder::ReleaseHeld() {
  mRenderer = {};
  UISortBinder::ReleaseHeld();
}
void UISortRendererGroupBinder::ReleaseHeld() {
  mRenderers.clear();
  UISortBinder::ReleaseHeld();
}

}  // namespace orlith
