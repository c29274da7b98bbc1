// Folders, URLs, the asset tree, the metadata tables, sub-packages and lookups.

#include "assets/core/asset_manager.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "assets/core/asset_tree.h"
#include "assets/core/detail/manager_state.h"
#include "core/system_extend.h"
#include "platform/engine/application.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/log.h"
#include "platform/engine/transform.h"
#include "util/convert.h"
#include "util/io/kpath.h"
#include "util/json/json_table.h"
#include "util/string_util.h"

namespace orlith {

// Keeps the process-wide tables that turn an asset name into a metadata record, a folder and a
// single shared Asset object. OnInit sets the folders and then loads the asset tree, which fills
// parallel lists of sub-packages and record tables; index 0 is the base set. Server records are
// merged into the same tables later and reload an Asset that already exists. Lookups and searches
// prefer the selected sub-package and fall back to the base. Everything goes through the one
// State() object, and operations that need the tables ask NotInit first.
ENGINE_DEFINE_TYPE(AssetManager, "Orlith.AssetManager", "Orlith.Assets")

namespace detail {

// Function-local static: built on first use, so code that runs early can call it. Callers may keep
// the reference, because ResetAssetManager assigns into the same object instead of replacing it.
ManagerState& State() {
  static ManagerState state;
  return state;
}

void ResetAssetManager() {
  ManagerState& s = State();
  s = ManagerState();
  // These are static members of Asset, outside ManagerState, so the assignment above does not
  // touch them. A new static setting on Asset needs its own line here, or its value survives a
  // reset.
  Asset::aysncDownSize = 524288;
  Asset::quickDownSize = 1048576;
  Asset::dataBlockSize = 102400;
  Asset::weightComp() = nullptr;
  Asset::requestDataNetPerm() = nullptr;
}

bool HasInvalidPathChars(std::string_view name) {
  // The bytes are read as unsigned so that UTF-8 bytes of 128 and above pass; as a signed char
  // they would be negative and fail the test against 32. Slashes and ".." are not covered here,
  // and SetSub tests for them itself.
  for (unsigned char c : name) {
    if (c < 32 || c == '"' || c == '<' || c == '>' || c == '|') return true;
  }
  return false;
}

}  // namespace detail

using detail::State;

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && zorv::util::EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// Makes missing parents too, and an existing folder is no error. The error_code overload reports a
// failure instead of throwing, so a folder that cannot be made is logged and the caller carries
// on.
void MakeFolder(const std::string& path) {
  if (path.empty()) return;
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) engine::Log::Error("AssetManager: can not create folder [" + path + "]: " + ec.message());
}

// The records the searches select: with a sub-package selected, its matches first,
// then the base matches it does not override; otherwise the base table alone.
template <class Pred>
std::vector<engine::Ref<AssetMeta>> SelectMetas(const Pred& match) {
  std::vector<engine::Ref<AssetMeta>> out;
  detail::ManagerState& s = State();
  // Before the tree is loaded a search finds nothing and logs nothing; callers that must tell this
  // from "no match" ask NotInit first.
  if (!s.metas || s.metas->empty()) return out;
  const detail::MetaTableData& base = (*s.metas)[0];
  int32_t idx = s.subDirIdx;
  if (idx > 0 && static_cast<size_t>(idx) < s.metas->size()) {
    const detail::MetaTableData& sub = (*s.metas)[static_cast<size_t>(idx)];
    for (const auto& m : sub.order) {
      if (match(*m)) out.push_back(m);
    }
    for (const auto& m : base.order) {
      // The override goes by name, not by match. If the base has "a" and "b" and the sub-package
      // has its own "a" that fails the match, the base "a" is still left out and only "b" can be
      // added.
      if (match(*m) && !sub.Find(m->name)) out.push_back(m);
    }
    return out;
  }
  for (const auto& m : base.order) {
    if (match(*m)) out.push_back(m);
  }
  return out;
}

}  // namespace

// ---- settings

int32_t& AssetManager::TIME_OUT() { return State().timeOut; }
// This accessor and the next hand out a reference into the state, so assigning to the result
// changes the setting directly, with no range check.
float& AssetManager::checkMemInterval() { return State().checkMemInterval; }
float& AssetManager::releaseInterval() { return State().releaseInterval; }
int32_t AssetManager::maxParallelCount() { return State().maxParallelCount; }
void AssetManager::set_maxParallelCount(int32_t count) { State().maxParallelCount = count < 2 ? 1 : count; }

