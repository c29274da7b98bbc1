/*
 * Keeps sprites in a list with a name dictionary beside it and sends lookups along the replacement
 * chain to its last atlas. Create fills both and asks for an external atlas of the same name; when
 * that arrives, OnAssetComplete makes it the replacement, and set_replacement tells the registered
 * holders to fetch again. Chains must stay free of loops, since Resolved walks one until no
 * replacement is left. The second half reads the package entry, with one JSON reader serving both
 * loading and the listing of references.
 */
#include "game/ui/ui_atlas.h"

#include <fmt/format.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <optional>

#include "assets/core/asset.h"
#include "assets/core/asset_manager.h"
#include "platform/engine/assets/resource_creator.h"
#include "platform/engine/log.h"
#include "util/string_util.h"

namespace orlith {

ENGINE_DEFINE_TYPE(UIAtlas, "UIAtlas", "Game")

namespace {

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](char c) { return LowerAscii(c); });
  return out;
}

}  // namespace

// The name must be set before CheckReplacement, which looks the asset up by it. Dead references
// are squeezed out in place: [gold, none, gem] becomes [gold, gem], with gem moving from index 2
// to 1.
engine::Ref<UIAtlas> UIAtlas::Create(std::vector<engine::Ref<engine::Sprite>> sprites, std::string name,
                                     std::string json) {
  engine::Ref<UIAtlas> atlas(new UIAtlas());
  atlas->set_json(std::move(json));
  atlas->set_name(std::move(name));
  if (!sprites.empty()) {
    atlas->mSpriteDic.reserve(sprites.size());
    size_t kept = 0;
    for (engine::Ref<engine::Sprite>& s : sprites) {
      if (!s.Live()) continue;
      atlas->mSpriteDic.insert_or_assign(s->name(), s);  // the last of a name wins
      sprites[kept++] = std::move(s);
    }
    sprites.resize(kept);
  }
  atlas->mSprites = std::move(sprites);
  atlas->CheckReplacement();
  return atlas;
}

void UIAtlas::CheckReplacement() {
  const engine::Ref<AssetMeta> meta = AssetManager::GetAssetMeta(name());
  if (meta.Live() && meta->HasTag(AssetMetaTag::IsExt)) AssetManager::LoadAssetAsync(name(), this);
}

void UIAtlas::set_replacement(UIAtlas* atlas) {
  if (atlas == this) atlas = nullptr;
  if (atlas == replacement()) return;
  // Walks from the new atlas to the end of its chain. With A already replaced by B, setting A on B
  // meets B itself and is refused; otherwise Resolved would circle between the two without end.
  for (const UIAtlas* a = atlas; a; a = a->replacement()) {
    if (a == this) {
      engine::Log::Error(fmt::format("UIAtlas [{}]: the replacement [{}] leads back to this atlas; refused", name(),
                                     atlas->name()));
      return;
    }
  }
  mRep = engine::Ref<UIAtlas>(atlas);
  NotifyHolderUpdate();
}

const UIAtlas& UIAtlas::Resolved() const {
  const UIAtlas* a = this;
  while (const UIAtlas* next = a->replacement()) a = next;
  return *a;
}

engine::Ref<engine::Sprite> UIAtlas::GetSprite(std::string_view spriteName) const {
  const UIAtlas& r = Resolved();
  // OnAssetComplete empties the list but leaves the dictionary filled, so the list decides whether
  // this atlas still has sprites of its own.
  if (r.mSprites.empty()) return {};
  if (auto it = r.mSpriteDic.find(std::string(spriteName)); it != r.mSpriteDic.end() && it->second.Live()) {
    return it->second;
  }
  // Reached when the dictionary misses or its sprite is gone, for instance when an earlier sprite
  // of a repeated name outlives the last one.
  for (const engine::Ref<engine::Sprite>& s : r.mSprites) {
    if (s.Live() && s->name() == spriteName) return s;
  }
  return {};
}

