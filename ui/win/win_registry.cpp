// Win's class-wide side: opening by name, the window loader, instantiation, the
// registry and its walks, and bans.

#include <string>

#include "assets/core/asset.h"
#include "assets/core/asset_manager.h"
#include "core/timer.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/reflection.h"
#include "platform/engine/template.h"
#include "platform/engine/time.h"
#include "ui/status/status_bar.h"
#include "ui/win/detail/win_class.h"
#include "ui/win/win.h"
#include "ui/win/win_root.h"

namespace orlith {

ENGINE_DEFINE_TYPE(Win::WinLoader, "Orlith.Win+WinLoader", "Orlith.UI")
ENGINE_REFLECT(Win::WinLoader) {}

namespace detail {
// The one state shared by the class-wide functions: registry, bans, root, loader and event sink.
// It is built on first use, so it does not depend on the order in which static objects start.
WinClass& TheWinClass() {
  static WinClass state;
  return state;
}
}  // namespace detail

namespace {

// Instantiating a template for this long or longer defers its opening two frames.
constexpr double kHeavyTemplate = 0.04;

detail::WinClass& S() { return detail::TheWinClass(); }

// The checker is asked on every call, so a ban holds only while it returns true. A name without an
// entry, or with an empty checker, is not banned.
bool Banned(const std::map<std::string, Win::BanCheck, std::less<>>& map, const std::string& name) {
  auto it = map.find(name);
  return it != map.end() && it->second && it->second(name);
}

}  // namespace

// ---- the loader

void Win::WinLoader::Load(const std::string& winName, const engine::Value& initArg) {
  engine::Ref<Asset> asset = AssetManager::LoadAssetAsync(winName);
  if (!asset) {
    engine::Log::Error("invalid win asset : " + winName);
    return;
  }
  // An asset already loaded gives no completion to wait for, so its window is created within this
  // call.
  if (asset->isDone()) {
    if (asset->isInvalid()) {
      Forget(asset.Get());
      engine::Log::Error("invalid win asset : " + asset->name());
      return;
    }
    CreateWin(winName, initArg, asset->prefab().Get());
    return;
  }
  StatusBar::Show(StatusBar::Progress(asset.Get()), true);
  // One entry per asset: two requests made during the load with arguments 1 and then 2 lead to one
  // window, opened with 2.
  for (Pending& p : mWinAssets) {
    if (p.asset.Raw() == asset.Raw()) {
      p.arg = initArg;  // the later request's argument wins
      asset->AddLoader(this);
      return;
    }
  }
  mWinAssets.push_back({asset, initArg});
  asset->AddLoader(this);
}

void Win::WinLoader::OnAssetComplete(Asset* asset) {
  if (asset->isInvalid()) {
    Forget(asset);
    engine::Log::Error("invalid win asset : " + asset->name());
    return;
  }
  for (Pending& p : mWinAssets) {
    if (p.asset.Raw() != asset) continue;
    // The argument is moved to a local and the loop left right after CreateWin, because the
    // window's OnInit may open others, and Load may then grow mWinAssets and leave p dangling. The
    // entry itself stays, with an empty argument, so Contains still answers true for this asset.
    engine::Value arg = std::exchange(p.arg, engine::Value());
    CreateWin(asset->name(), arg, asset->prefab().Get());
    return;
  }
}

bool Win::WinLoader::Contains(const Asset* asset) const {
  for (const Pending& p : mWinAssets) {
    if (p.asset.Raw() == asset) return true;
  }
  return false;
}

void Win::WinLoader::ReleaseHeld() {
  mWinAssets.clear();  // an asset holds its loaders: the pair would keep each other
  engine::ScriptBehaviour::ReleaseHeld();
}

// Undoes both halves of the link, the entry here and the loader on the asset, so that a failed
// asset is no longer counted as wanted.
void Win::WinLoader::Forget(Asset* asset) {
  std::erase_if(mWinAssets, [asset](const Pending& p) { return p.asset.Raw() == asset; });
  asset->RemoveLoader(this);
}

Win::WinLoader* Win::Loader() {
  detail::WinClass& s = S();
  if (!s.loader) s.loader = Timer::AddCmp<WinLoader>();
  return s.loader.Get();
}

// ---- opening by name

void Win::Open(std::string_view winName, const engine::Value& initArg) {
  if (winName.empty()) return;
  // An owned copy: the ban maps' checkers and the loader take a std::string, which a view cannot
  // supply.
  const std::string name(winName);
  if (Banned(S().banMap, name)) return;
  if (Win* w = Get(name, true)) {
    // A registered window's group is known: its group check is asked too.
    if (!w->group.empty() && Banned(S().banGroup, w->group)) return;
    w->Open(initArg);
    return;
  }
  Loader()->Load(name, initArg);
}

void Win::CreateWin(const std::string& winName, const engine::Value& initArg, engine::GameObject* prefab) {
  // The window may have been registered while its asset loaded; opening that one keeps a single
  // window per name.
  if (Win* w = Get(winName, true)) {
    w->Open(initArg);
    return;
  }
  if (!prefab || !Root()) {
    engine::Log::Error((prefab ? "win root invalid : " : "can not load win prefab : ") + winName);
    return;
  }
  const double start = engine::Time::realtimeNow();
  engine::Ref<engine::GameObject> go = engine::Instantiate(prefab);
  engine::Ref<Win> win = go ? go->GetComponent<Win>() : engine::Ref<Win>();
  if (!win) {
    // Without a Win component the new object would stay in the scene with nothing to manage it.
    if (go) engine::Destroy(go.Get());
    engine::Log::Error("can not get Win from prefab $" + prefab->ToString());
    return;
  }
  // Registered before it opens, so code run from OnInit can already find the window by name, and a
  // nested open of that name does not create a second one.
  S().wins.emplace_back(winName, win);
  go->SetActive(false);
  win->set_name(winName);
  go->set_name(winName);
  // The time covers instantiation and registration. At 0.05 s the open is put off by two frames;
  // at 0.01 s it runs now. The cast picks the instance Open among the overloads.
  if (engine::Time::realtimeNow() - start >= kHeavyTemplate) {
    Timer::FrameOnce(Callback<void(engine::Value)>(win.Get(), static_cast<void (Win::*)(engine::Value)>(&Win::Open)),
                     initArg, 2, true);
  } else {
    win->Open(initArg);
  }
}

// ---- the registry

Win* Win::Get(std::string_view winName, bool includeClosed) {
  // The first entry with the name decides: if that window is dead, or closed when only open ones
  // are wanted, the answer is null and the search goes no further.
  for (const auto& [name, w] : S().wins) {
    if (name != winName) continue;
    if (w.Live() && (includeClosed || w->IsOpen())) return w.Get();
    return nullptr;
  }
  return nullptr;
}

// Returns a copy so that hooks may add or remove windows during a walk. A window can die before
// its turn, which is why callers test Live() on each one.
std::vector<engine::Ref<Win>> Win::Wins() {
  std::vector<engine::Ref<Win>> out;
  out.reserve(S().wins.size());
  for (const auto& entry : S().wins) out.push_back(entry.second);
  return out;
}

void Win::Unregister(Win* win) {
  auto& wins = S().wins;
  auto it = std::find_if(wins.begin(), wins.end(),
                         [win](const auto& e) { return e.first == win->name() && e.second.Raw() == win; });
  // The name may have been changed since CreateWin set it, so the window is then looked up by
  // identity alone.
  if (it == wins.end()) {
    it = std::find_if(wins.begin(), wins.end(), [win](const auto& e) { return e.second.Raw() == win; });
  }
  if (it != wins.end()) wins.erase(it);
}

void Win::Close(std::string_view winName) {
  if (Win* w = Get(winName, false)) w->Close();
}

void Win::CloseGroup(std::string_view groupName) {
  // An empty name would match every window without a group, since group is empty by default.
  if (groupName.empty()) return;
  for (const engine::Ref<Win>& w : Wins()) {
    // Openness is tested at each step, not when the copy is made, because closing one window may
    // already have closed a later one.
    if (w.Live() && w->IsOpen() && w->group == groupName) w->Close();
  }
}

void Win::CloseAll() {
  for (const engine::Ref<Win>& w : Wins()) {
    if (w.Live() && w->IsOpen()) w->Close();
  }
}

// ---- bans

void Win::Ban(const std::string& winName, BanCheck checker) {
  if (!checker || winName.empty()) return;
  // Replaces any earlier checker for the name. Later opens by name ask it; a window already open
  // is asked about now and closed if banned.
  S().banMap[winName] = checker;
  Win* w = Get(winName, false);
  if (w && checker(winName)) w->Close();
}

void Win::BanGroup(const std::string& groupName, BanCheck checker) {
  if (!checker || groupName.empty()) return;
  S().banGroup[groupName] = checker;
  bool asked = false;
  for (const engine::Ref<Win>& w : Wins()) {
    if (!w.Live() || !w->IsOpen() || w->group != groupName) continue;
    // The checker is asked at most once, and only when an open window of the group turns up: with
    // three open there is one question, then three closes or none.
    if (!asked) {
      asked = true;
      if (!checker(groupName)) return;
    }
    w->Close();
  }
}

// ---- root

WinRoot* Win::Root() { return S().root.Get(); }

bool Win::SetRoot(WinRoot* root) {
  detail::WinClass& s = S();
  // The first root keeps its place; a second one is refused with false while the first is still
  // there.
  if (s.root) return false;
  s.root = engine::Ref<WinRoot>(root);
  return true;
}

}  // namespace orlith