// ---- folders and URLs

const std::string& AssetManager::rootPath() { return State().rootPath; }
const std::string& AssetManager::userPath() { return State().userPath; }
const std::string& AssetManager::userRecPath() { return State().userRecPath; }
const std::string& AssetManager::svrPath() { return State().svrPath; }
const std::string& AssetManager::datPath() { return State().datPath; }
const std::string& AssetManager::resPath() { return State().resPath; }
const std::string& AssetManager::streamPath() { return State().streamPath; }
const std::string& AssetManager::voicePath() { return State().voicePath; }
const std::string& AssetManager::tempPath() { return State().tempPath; }
const std::string& AssetManager::rootUrl() { return State().rootUrl; }
const std::string& AssetManager::svrUrl() { return State().svrUrl; }
const std::string& AssetManager::datUrl() { return State().datUrl; }
const std::string& AssetManager::resUrl() { return State().resUrl; }

// The parts are joined to the root with no separator, so the root must bring its own trailing
// slash: root "R/" with empty parts gives "R/server.dat", "R/dat/" and "R/res/adr/". Call it again
// to change the root, since the other three are computed here and not on reading.
void AssetManager::ApplyUrl(std::string_view rootUrl, std::string_view svr, std::string_view dat,
                            std::string_view res) {
  detail::ManagerState& s = State();
  s.rootUrl = std::string(rootUrl);
  s.svrUrl = s.rootUrl + std::string(svr.empty() ? "server.dat" : svr);
  s.datUrl = s.rootUrl + std::string(dat.empty() ? "dat/" : dat);
  s.resUrl = s.rootUrl + std::string(res.empty() ? "res/adr/" : res);
}

// Tests the root alone, because ApplyUrl fills the other URLs with default names even when the
// root is empty.
bool AssetManager::hasWebAsset() { return !State().rootUrl.empty(); }

// True on a carrier connection only; being offline and being on a local network both give false.
bool AssetManager::isDataNet() {
  return engine::Application::internetReachability() == engine::NetworkReachability::ReachableViaCarrierDataNetwork;
}

// ---- built-in resources

engine::Ref<engine::Texture2D> AssetManager::blankTexture() { return State().blankTexture; }
void AssetManager::set_blankTexture(engine::Ref<engine::Texture2D> texture) { State().blankTexture = std::move(texture); }
engine::Ref<engine::Texture2D> AssetManager::defaultTexture() { return State().defaultTexture; }
engine::Ref<engine::Texture2D> AssetManager::defaultAvatar() { return State().defaultAvatar; }
engine::Ref<engine::Texture2D> AssetManager::loadingTexture() { return State().loadingTexture; }
engine::Ref<engine::Shader> AssetManager::commonShader() { return State().commonShader; }
engine::Ref<engine::Font> AssetManager::mainFont() { return State().mainFont; }
void AssetManager::set_mainFont(engine::Ref<engine::Font> font) { State().mainFont = std::move(font); }
int32_t AssetManager::baseAssetVersion() { return State().baseAssetVersion; }

const AssetManager::AssetRequest& AssetManager::defaultCallback() {
  static const AssetRequest callback([](Asset*) {});
  return callback;
}

engine::Transform* AssetManager::garbageDump() {
  detail::ManagerState& s = State();
  // Live() is asked on every call because the held object can be destroyed while the reference
  // remains. The result is null only when a new object could not be made.
  if (!s.garbageDump.Live()) {
    s.garbageDump = engine::GameObject::Create("__GarbageDump__");
    if (!s.garbageDump.Live()) return nullptr;
    s.garbageDump->SetActive(false);
  }
  return s.garbageDump->transform();
}

// ---- start-up

