/*
 * Puts resource references back into object fields from stored records of target, field path and
 * resource path. Awake first runs Restore, which fills what can be loaded directly and keeps the
 * records that must wait for the asset manager. Those are grouped by asset name in mRefDic, and
 * each name is requested once with this component passed along. OnAssetComplete then runs every
 * record chained under the finished asset's name. RestoreGo, installed as a hook, runs only the
 * first stage on a given game object.
 */
#include "assets/core/asset_stripper.h"

#include <fmt/format.h>

#include <charconv>
#include <cstdint>
#include <optional>
#include <stdexcept>

#include "assets/core/asset.h"
#include "assets/core/asset_hooks.h"
#include "assets/core/asset_manager.h"
#include "assets/core/asset_meta.h"
#include "platform/engine/assets/resources.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"

namespace orlith {

ENGINE_DEFINE_TYPE(AssetStripper, "Orlith.AssetStripper", "Orlith.Assets")

// `next` is a run-time chain: neither stored nor copied with the object.
ENGINE_REFLECT_PLAIN(AssetStripper::RefRes, "Orlith.AssetStripper+RefRes", "Orlith.Assets") {
  r.Field("target", &AssetStripper::RefRes::target);
  r.Field("fieldPath", &AssetStripper::RefRes::fieldPath);
  r.Field("resPath", &AssetStripper::RefRes::resPath);
  r.Field("assetName", &AssetStripper::RefRes::assetName);
}

// Only the plain list is reflected; mRefDic is built from it in Awake.
ENGINE_REFLECT(AssetStripper) { r.Field("mRef", &AssetStripper::mRef); }

namespace {

// Fields by name as the stored form names them: public or not, statics of the
// holder's own class, no private fields of its bases.
constexpr engine::MemberFilter kFieldLookup{.publicMembers = true, .nonPublic = true, .instance = true,
                                            .statics = true};

// Where a reference goes back: a field of a holder, or an element of a list.
struct Slot {
  void* self = nullptr;
  const engine::FieldInfo* field = nullptr;
  void* list = nullptr;
  const engine::TypeRef* listType = nullptr;
  size_t index = 0;

