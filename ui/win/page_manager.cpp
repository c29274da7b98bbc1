/*
 * Loads, holds and shows the pages of one window by name. Show files the request in a holder and
 * calls ShowPage, which builds the page or waits as a loader until OnAssetComplete calls it again.
 * Holders live in one vector and are addressed by index; their next fields form two chains, the
 * used one from mHolderTail and the free one from mHolderFree. mPages finds a holder by name,
 * mMutxs the owner of a mutex group. The Win functions at the end forward to the manager.
 */
#include "ui/win/page_manager.h"

#include <string>

#include "assets/core/asset.h"
#include "assets/core/asset_manager.h"
#include "core/timer.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/template.h"
#include "platform/engine/time.h"

namespace orlith {

namespace {

// Instantiating a page for this long or longer defers its show two frames.
constexpr double kHeavyTemplate = 0.04;
constexpr size_t kFirstHolders = 8;

bool Under(const engine::Transform* t, const engine::Transform* root) { return t == root || t->IsChildOf(root); }

}  // namespace

// Leaves name, mutex and next alone; Link sets all three when the slot is used again.
void PageManager::PageHolder::Clear() {
  page = nullptr;
  asset = nullptr;
  parent = nullptr;
  arg.reset();
}

PageManager::PageManager(Win* win) : mWin(win), mHolder(kFirstHolders) {}

Page* PageManager::LivePage(int32_t index) const {
  if (index < 0 || index >= mHolderSize) return nullptr;
  return mHolder[static_cast<size_t>(index)].page.Get();
}

// Freed slots go first. Otherwise a full vector doubles, so the ninth slot grows it from 8 to 16;
// this moves the holders and breaks any PageHolder reference taken before. A reused slot is not
// reset here.
int32_t PageManager::TakeSlot() {
  if (mHolderFree >= 0) {
    int32_t index = mHolderFree;
    mHolderFree = mHolder[static_cast<size_t>(index)].next;
    return index;
  }
  if (static_cast<size_t>(mHolderSize) == mHolder.size()) mHolder.resize(mHolder.size() * 2);
  return mHolderSize++;
}

void PageManager::Link(int32_t index, const std::string& name) {
  PageHolder& h = mHolder[static_cast<size_t>(index)];
  h.name = name;
  h.mutex = 0;
  // New holders go to the front, so walks see the newest first.
  h.next = mHolderTail;
  mHolderTail = index;
  mPages[name] = index;
}

void PageManager::Drop(int32_t index) {
  PageHolder& h = mHolder[static_cast<size_t>(index)];
  mPages.erase(h.name);
  if (h.mutex != 0 && mMutxs) {
    auto it = mMutxs->find(h.mutex);
    if (it != mMutxs->end() && it->second == index) mMutxs->erase(it);
  }
  // link points at the index that leads to each holder, so the first and later ones are unlinked
  // alike. In the chain 4, 2, 0, dropping 2 writes 0 into the next of holder 4.
  for (int32_t* link = &mHolderTail; *link >= 0; link = &mHolder[static_cast<size_t>(*link)].next) {
    if (*link == index) {
      *link = h.next;
      break;
    }
  }
  h.Clear();
  h.mutex = 0;
  h.next = mHolderFree;
  mHolderFree = index;
}

void PageManager::RegisterPage(Page* page) {
  Win* win = mWin.Get();
  if (!win || !page || page->destroyed() || !Under(page->transform(), win->transform())) return;
  const std::string& pageName = page->gameObject()->name();
  if (pageName.empty()) {
    engine::Log::Error("reg page name is empty " + win->name() + std::string(page->GetType().FullName()));
    return;
  }
  int32_t sameName = -1;
  // The walk goes on after a name match, since the page itself may sit further along under the
  // name it was first registered with.
  for (int32_t i = mHolderTail; i >= 0; i = mHolder[static_cast<size_t>(i)].next) {
    PageHolder& h = mHolder[static_cast<size_t>(i)];
    if (h.page.Raw() == page) {
      if (!page->SetWin(win)) Drop(i);
      return;
    }
    if (h.name == pageName) sameName = i;
  }
  if (sameName >= 0) {
    PageHolder& h = mHolder[static_cast<size_t>(sameName)];
    if (h.page.Live()) {
      engine::Log::Error("reg page exists same name" + win->name() + pageName);
    } else {
      h.page = engine::Ref<Page>(page);
    }
    return;
  }
  // Asked before a slot is taken, so a refusal leaves the chains unchanged.
  if (!page->SetWin(win)) return;
  const int32_t index = TakeSlot();
  PageHolder& h = mHolder[static_cast<size_t>(index)];
  h.Clear();
  h.page = engine::Ref<Page>(page);
  Link(index, pageName);
}

void PageManager::Show(const std::string& pageName, const engine::Value& arg,
                       engine::Transform* parent, const std::string& assetName) {
  Win* win = mWin.Get();
  if (!win || pageName.empty() || !win->IsOpen()) return;
  if (parent && !parent->destroyed() && !Under(parent, win->transform())) {
    engine::Log::Error("show page parent " + parent->name() + " not child of " + win->name());
    return;
  }
  const std::string& asset = assetName.empty() ? pageName : assetName;
  int32_t index;
  if (auto it = mPages.find(pageName); it != mPages.end()) {
    index = it->second;
    PageHolder& h = mHolder[static_cast<size_t>(index)];
    // Another asset under a held name replaces the page. Clearing the handle at once makes
    // ShowPage build a new page in the same slot.
    if (!h.asset || h.asset->name() != asset) {
      h.asset = AssetManager::LoadAssetAsync(asset);
      if (Page* old = h.page.Get()) engine::Destroy(old->gameObject());
      h.page = nullptr;
    }
  } else {
    index = TakeSlot();
    PageHolder& h = mHolder[static_cast<size_t>(index)];
    h.Clear();
    h.asset = AssetManager::LoadAssetAsync(asset);
    Link(index, pageName);
  }
  PageHolder& h = mHolder[static_cast<size_t>(index)];
  // The optional marks a pending show, so a none value still counts as one. A second Show before
  // the asset has loaded overwrites it, and only the last argument is shown.
  h.arg = arg;
  h.parent = engine::Ref<engine::Transform>(parent);
  ShowPage(index);
}

void PageManager::ShowPage(int32_t index) {
  if (index < 0 || index >= mHolderSize) return;
  Win* win = mWin.Get();
  if (!win) return;
  // Taken out first, so that one request leads to one show even if ShowPage is entered again
  // meanwhile.
  std::optional<engine::Value> pending = std::exchange(mHolder[static_cast<size_t>(index)].arg, std::nullopt);
  if (!pending) return;
  bool deferred = false;
  if (!LivePage(index)) {
    PageHolder& h = mHolder[static_cast<size_t>(index)];
    if (!h.asset) {
      engine::Log::Error("can not load page " + h.name + ", asset missing!");
      return;
    }
    if (!h.asset->isDone()) {
      // Put back for OnAssetComplete, which passes over holders without a pending argument.
      h.arg = std::move(pending);
      h.asset->AddLoader(this);
      return;
    }
    engine::GameObject* prefab = h.asset->prefab().Get();
    if (!prefab) {
      const std::string assetName = h.asset->name();
      // With the asset dropped, the next Show by this name requests it again.
      h.asset = nullptr;
      engine::Log::Error("invalid page asset : " + assetName);
      return;
    }
    const double start = engine::Time::realtimeNow();
    // Instantiating may run page code that registers further pages and so moves the vector;
    // holders are looked up by index again afterwards.
    engine::Ref<engine::GameObject> go = engine::Instantiate(prefab);
    Page* page = go ? go->GetComponent<Page>().Get() : nullptr;
    if (!page || !page->SetWin(win)) {
      if (go) engine::Destroy(go.Get());
      mHolder[static_cast<size_t>(index)].asset = nullptr;
      if (page) {
        engine::Log::Error("page " + std::string(page->GetType().FullName()) + " can not set manager");
      } else {
        engine::Log::Error("can not create page : " + prefab->ToString());
      }
      return;
    }
    go->SetActive(false);
    PageHolder& held = mHolder[static_cast<size_t>(index)];
    held.page = engine::Ref<Page>(page);
    go->set_name(held.name);
    deferred = engine::Time::realtimeNow() - start >= kHeavyTemplate;
  }
  PageHolder& h = mHolder[static_cast<size_t>(index)];
  Page* page = h.page.Get();
  // Raw tells a parent that was given and since destroyed from none given: the first is an error,
  // the second falls back to the window's PageRoot.
  engine::Transform* root = h.parent.Raw() ? h.parent.Get() : win->PageRoot();
  if (!root) {
    engine::Log::Error("show page " + win->name() + "." + h.name + " root " +
                       (h.parent.Raw() ? h.parent.Raw()->name() : std::string("null")) + " invalid ");
    return;
  }
  if (page->transform()->parent() != root) page->transform()->SetParent(root, false);
  if (deferred) {
    Timer::FrameOnce(Callback<void(engine::Value)>(page, &Page::Show), *pending, 2, true);
  } else {
    page->Show(*pending);
  }
}

void PageManager::Hide(const std::string& pageName) {
  auto it = mPages.find(pageName);
  if (it == mPages.end()) return;
  if (Page* p = LivePage(it->second); p && p->IsShow()) p->Hide();
}

void PageManager::Refresh(const std::string& pageName) {
  auto it = mPages.find(pageName);
  if (it == mPages.end()) return;
  if (Page* p = LivePage(it->second); p && p->IsShow()) p->Refresh();
}

namespace {

// The live pages of the used list, taken before any hook runs.
std::vector<engine::Ref<Page>> UsedPages(const PageManager& m) {
  std::vector<engine::Ref<Page>> out;
  for (int32_t i = m.mHolderTail; i >= 0; i = m.mHolder[static_cast<size_t>(i)].next) {
    if (m.mHolder[static_cast<size_t>(i)].page.Live()) out.push_back(m.mHolder[static_cast<size_t>(i)].page);
  }
  return out;
}

}  // namespace

void PageManager::HideAll() {
  // Hooks may destroy pages or change the chain, so the walk uses copied handles and tests each
  // one again.
  for (const engine::Ref<Page>& p : UsedPages(*this)) {
    if (p.Live() && p->IsShow()) p->Hide();
  }
}

void PageManager::RefreshAll() {
  for (const engine::Ref<Page>& p : UsedPages(*this)) {
    if (p.Live() && p->IsShow()) p->Refresh();
  }
}

void PageManager::CheckMutex(Page* page) {
  if (!page) return;
  int32_t index = -1;
  for (int32_t i = mHolderTail; i >= 0; i = mHolder[static_cast<size_t>(i)].next) {
    if (mHolder[static_cast<size_t>(i)].page.Raw() == page) {
      index = i;
      break;
    }
  }
  if (index < 0) return;
  const int32_t group = page->Mutex();
  PageHolder& h = mHolder[static_cast<size_t>(index)];
  // A page whose number has changed leaves its old group first; with 0 it then joins none.
  if (h.mutex != 0 && h.mutex != group && mMutxs) {
    auto it = mMutxs->find(h.mutex);
    if (it != mMutxs->end() && it->second == index) mMutxs->erase(it);
    h.mutex = 0;
  }
  if (group == 0) return;
  if (!mMutxs) mMutxs.emplace();
  engine::Ref<Page> other;
  // Say slot 2 owns group 5 and the page in slot 6 shows with the same number: slot 2 gets mutex
  // 0, the map entry becomes 6, and only then is the old page hidden, so code run by that hide
  // sees the new owner. The handle is copied because the hide may move the holders.
  if (auto it = mMutxs->find(group); it != mMutxs->end() && it->second != index) {
    PageHolder& o = mHolder[static_cast<size_t>(it->second)];
    o.mutex = 0;
    other = o.page;
  }
  (*mMutxs)[group] = index;
  h.mutex = group;
  if (other.Live() && other->IsShow()) other->Hide();
}

void PageManager::Dispose() {
  // The pages stay in their holders and can be shown again; Destroy is what empties them.
  for (const engine::Ref<Page>& p : UsedPages(*this)) {
    if (p.Live()) p->Dispose();
  }
}

void PageManager::Destroy() {
  mPages.clear();
  if (mMutxs) mMutxs->clear();
  // Goes by index to reset freed slots too. The vector keeps its length, and TakeSlot starts again
  // at slot 0.
  for (int32_t i = 0; i < mHolderSize; ++i) {
    PageHolder& h = mHolder[static_cast<size_t>(i)];
    if (Page* p = h.page.Get()) engine::Destroy(p->gameObject());
    h.Clear();
    h.mutex = 0;
    h.next = -1;
  }
  mHolderTail = -1;
  mHolderFree = -1;
  mHolderSize = 0;
}

void PageManager::OnAssetComplete(Asset* asset) {
  if (!mWin.Live()) return;
  for (int32_t i = mHolderTail; i >= 0; i = mHolder[static_cast<size_t>(i)].next) {
    const PageHolder& h = mHolder[static_cast<size_t>(i)];
    // Several holders may wait for one asset, so the walk goes on after a match. A holder whose
    // asset was swapped meanwhile no longer matches.
    if (h.asset.Raw() == asset && h.arg) ShowPage(i);
  }
}

bool PageManager::Contains(const Asset* asset) const {
  if (!mWin.Live()) return false;
  for (int32_t i = mHolderTail; i >= 0; i = mHolder[static_cast<size_t>(i)].next) {
    if (mHolder[static_cast<size_t>(i)].asset.Raw() == asset) return true;
  }
  return false;
}

// ---- the window's page operations

void Win::ShowPage(const std::string& pageName, const engine::Value& arg, engine::Transform* parent,
                   const std::string& assetName) {
  if (pageName.empty()) return;
  if (!mPageMgr) mPageMgr = std::make_unique<PageManager>(this);
  mPageMgr->Show(pageName, arg, parent, assetName);
}

void Win::RegisterPage(Page* page) {
  // Checked here as well as in the manager, so that a page outside the window does not cause one
  // to be made.
  if (!page || page->destroyed() || !Under(page->transform(), transform())) return;
  if (!mPageMgr) mPageMgr = std::make_unique<PageManager>(this);
  mPageMgr->RegisterPage(page);
}

void Win::RefreshAllPage() {
  if (mPageMgr) mPageMgr->RefreshAll();
}

void Win::HideAllPage() {
  if (mPageMgr) mPageMgr->HideAll();
}

void Win::MutexPage(Page* page) {
  if (mPageMgr) mPageMgr->CheckMutex(page);
}

}  // namespace orlith