void AssetManager::OnInit() {
  // The folder strings must be set before LoadAssetTree runs, because a preferred sub-package in
  // the tree makes SetSub create folders under datPath and resPath. Note the endings: userRecPath
  // and svrPath have no trailing slash, the other folders built here do, so callers append names
  // differently.
  detail::ManagerState& s = State();
  s.streamPath = engine::Application::streamingAssetsPath();
  s.rootPath = engine::Application::persistentDataPath();
  s.userPath = s.rootPath + "/usr/";
  s.userRecPath = s.rootPath + "/ur";
  s.svrPath = s.rootPath + "/svr";
  s.datPath = s.rootPath + "/crc/";
  s.resPath = s.rootPath + "/res/";
  s.tempPath = s.rootPath + "/tmp/";
  s.voicePath = engine::Application::temporaryCachePath() + "/voice/";
  // With an empty root the strings would be "/usr/", "/crc/" and so on, at the top of the file
  // system, so nothing is created. The voice folder has the same guard on the cache path.
  if (!s.rootPath.empty()) {
    for (const std::string* folder : {&s.userPath, &s.datPath, &s.tempPath, &s.resPath}) MakeFolder(*folder);
  }
  if (!engine::Application::temporaryCachePath().empty()) MakeFolder(s.voicePath);
  // A live texture already given through set_blankTexture is kept.
  if (!s.blankTexture.Live()) {
    s.blankTexture = engine::Texture2D::Create(8, 8, engine::TextureFormat::RGBA32, false);
    s.blankTexture->SetPixels(engine::Color(0, 0, 0, 0));
    s.blankTexture->Apply();
  }
  LoadAssetTree();
}

namespace {

// An empty path means the tree names no texture and is silent; a named texture that cannot be
// loaded is only warned about, so the rest of the tree still loads.
engine::Ref<engine::Texture2D> TreeTexture(const std::string& path, std::string_view what) {
  if (path.empty()) return {};
  auto texture = engine::Resources::Load<engine::Texture2D>(path);
  if (!texture.Live()) engine::Log::Warning("asset tree: no texture [" + path + "] for " + std::string(what));
  return texture;
}

}  // namespace

void AssetManager::LoadAssetTree() {
  detail::ManagerState& s = State();
  // inPaths doubles as the "already loaded" mark. It is set only after a successful parse, so a
  // missing or malformed tree leaves it unset and a later call tries again.
  if (s.inPaths) return;
  engine::Ref<engine::Object> treeObject = engine::Resources::Load("Data/dat_asset_tree", engine::DataAsset::StaticType());
  std::string text;
  // The tree may be stored as a DataAsset or as plain text; the second load runs only when the
  // first gives no DataAsset. Either way the text is copied into a string, which outlives the
  // unload below.
  if (auto data = engine::RefCast<engine::DataAsset>(treeObject)) {
    text = data->json();
  } else if ((treeObject = engine::Resources::Load("Data/dat_asset_tree", engine::TextAsset::StaticType()))) {
    text = std::string(engine::RefCast<engine::TextAsset>(treeObject)->text());
  } else {
    engine::Log::Warning("AssetManager: no asset tree [Data/dat_asset_tree] in the package");
    return;
  }
  std::string error;
  std::optional<AssetTreeData> tree = AssetTreeData::Parse(text, &error);
  engine::Resources::UnloadAsset(treeObject);
  if (!tree) {
    engine::Log::Error("AssetManager: bad asset tree [Data/dat_asset_tree]: " + error);
    return;
  }

  // Both lists get at least one entry. Sub-package index 0 must exist as the base set: NotInit
  // rejects an empty list, and table 0 is used below without a check.
  if (tree->paths.empty()) tree->paths.emplace_back();
  if (tree->subs.empty()) tree->subs.emplace_back();
  s.inPaths = std::move(tree->paths);
  s.subs = std::move(tree->subs);
  s.defaultTexture = TreeTexture(tree->defaultTexture, "defaultTexture");
  s.defaultAvatar = TreeTexture(tree->defaultAvatar, "defaultAvatar");
  s.loadingTexture = TreeTexture(tree->loadingTexture, "loadingTexture");
  if (!tree->mainFont.empty()) s.mainFont = engine::Resources::Load<engine::Font>(tree->mainFont);
  if (!tree->commonShader.empty()) s.commonShader = engine::Shader::Find(tree->commonShader);
  s.baseAssetVersion = tree->version;

  // One table for each sub-package, in the same order, so that an index into subs is also an index
  // into metas. NotInit checks that the sizes agree.
  s.metas.emplace(s.subs->size());
  (*s.metas)[0].index.reserve(2048);
  for (size_t i = 1; i < s.metas->size(); ++i) (*s.metas)[i].index.reserve(128);
  for (const AssetTreeData::Record& r : tree->assets) {
    // With three sub-packages the ids 0 to 2 are accepted; a record with id 3 or -1 is logged and
    // dropped, and the remaining records still load.
    if (r.sub < 0 || static_cast<size_t>(r.sub) >= s.metas->size()) {
      engine::Log::Error("unkown sub id [" + std::to_string(r.sub) + "]");
      continue;
    }
    auto meta = AssetMeta::New(r.name);
    meta->path = r.path;
    meta->size = r.size;
    meta->ver = r.ver;
    meta->crc = r.crc;
    meta->tag = static_cast<AssetMetaTag>(r.tag);
    meta->sub = r.sub;
    meta->bundleSize = r.bundleSize;
    meta->mark = r.mark;
    (*s.metas)[static_cast<size_t>(r.sub)].Put(meta);
  }
  // Comes last because SetSub asks NotInit and would refuse the name until both subs and metas are
  // filled.
  if (!tree->preferredSub.empty() && s.subName.empty()) SetSub(tree->preferredSub);
}