  // `field` decides which half of the slot counts: with it set, `self` is used, otherwise `list`,
  // `listType` and `index`.
  const engine::TypeRef& Type() const { return field ? field->FieldType() : *listType->element; }
  engine::Value Get() const { return field ? field->GetAt(self) : listType->list->get(list, index); }
  bool Set(const engine::Value& v) const { return field ? field->SetAt(self, v) : listType->list->set(list, index, v); }
  // The storage itself, not a copy, so that a walk through nested values ends up writing into the
  // original.
  void* Address() const { return field ? field->AddressIn(self) : listType->list->element(list, index); }
};

// What a path part stands on: an object or a plain value in place (fields), or a
// list (indices). `absent`: the value before was none.
struct Holder {
  engine::Ref<engine::Object> keep;  // keeps the storage alive while the walk runs
  void* self = nullptr;
  const engine::Type* type = nullptr;  // null: a value without fields
  void* list = nullptr;
  const engine::TypeRef* listType = nullptr;
  bool absent = false;
};

// A destroyed object counts as no value, so its slot may be filled again.
bool AliveObject(const engine::Value& v) {
  return v.code() == engine::TypeCode::Object && v.object() && !v.object()->destroyed();
}

// The holder the value of `slot` makes for the next part.
Holder Next(const Slot& slot, const engine::Ref<engine::Object>& keep) {
  Holder h;
  h.keep = keep;
  // Lists and structs are entered in place by address, and `keep` stays the object that contains
  // them. Reading them as values could make the final write land in a copy.
  const engine::TypeRef& type = slot.Type();
  switch (type.code) {
    case engine::TypeCode::List:
      h.list = slot.Address();
      h.listType = &type;
      h.absent = h.list == nullptr;
      return h;
    case engine::TypeCode::Struct:
      h.self = slot.Address();
      h.type = type.ClassType();
      h.absent = h.self == nullptr;
      return h;
    default: break;
  }
  engine::Value v = slot.Get();
  if (v.IsNone() || (v.code() == engine::TypeCode::Object && (!v.object() || v.object()->destroyed()))) {
    h.absent = true;
  } else if (v.code() == engine::TypeCode::Object) {
    // From here on the walk stands inside another object, so that one has to be kept alive
    // instead.
    h.keep = engine::Ref<engine::Object>(v.object());
    h.self = engine::detail::SelfOf(*v.object());
    h.type = &v.object()->GetType();
  }
  // A plain value such as a number leaves with no type and no list, so a further path part fails
  // at the field lookup.
  return h;
}

// A list index from a package: decimal digits after an optional "-", inside the
// list. Empty when it is one; else what is wrong with it.
std::string CheckIndex(std::string_view part, size_t count, size_t& index) {
  int32_t value = 0;
  const char* end = part.data() + part.size();
  auto r = std::from_chars(part.data(), end, value, 10);
  // from_chars stops at the first character it cannot use, so "3x" is caught by the end check.
  // "99999999999" is consumed whole and goes on to the range check below, which must precede any
  // use of `value`, as it is not set in that case.
  if (part.empty() || r.ptr != end || r.ec == std::errc::invalid_argument) {
    return fmt::format("\"{}\" is not a decimal index", part);
  }
  if (r.ec == std::errc::result_out_of_range) return fmt::format("index {} does not fit 32 bits", part);
  if (value < 0 || static_cast<size_t>(value) >= count) {
    return fmt::format("index {} is out of range for a list of {}", value, count);
  }
  index = static_cast<size_t>(value);
  return {};
}

std::string Slashed(std::string_view path) {
  std::string out(path);
  for (char& c : out) {
    if (c == '\\') c = '/';
  }
  return out;
}

// "UI/tex_a.png" -> "tex_a".
std::string_view FileStem(std::string_view path) {
  size_t slash = path.find_last_of("/\\");
  if (slash != std::string_view::npos) path.remove_prefix(slash + 1);
  // The folder is cut off first, so a dot in it does no harm: "a.b/tex" gives "tex". Only the last
  // extension goes: "a.b.png" gives "a.b".
  size_t dot = path.rfind('.');
  return dot == std::string_view::npos ? path : path.substr(0, dot);
}

std::string Text(const engine::Object* o) { return o ? o->ToString() : "null"; }

}  // namespace

// ---- one record

void AssetStripper::RefRes::Restore(Asset* asset) {
  // With no asset this is the first stage: the resource is loaded here, or assetName is set to
  // tell the caller that the record must wait. With an asset, the resource is taken from it.
  engine::Object* owner = target.Get();
  if (!owner || resPath.empty() || fieldPath.empty()) return;
  const std::string who = Text(owner);
  auto warn = [&](std::string_view what) {
    engine::Log::Warning(fmt::format("AssetStripper Restore {}[{}] error{}", who, fieldPath, what));
  };

  // The slot.
  Slot slot;
  std::string_view path = fieldPath;
  if (path.find('.') == std::string_view::npos) {
    slot.field = engine::FindField(owner->GetType(), path, kFieldLookup);
    if (!slot.field) {
      warn(" :can not get FieldInfo");
      return;
    }
    slot.self = engine::detail::SelfOf(*owner);
  } else {
    Holder h{target, engine::detail::SelfOf(*owner), &owner->GetType()};
    size_t start = 0;
    // For "items.2.icon", part 0 finds the list field, part 1 checks "2" against the list's count,
    // and part 2, the last, becomes the slot. `i` is the part number shown in warnings.
    for (int32_t i = 0;; ++i) {
      size_t dot = path.find('.', start);
      bool last = dot == std::string_view::npos;
      std::string_view part = path.substr(start, (last ? path.size() : dot) - start);
      // Tested only when another part follows: an empty value at the end of the path is just what
      // is to be filled.
      if (h.absent) {
        warn(fmt::format(" :obj[{}] is null", i));
        return;
      }
      Slot here;
      if (h.list) {
        std::string error = CheckIndex(part, h.listType->list->count(h.list), here.index);
        if (!error.empty()) {
          warn(fmt::format("[{}] :{}", i, error));
          return;
        }
        here.list = h.list;
        here.listType = h.listType;
      } else {
        here.field = h.type ? engine::FindField(*h.type, part, kFieldLookup) : nullptr;
        if (!here.field) {
          warn(fmt::format(" :can not get FieldInfo[{}]", i));
          return;
        }
        here.self = h.self;
      }
      if (last) {
        slot = here;
        break;
      }
      h = Next(here, h.keep);
      start = dot + 1;
    }
  }

  // Never overwritten.
  engine::Value held = slot.Get();
  if (AliveObject(held)) {
    engine::Log::Warning("AssetStripper Restore Warning : val was exist " + held.object()->ToString());
    return;
  }

  const engine::TypeRef& expected = slot.Type();
  // An untyped slot accepts any engine object. For other non-object types `kind` stays null,
  // nothing is loaded, and the record ends at the warning below.
  const engine::Type* kind = expected.code == engine::TypeCode::Object ? expected.ClassType()
                             : expected.code == engine::TypeCode::Any  ? &engine::Object::StaticType()
                                                                       : nullptr;
  engine::Ref<engine::Object> res;
  if (asset) {
    if (kind) res = asset->GetAsset(*kind);
  } else if (kind) {
    std::string name(FileStem(resPath));
    engine::Ref<AssetMeta> meta = name.empty() ? engine::Ref<AssetMeta>() : AssetManager::GetAssetMeta(name);
    // The name alone is not enough: the manager's asset is used only if its in-package path is the
    // stored one, whichever slashes either uses. A resource of the same name elsewhere is loaded
    // directly.
    if (!meta || Slashed(resPath) != Slashed(AssetManager::GetInPath(meta.Raw()))) {
      res = engine::Resources::Load(resPath, *kind);
    } else if (!meta->HasTag(AssetMetaTag::Fixed)) {
      assetName = std::move(name);
      return;
    } else {
      res = AssetManager::Load(name, *kind);
    }
  }

  if (!res.Live()) {
    engine::Log::Warning("AssetStripper Restore Warning : can not load assset " + (asset ? asset->name() : resPath) +
                         "." + expected.Name());
    return;
  }
  try {
    // A refused value is turned into an exception so that it is logged like one thrown by the
    // setter; the remaining records still run.
    if (!slot.Set(engine::Value(res))) {
      throw std::invalid_argument(fmt::format("AssetStripper Restore {}[{}] : {} does not take {}", who, fieldPath,
                                              expected.Name(), res->ToString()));
    }
  } catch (const std::exception& e) {
    engine::Log::Exception(e);
  }
}

// ---- the component

void AssetStripper::RestoreGo(engine::GameObject* go) {
  if (!go || go->destroyed()) return;
  if (engine::Ref<AssetStripper> stripper = go->GetComponent<AssetStripper>()) stripper->Restore();
}

void AssetStripper::Restore() {
  // Taken out while they run: a record's load may come back here.
  std::vector<RefRes> records = std::move(mRef);
  mRef.clear();
  for (RefRes& record : records) record.Restore(nullptr);
  std::vector<RefRes> waiting;
  for (RefRes& record : records) {
    // A filled assetName is the mark of a waiting record; the others are dropped, whether they
    // succeeded or not.
    if (!record.assetName.empty()) waiting.push_back(std::move(record));
  }
  mRef = std::move(waiting);
  // Its work done, the component removes itself, but not while mRefDic has entries, since Contains
  // answers from them.
  if (OnCopy() && mRef.empty() && mRefDic.empty()) engine::Destroy(this);
}

void AssetStripper::Awake() {
  Restore();
  if (mRef.empty()) return;
  std::vector<std::string> names;  // in the order first named
  for (RefRes& record : mRef) {
    auto entry = std::make_shared<RefRes>(std::move(record));
    auto [at, added] = mRefDic.try_emplace(entry->assetName, entry);
    if (added) {
      names.push_back(entry->assetName);
    } else {
      // The newcomer goes to the head, and its `next` must take the old head before that is
      // replaced. Records for A, B, A give A: third, first and B: second, with A and B requested
      // once each.
      entry->next = std::move(at->second);
      at->second = std::move(entry);
    }
  }
  mRef.clear();
  // Keeps the component's memory valid through the loop; if a load leads to its destruction, the
  // remaining requests are dropped. The dictionary is complete by now, so a completion finds its
  // whole chain however early it comes.
  engine::Ref<AssetStripper> self(this);
  for (const std::string& name : names) {
    if (!self.Live()) return;
    AssetManager::LoadAsset(name, this);
  }
}

// The records stay in the dictionary afterwards, so Contains goes on claiming the asset. A second
// completion finds live values in the slots and leaves them alone.
void AssetStripper::OnAssetComplete(Asset* asset) {
  if (!asset) return;
  auto at = mRefDic.find(asset->name());
  if (at == mRefDic.end()) return;
  // Held here: a record's store may reach code that changes the dictionary.
  for (std::shared_ptr<RefRes> record = at->second; record; record = record->next) record->Restore(asset);
}

// Assets are matched by name, not by identity. When OnCopy() is false the answer is no, with an
// error logged.
bool AssetStripper::Contains(const Asset* asset) const {
  if (!OnCopy()) {
    engine::Log::Error("can not hold assset on asset");
    return false;
  }
  return asset && mRefDic.contains(asset->name());
}

// After this Contains no longer claims any asset, and a late completion finds no records.
void AssetStripper::ReleaseHeld() {
  mRef.clear();
  mRefDic.clear();
  engine::ScriptBehaviour::ReleaseHeld();
}

void InstallAssetStripper() {
  engine::EnsureRegistered<AssetStripper>();
  AssetHooks::RestoreGo() = [](engine::GameObject* go) { AssetStripper::RestoreGo(go); };
}

}  // namespace orlith