int32_t UIAtlas::GetSprites(std::span<engine::Ref<engine::Sprite>> sprites) const {
  const UIAtlas& r = Resolved();
  // Copies no more than both sides hold: 10 sprites into room for 4 give 4.
  const size_t n = std::min(sprites.size(), r.mSprites.size());
  std::copy_n(r.mSprites.begin(), n, sprites.begin());
  return static_cast<int32_t>(n);
}

// Whole-name hits end the search; the word pass runs only when there were none. An empty match
// yields no words, and all_of over none is true, so that pass then takes live sprites until the
// room is used up.
int32_t UIAtlas::GetSprites(std::span<engine::Ref<engine::Sprite>> sprites, std::string_view match) const {
  const UIAtlas& r = Resolved();
  if (r.mSprites.empty() || sprites.empty()) return 0;
  size_t n = 0;
  for (const engine::Ref<engine::Sprite>& s : r.mSprites) {
    if (n == sprites.size()) break;
    if (s.Live() && zorv::util::EqualsIgnoreCase(s->name(), match)) sprites[n++] = s;
  }
  if (n > 0) return static_cast<int32_t>(n);
  std::vector<std::string> words;
  // Runs of spaces give no words: "icon  gem" splits at 4, finds nothing at 5 and takes "gem" from
  // 6 to the end at 9.
  for (size_t at = 0; at <= match.size();) {
    const size_t space = std::min(match.find(' ', at), match.size());
    if (space > at) words.push_back(LowerAscii(match.substr(at, space - at)));
    at = space + 1;
  }
  for (const engine::Ref<engine::Sprite>& s : r.mSprites) {
    if (n == sprites.size()) break;
    if (!s.Live()) continue;
    const std::string lower = LowerAscii(s->name());
    if (std::all_of(words.begin(), words.end(), [&](const std::string& w) { return lower.find(w) != std::string::npos; })) {
      sprites[n++] = s;
    }
  }
  return static_cast<int32_t>(n);
}

// A living holder that now draws from another atlas is invalid too, so trimming drops it even if
// it never unregistered.
bool UIAtlas::InvalidHolder(IAtlasHolder* holder) const {
  if (!holder) return true;
  engine::Object* object = holder->HolderObject();
  return !object || !engine::Ref<engine::Object>(object).Live() || holder->atlas() != this;
}

void UIAtlas::TrimHolders() const {
  mHolder.RemoveWhere([this](const detail::HolderRef& h) { return InvalidHolder(h.holder); });
}

void UIAtlas::Register(IAtlasHolder* holder) {
  if (InvalidHolder(holder)) return;
  if (!mHolder.Add({engine::Ref<engine::Object>(holder->HolderObject()), holder})) return;
  // Trimming waits until the set outgrows a limit, so its cost is not paid on each registration.
  // The 17th holder passes the first limit of 16; if 10 remain after the trim, the next one runs
  // above 26.
  if (mHolder.Count() > mHolderTrimCount) {
    TrimHolders();
    mHolderTrimCount = mHolder.Count() + kTrimStep;
  }
}

void UIAtlas::UnRegister(IAtlasHolder* holder) {
  mHolder.Remove({holder ? engine::Ref<engine::Object>(holder->HolderObject()) : engine::Ref<engine::Object>(), holder});
}

void UIAtlas::NotifyHolderUpdate() {
  if (mHolder.Count() == 0) return;
  bool sawInvalid = false;
  for (auto e = mHolder.GetEnumerator(); e.MoveNext();) {
    IAtlasHolder* holder = e.Current().holder;
    if (InvalidHolder(holder)) {
      // Only noted here: removing entries during the enumeration would modify the set under its
      // enumerator.
      sawInvalid = true;
    } else {
      holder->UpdateAtlasSprite();
    }
  }
  if (sawInvalid) TrimHolders();
}

void UIAtlas::OnAssetAdd(Asset*) {}

UIAtlas* UIAtlas::Candidate(const Asset* asset) const {
  if (!asset) return nullptr;
  const engine::Ref<UIAtlas> other = engine::RefCast<UIAtlas>(const_cast<Asset*>(asset)->GetAsset(UIAtlas::StaticType()));
  if (!other.Live() || other.Get() == this || other->name() != name()) return nullptr;
  return other.Get();
}