// Note the sense: true means stop. Beyond reporting, it secures what UpdateMeta relies on without
// checking: both lists exist, entry 0 is present, and an index into one fits the other.
bool AssetManager::NotInit() {
  detail::ManagerState& s = State();
  if (!s.subs || !s.metas) {
    engine::Log::Warning("you must call AssetManager.Init first");
    return true;
  }
  if (s.subs->empty()) {
    engine::Log::Error("SubDirs.Length less than 1");
    return true;
  }
  if (s.subs->size() != s.metas->size()) {
    engine::Log::Error("SubDirs.Length not match AssetSubMetas.Length");
    return true;
  }
  return false;
}

// Before the tree is loaded this returns a shared empty list, so the reference is valid at any
// time. Subs does the same.
const std::vector<std::string>& AssetManager::InPaths() {
  static const std::vector<std::string> none;
  return State().inPaths ? *State().inPaths : none;
}

const std::vector<std::string>& AssetManager::Subs() {
  static const std::vector<std::string> none;
  return State().subs ? *State().subs : none;
}

// The pointer leads into the live tables. A server record can add entries or a whole new table, so
// fetch it again after a merge instead of keeping it.
const AssetManager::MetaTable* AssetManager::MetaTableOf(int32_t index) {
  detail::ManagerState& s = State();
  if (!s.metas || index < 0 || static_cast<size_t>(index) >= s.metas->size()) return nullptr;
  return &(*s.metas)[static_cast<size_t>(index)].order;
}

// ---- sub-packages

const std::string& AssetManager::subName() { return State().subName; }
const std::string& AssetManager::subDir() { return State().subDir; }
int32_t AssetManager::subDirIndex() { return State().subDirIdx; }

void AssetManager::set_subDirIndex(int32_t index) {
  detail::ManagerState& s = State();
  // Assets are re-checked only when the index really changes. The new index is stored before the
  // check, so lookups made during a reload already see the new selection.
  if (s.subDirIdx == index) return;
  s.subDirIdx = index;
  CheckAssetSub();
}

void AssetManager::SetSub(std::string_view subName) {
  detail::ManagerState& s = State();
  // Clearing the selection skips NotInit, so it works even before the tables exist.
  if (subName.empty()) {
    s.subName.clear();
    s.subDir.clear();
    set_subDirIndex(0);
    return;
  }
  if (NotInit()) return;
  // The name becomes one folder level under the data and resource folders, so separators, ".." and
  // characters unfit for a path are refused before anything is stored or created.
  if (subName.find('/') != std::string_view::npos || subName.find('\\') != std::string_view::npos) {
    engine::Log::Error("AssetManager.SetSub(subName); arg subName can not be a path");
    return;
  }
  if (detail::HasInvalidPathChars(subName) || subName.find("..") != std::string_view::npos) {
    engine::Log::Error("AssetManager.SetSub(subName); arg subName can not contains invalid path chars");
    return;
  }
  // Name and folder are stored before the index changes, because that change reloads assets, which
  // must not find the previous sub-package's values.
  s.subName = std::string(subName);
  s.subDir = "_s/" + s.subName + "/";
  MakeFolder(s.datPath + s.subDir);
  MakeFolder(s.resPath + s.subDir);
  const std::vector<std::string>& subs = *s.subs;
  // Starts at 1 because index 0 is the base set. With subs {"", "hd"}, "hd" gives index 1 and
  // subDir "_s/hd/". An unlisted "xx" keeps subName "xx" and subDir "_s/xx/" but selects index 0,
  // so records come from the base. The comparison is case-sensitive.
  for (size_t i = 1; i < subs.size(); ++i) {
    if (subs[i] == subName) {
      set_subDirIndex(static_cast<int32_t>(i));
      return;
    }
  }
  set_subDirIndex(0);
  engine::Log::Warning("no res in sub [" + s.subDir + "], will use default res");
}

