// ui/win/page_manager.h
#pragma once
// PageManager: a window's pages by name. One holder per name: the asset it comes
// from, the live instance, a pending show (argument and parent) and its mutex
// group. Holders live in one array linked by indices (a used list, newest first,
// and a free list), so showing pages allocates nothing beyond the occasional
// doubling. Created by the window on its first page operation; its loader object is
// the window. Main thread only.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "assets/core/asset_interfaces.h"
#include "platform/engine/transform.h"
#include "platform/engine/value.h"
#include "ui/win/page.h"
#include "ui/win/win.h"

namespace orlith {

class PageManager final : public IAssetLoader {
 public:
  struct PageHolder {
    std::string name;
    int32_t mutex = 0;  // the group this holder is entered under in mMutxs; 0: none
    engine::Ref<Page> page;
    engine::Ref<Asset> asset;
    std::optional<engine::Value> arg;  // a pending show; none when nothing is pending
    engine::Ref<engine::Transform> parent;
    int32_t next = -1;
    void Clear();
  };

  explicit PageManager(Win* win);
  ~PageManager() = default;

  Win* GetWin() const { return mWin.Get(); }
  bool Invalid() const { return !mWin.Live(); }

  void RegisterPage(Page* page);
  void Show(const std::string& pageName, const engine::Value& arg, engine::Transform* parent,
            const std::string& assetName);
  void ShowPage(int32_t index);
  void Hide(const std::string& pageName);
  void HideAll();
  void Refresh(const std::string& pageName);
  void RefreshAll();
  // One shown page per group: the page that held the group is hidden and this
  // page's holder is entered under it.
  void CheckMutex(Page* page);
  void Dispose();
  void Destroy();
  template <class T>
  T* Get(const std::string& pageName, bool includeHide) const;
  template <class T>
  T* Get(int32_t mutex, bool includeHide) const;

  // ---- loader contract
  void OnAssetAdd(Asset*) override {}
  void OnAssetComplete(Asset* asset) override;
  bool Contains(const Asset* asset) const override;
  engine::Object* LoaderObject() override { return mWin.Raw(); }

  // ---- state (tests read it)
  engine::Ref<Win> mWin;
  std::vector<PageHolder> mHolder;
  int32_t mHolderSize = 0;
  int32_t mHolderFree = -1;
  int32_t mHolderTail = -1;
  std::optional<std::map<int32_t, int32_t>> mMutxs;
  std::map<std::string, int32_t, std::less<>> mPages;

 private:
  int32_t TakeSlot();
  void Link(int32_t index, const std::string& name);
  void Drop(int32_t index);
  Page* LivePage(int32_t index) const;
};

template <class T>
T* PageManager::Get(const std::string& pageName, bool includeHide) const {
  auto it = mPages.find(pageName);
  if (it == mPages.end()) return nullptr;
  Page* p = LivePage(it->second);
  T* t = engine::Cast<T>(p);
  return t && (includeHide || p->IsShow()) ? t : nullptr;
}

template <class T>
T* PageManager::Get(int32_t mutex, bool includeHide) const {
  if (!mMutxs) return nullptr;
  auto it = mMutxs->find(mutex);
  if (it == mMutxs->end()) return nullptr;
  Page* p = LivePage(it->second);
  T* t = engine::Cast<T>(p);
  return t && (includeHide || p->IsShow()) && p->Mutex() == mutex ? t : nullptr;
}

template <class T>
T* Win::GetPage(int32_t mutex, bool includeHide) {
  return mPageMgr ? mPageMgr->Get<T>(mutex, includeHide) : nullptr;
}

template <class T>
T* Win::GetPage(const std::string& pageName, bool includeHide) {
  return mPageMgr ? mPageMgr->Get<T>(pageName, includeHide) : nullptr;
}

template <class T>
T* Win::HidePage(const std::string& pageName) {
  T* page = GetPage<T>(pageName, false);
  if (page) page->Hide();
  return page;
}

}  // namespace orlith