void UIAtlas::OnAssetComplete(Asset* asset) {
  UIAtlas* other = Candidate(asset);
  if (!other) return;
  mSprites.clear();
  set_replacement(other);
}

bool UIAtlas::Contains(const Asset* asset) const {
  // The load of its own name that creation asks for is wanted until it is done:
  // answered by the rule below, it would never be kept, and the replacement never come.
  if (asset && !asset->isDone() && asset->name() == name()) return true;
  // A finished asset is wanted only while a valid holder is left; trimming first keeps gone
  // holders from counting.
  if (!Candidate(asset) || mHolder.Count() == 0) return false;
  TrimHolders();
  return mHolder.Count() > 0;
}

void UIAtlas::ReleaseHeld() {
  mSprites.clear();
  mSpriteDic.clear();
  mRep = {};
  mHolder.Clear();
  DataAsset::ReleaseHeld();
}

// ---------------------------------------------------------------------------
// Package kind

namespace {

// The sprite names of the entry's JSON form (none: no sprite there); none with the reason.
std::optional<std::vector<std::optional<std::string>>> ReadSpriteNames(std::string_view bytes, std::string* error) {
  rapidjson::Document doc;
  doc.Parse<rapidjson::kParseIterativeFlag>(bytes.data(), bytes.size());  // iterative: no deep recursion
  if (doc.HasParseError()) {
    *error = fmt::format("not JSON: {} at byte {}", rapidjson::GetParseError_En(doc.GetParseError()),
                         doc.GetErrorOffset());
    return std::nullopt;
  }
  // FindMember needs an object, so other documents get a default iterator, and the test below
  // checks IsObject before it calls MemberEnd.
  const auto list = doc.IsObject() ? doc.FindMember("sprites") : rapidjson::Value::ConstMemberIterator();
  if (!doc.IsObject() || list == doc.MemberEnd() || !list->value.IsArray()) {
    *error = "\"sprites\" must be an array of sprite entry names";
    return std::nullopt;
  }
  std::vector<std::optional<std::string>> names;
  for (const rapidjson::Value& v : list->value.GetArray()) {
    if (!v.IsNull() && (!v.IsString() || v.GetStringLength() == 0)) {
      *error = "\"sprites\" must hold sprite entry names (or null)";
      return std::nullopt;
    }
    names.push_back(v.IsNull() ? std::nullopt : std::optional<std::string>(std::string(v.GetString(), v.GetStringLength())));
  }
  return names;
}

}  // namespace

bool RegisterUIAtlasKind() {
  engine::ResourceCreator creator;
  creator.kind = std::string(UIAtlas::kKind);
  creator.extensions = {".uiatlas"};
  creator.type = &UIAtlas::StaticType();
  creator.create = [](std::string_view bytes, const std::string& name, const engine::EntryLookup& entries,
                      std::string* error) -> engine::Ref<engine::Object> {
    const auto names = ReadSpriteNames(bytes, error);
    if (!names) return {};
    std::vector<engine::Ref<engine::Sprite>> sprites;
    for (const std::optional<std::string>& n : *names) {
      engine::Ref<engine::Sprite> sprite;
      if (n) sprite = engine::RefCast<engine::Sprite>(entries(*n, engine::ResourceKind::Sprite));
      // A null entry stays an empty reference, which Create drops; a named sprite that does not
      // load fails the whole atlas.
      if (n && !sprite.Live()) {
        *error = fmt::format("sprite '{}' is missing or does not load", *n);
        return {};
      }
      sprites.push_back(std::move(sprite));
    }
    return UIAtlas::Create(std::move(sprites), name, std::string(bytes));
  };
  // Uses the same reader as create, so text that one refuses as malformed the other refuses too.
  creator.references = [](std::string_view bytes, engine::EntryReferences& refs, std::string* error) {
    const auto names = ReadSpriteNames(bytes, error);
    if (!names) return false;
    for (const std::optional<std::string>& n : *names) {
      if (n) refs.emplace_back(*n, engine::ResourceKind::Sprite);
    }
    return true;
  };
  return engine::RegisterResourceCreator(std::move(creator)).has_value();
}

}  // namespace orlith