void AssetManager::CheckAssetSub() {
  // A reload may make further assets (never removes any): walk a copy.
  std::vector<engine::Ref<Asset>> assets = State().assetOrder;
  for (const auto& asset : assets) asset->CheckSub(true);
}

// ---- metadata

engine::Ref<AssetMeta> AssetManager::GetAssetMeta(std::string_view name) {
  detail::ManagerState& s = State();
  if (!s.metas || s.metas->empty()) return {};
  int32_t idx = s.subDirIdx;
  // Index 0 goes straight to the base table, as does an index beyond the tables.
  if (idx > 0 && static_cast<size_t>(idx) < s.metas->size()) {
    if (AssetMeta* m = (*s.metas)[static_cast<size_t>(idx)].Find(name)) return engine::Ref<AssetMeta>(m);
  }
  if (AssetMeta* m = (*s.metas)[0].Find(name)) return engine::Ref<AssetMeta>(m);
  return {};
}

namespace {

// The server's record of one asset, merged into the tables.
engine::Ref<AssetMeta> UpdateMeta(std::string_view name, std::string_view sub, int32_t ver, int32_t crc,
                                  int32_t bundleSize, AssetMetaTag tag, int32_t mark) {
  // A CRC of 0 stands for "no usable record"; SyncFromJson passes 0 when an entry has no "crc", so
  // such entries are ignored here.
  if (crc == 0 || name.empty()) return {};
  // The name becomes a file name and part of URLs.
  if (!IsSafeAssetName(name)) {
    engine::Log::Warning("AssetManager: asset name [" + std::string(name) +
                         "] from the server list refused: it may not hold a path, \"..\" or control characters");
    return {};
  }
  detail::ManagerState& s = State();
  // The name is trimmed and normalised before the search, so that variants in the server's text do
  // not each open a sub-package of their own. An empty result means the base set.
  std::string subName = SystemExtend::PathNorm(zorv::util::TrimWhiteSpace(sub));
  size_t subIdx = 0;
  if (!subName.empty()) {
    // The search skips entry 0, the base. begin() + 1 is valid only because both callers have
    // passed NotInit, which guarantees at least one entry.
    auto it = std::find(s.subs->begin() + 1, s.subs->end(), subName);
    if (it == s.subs->end()) {
      // A sub-package unknown to the tree is added to both lists together; adding to just one
      // would make NotInit fail from then on.
      s.subs->push_back(subName);
      s.metas->emplace_back().index.reserve(128);
      subIdx = s.subs->size() - 1;
    } else {
      subIdx = static_cast<size_t>(it - s.subs->begin());
    }
  }
  // Taken only after the lists may have grown, since growth can move the tables and leave an
  // earlier reference dangling.
  detail::MetaTableData& table = (*s.metas)[subIdx];
  engine::Ref<AssetMeta> meta(table.Find(name));
  if (!meta) {
    meta = AssetMeta::New(std::string(name));
    meta->sub = static_cast<int32_t>(subIdx);
    table.Put(meta);
  } else if (meta->ver >= ver) {
    return meta;
  }
  meta->ver = ver;
  meta->crc = crc;
  meta->bundleSize = bundleSize;
  meta->mark = mark;
  // Earlier tags are kept and the incoming ones added. CrcChecked is cleared, even if the server
  // sent it, because a check made against the previous CRC says nothing about the new one; IsExt
  // is then set.
  meta->tag = ((meta->tag | tag) & ~AssetMetaTag::CrcChecked) | AssetMetaTag::IsExt;
  // HasSub is kept up from both sides, as records arrive in any order: a base record looks for its
  // name in the sub-package tables, and a sub-package record marks itself and the base record if
  // there is one.
  if (subIdx == 0) {
    for (size_t i = 1; i < s.metas->size(); ++i) {
      if ((*s.metas)[i].Find(name)) {
        meta->AddTag(AssetMetaTag::HasSub);
        break;
      }
    }
  } else {
    meta->AddTag(AssetMetaTag::HasSub);
    if (AssetMeta* base = (*s.metas)[0].Find(name)) base->AddTag(AssetMetaTag::HasSub);
  }
  // Runs after the record is complete, so the reload sees the new values. GetAsset is used so that
  // a server list creates no Asset for names nobody has asked for.
  if (engine::Ref<Asset> asset = AssetManager::GetAsset(name)) asset->Reload();
  return meta;
}

}  // namespace

engine::Ref<AssetMeta> AssetManager::SetAssetMeta(std::string_view name, int32_t ver, std::string_view crc,
                                                  int32_t bundleSize, AssetMetaTag tag, std::string_view sub,
                                                  int32_t mark) {
  // The result is also empty for a zero CRC or a refused name. When the stored version is the same
  // or newer, the stored record is returned, so a result does not prove that the values were taken
  // over.
  if (name.empty() || NotInit()) return {};
  return UpdateMeta(name, sub, ver, zorv::util::KConvert::Base16ToInt32(crc), bundleSize, tag, mark);
}

void AssetManager::SyncFromJson(std::string_view json) {
  // The whole text is parsed before the first record is merged, so a format error leaves the
  // tables as they were.
  if (json.empty() || NotInit()) return;
  // Parse throws the library's format error for a malformed escape: it is the
  // caller's (a script gets it as a Lua error).
  zorv::json::Ptr<zorv::json::JsonTable> list = zorv::json::JsonTable::Parse(json);
  for (int32_t i = 0; i < list->ArrayCount(); ++i) {
    const zorv::json::JsonTable* item = list->GetTable(i);
    // Entries that are not tables or have no "name" are skipped one by one; the rest of the list
    // is still merged. A missing "sub" means the base set.
    if (!item) continue;
    auto name = item->GetString("name");
    if (!name) continue;
    auto sub = item->GetString("sub");
    auto crc = item->GetString("crc");
    UpdateMeta(*name, sub ? *sub : std::string_view(), item->GetInt("ver"),
               crc ? zorv::util::KConvert::Base16ToInt32(*crc) : 0, item->GetInt("size"),
               static_cast<AssetMetaTag>(item->GetInt("tag")), item->GetInt("mark"));
  }
}

// ---- assets by name

engine::Ref<Asset> AssetManager::CreateAsset(std::string_view name) {
  if (name.empty()) return {};
  detail::ManagerState& s = State();
  std::string key(name);
  // An existing Asset is returned as it is, with no new metadata lookup; only its pending recovery
  // is interrupted, since it is wanted again.
  if (auto it = s.assetDic.find(key); it != s.assetDic.end()) {
    it->second->InterruptRecovery();
    return it->second;
  }
  engine::Ref<AssetMeta> meta = GetAssetMeta(name);
  // A name without a record still gets an Asset, made from the name alone. The key is read here,
  // so it may be moved into the map only afterwards.
  engine::Ref<Asset> asset = meta ? Asset::New(meta) : Asset::New(key);
  if (s.assetDic.empty()) s.assetDic.reserve(1024);
  s.assetDic.emplace(std::move(key), asset);
  // The map and the ordered list must hold the same assets: lookups use the map, while
  // CheckAssetSub walks the list and would miss one that is only in the map.
  s.assetOrder.push_back(asset);
  return asset;
}

// Unlike CreateAsset, this neither makes an Asset nor interrupts the recovery of the one it finds.
engine::Ref<Asset> AssetManager::GetAsset(std::string_view name) {
  detail::ManagerState& s = State();
  auto it = s.assetDic.find(std::string(name));
  return it == s.assetDic.end() ? engine::Ref<Asset>() : it->second;
}

// ---- searches

std::vector<engine::Ref<AssetMeta>> AssetManager::FindMetaByTag(AssetMetaTag tag) {
  return SelectMetas([tag](const AssetMeta& m) { return m.HasTag(tag); });
}

std::vector<engine::Ref<AssetMeta>> AssetManager::FindMetaByAnyTag(AssetMetaTag tag) {
  return SelectMetas([tag](const AssetMeta& m) { return m.AnyTag(tag); });
}

std::vector<engine::Ref<AssetMeta>> AssetManager::FindMetaByMark(int32_t mark) {
  return SelectMetas([mark](const AssetMeta& m) { return m.mark == mark; });
}

std::vector<engine::Ref<Asset>> AssetManager::FindAssetByTag(AssetMetaTag tag) {
  std::vector<engine::Ref<Asset>> out;
  // Creates and registers an Asset for each match but starts no load.
  for (const auto& meta : FindMetaByTag(tag)) {
    if (auto asset = CreateAsset(meta->name)) out.push_back(asset);
  }
  return out;
}

void AssetManager::LoadAssetByTag(AssetMetaTag tag, IAssetLoader* loader) {
  if (NotInit()) return;
  // The search result is a separate list that holds its own references, so the loop stays valid
  // even if loading changes the tables.
  for (const auto& meta : FindMetaByTag(tag)) LoadAssetAsync(meta->name, loader);
}

std::optional<std::vector<engine::Ref<Asset>>> AssetManager::LoadAssetByTag(AssetMetaTag tag) {
  // No value means the tables cannot be used; an empty vector means nothing matched or no load
  // gave an asset.
  if (NotInit()) return std::nullopt;
  std::vector<engine::Ref<Asset>> out;
  for (const auto& meta : FindMetaByTag(tag)) {
    if (auto asset = LoadAssetAsync(meta->name)) out.push_back(asset);
  }
  return out;
}

void AssetManager::LoadAssetByAnyTag(AssetMetaTag tag, IAssetLoader* loader) {
  if (NotInit()) return;
  for (const auto& meta : FindMetaByAnyTag(tag)) LoadAssetAsync(meta->name, loader);
}

std::optional<std::vector<engine::Ref<Asset>>> AssetManager::LoadAssetByAnyTag(AssetMetaTag tag) {
  if (NotInit()) return std::nullopt;
  std::vector<engine::Ref<Asset>> out;
  for (const auto& meta : FindMetaByAnyTag(tag)) {
    if (auto asset = LoadAssetAsync(meta->name)) out.push_back(asset);
  }
  return out;
}

// ---- paths

std::string AssetManager::InferInDir(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kPrefixes[] = {
      {"tex_", "Texture/"}, {"dat_", "Data/"},  {"mat_", "Material/"},    {"ef_", "Effect/"},
      {"atlas_", "Atlas/"}, {"anim_", "Animation/"}, {"bgm_", "BGM/"},   {"soe_", "SOE/"},
      {"bg_", "Background/"}, {"font_", "Font/"}, {"mesh_", "Mesh/"},   {"map_", "Map/"},
      {"efr_", "Effect/Res"},
  };
  // The first match wins, ignoring case: "TEX_a" gives "Texture/" and "hero" falls through to
  // "Prefab/". Because each prefix ends in an underscore, none is the start of another ("bg_" does
  // not match "bgm_x"), so the order is free; a new prefix without the underscore would change
  // that.
  for (const auto& [prefix, folder] : kPrefixes) {
    if (StartsWithNoCase(name, prefix)) return std::string(folder);
  }
  return "Prefab/";
}

std::string AssetManager::GetInPath(const AssetMeta* meta) {
  if (!meta) return {};
  const std::vector<std::string>& paths = InPaths();
  // A valid path id takes the folder from the tree; any other is inferred from the name. A record
  // with path -1 and name "bgm_x" therefore lands in "BGM/".
  std::string folder = meta->path >= 0 && static_cast<size_t>(meta->path) < paths.size()
                           ? paths[static_cast<size_t>(meta->path)]
                           : InferInDir(meta->name);
  return zorv::io::KPath::Concat(folder, meta->name);
}

std::string AssetManager::GetInPath(std::string_view name) {
  if (name.empty()) return {};
  // The record of the selected sub-package counts first here too, so the same name can give
  // another folder after SetSub. Without a record the folder comes from the name's prefix.
  if (auto meta = GetAssetMeta(name)) return GetInPath(meta.Raw());
  return zorv::io::KPath::Concat(InferInDir(name), name);
}

std::optional<std::string> AssetManager::GetInPath(int32_t pathId) {
  const std::vector<std::string>& paths = InPaths();
  // An empty folder string is a legal entry, so a bad id is reported as no value and not as an
  // empty string.
  if (pathId < 0 || static_cast<size_t>(pathId) >= paths.size()) return std::nullopt;
  return paths[static_cast<size_t>(pathId)];
}

// ---- per frame

void AssetManager::Update() {
  UpdateLoading();
  UpdateRelease();
}

// Only records the flag; no loading or release work is done inside the notice.
void AssetManager::OnApplicationPause(bool pause) { State().inBackground = pause; }

}  // namespace orlith
