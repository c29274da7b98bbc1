/*
 * Turns a JSON package entry into a list of clips and looks them up by position or by shortened
 * name. ReadForm checks the text for both callbacks in RegisterSoeSetKind, so loading an entry and
 * listing its references accept the same form. The map behind lookups by name is filled from
 * mClips and mNamePart on first use and then kept, so both must be set before that.
 */
#include "audio/soe_set.h"

#include <cmath>
#include <limits>

#include <fmt/format.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "platform/engine/assets/resource_creator.h"

namespace orlith {

ENGINE_DEFINE_TYPE(SoeSet, "Orlith.SoeSet", "Orlith.Core")

engine::Ref<SoeSet> SoeSet::Create(int32_t namePart, std::vector<engine::Ref<engine::AudioClip>> clips,
                                   std::string name, std::string json) {
  engine::Ref<SoeSet> set(new SoeSet());
  set->set_json(std::move(json));
  set->mNamePart = namePart;
  set->mClips = std::move(clips);
  set->set_name(std::move(name));
  return set;
}

engine::Ref<engine::AudioClip> SoeSet::Get(int32_t index) const {
  // The range test comes before the cast, which would turn a negative index into a huge one.
  if (index < 0 || index >= Count()) return {};
  const engine::Ref<engine::AudioClip>& clip = mClips[static_cast<size_t>(index)];
  return clip.Live() ? clip : engine::Ref<engine::AudioClip>();
}

engine::Ref<engine::AudioClip> SoeSet::Get(std::string_view name) const {
  CheckCache();
  if (!cache_) return {};
  auto it = cache_->find(std::string(name));
  // Liveness is tested again because the map keeps its entry after a clip has died.
  return it != cache_->end() && it->second.Live() ? it->second : engine::Ref<engine::AudioClip>();
}

void SoeSet::CheckCache() const {
  // An empty list leaves the map unset, so the lookup by name has to test it after this call.
  if (cache_ || mClips.empty()) return;
  cache_.emplace();
  cache_->reserve(mClips.size());
  for (const engine::Ref<engine::AudioClip>& clip : mClips) {
    // With a count of 1, ui_click and sfx_click both shorten to click: the map finds the second,
    // and the first is still reachable by index.
    if (clip.Live()) cache_->insert_or_assign(GetName(clip->name()), clip);
  }
}

// Steps from separator to separator, moving the countdown towards zero, and cuts where it gets
// there. For ui_btn_click, 1 gives btn_click, 2 gives click, -1 gives ui_btn, and 3 finds no third
// separator and gives the whole name.
std::string SoeSet::GetName(std::string_view nm) const {
  if (mNamePart == 0 || nm.empty()) return std::string(nm);
  int32_t left = mNamePart;  // this call's countdown; the stored count stays
  if (left > 0) {
    size_t from = 0;
    while (true) {
      const size_t hit = nm.find(split, from);
      if (hit == std::string_view::npos || hit == 0) return std::string(nm);
      if (--left == 0) return std::string(nm.substr(hit + 1));
      from = hit + 1;
    }
  }
  size_t from = nm.size() - 1;
  while (true) {
    const size_t hit = nm.rfind(split, from);
    // Stopping at position 0 also keeps hit - 1 below from wrapping around.
    if (hit == std::string_view::npos || hit == 0) return std::string(nm);
    if (++left == 0) return std::string(nm.substr(0, hit));
    from = hit - 1;
  }
}

// The map holds references of its own, so clearing the list alone would keep the clips held.
void SoeSet::ReleaseHeld() {
  mClips.clear();
  cache_.reset();
  DataAsset::ReleaseHeld();
}

namespace {

using Value = rapidjson::Value;

// The value must be an object, which ReadForm tests first. The pointer is valid only as long as
// the document.
const Value* Find(const Value& o, const char* key) {
  auto it = o.FindMember(key);
  return it == o.MemberEnd() ? nullptr : &it->value;
}

struct Form {
  int32_t namePart = 0;
  std::vector<std::optional<std::string>> clips;
};

// The entry's JSON form; none with the reason.
std::optional<Form> ReadForm(std::string_view bytes, std::string* error) {
  rapidjson::Document doc;
  // Iterative: a deeply nested hostile entry cannot run the stack out.
  doc.Parse<rapidjson::kParseIterativeFlag>(bytes.data(), bytes.size());
  if (doc.HasParseError()) {
    *error = fmt::format("not JSON: {} at byte {}", rapidjson::GetParseError_En(doc.GetParseError()),
                         doc.GetErrorOffset());
    return std::nullopt;
  }
  const Value& o = doc;
  if (!o.IsObject()) {
    *error = "not a JSON object";
    return std::nullopt;
  }
  Form form;
  if (const Value* n = Find(o, "namePart"); n && !n->IsNull()) {
    // Anything but a number becomes 0.5 and so fails the whole-number test: 2.0 passes, 1.5 and
    // "2" do not. The range test keeps the later cast defined.
    const double v = n->IsNumber() ? n->GetDouble() : 0.5;
    if (v != std::floor(v) || v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) {
      *error = "\"namePart\" must be a whole number";
      return std::nullopt;
    }
    form.namePart = static_cast<int32_t>(v);
  }
  const Value* list = Find(o, "clips");
  if (!list || !list->IsArray()) {
    *error = "\"clips\" must be an array of audio entry names";
    return std::nullopt;
  }
  for (const Value& c : list->GetArray()) {
    if (c.IsNull()) {
      // A null keeps its place, so the clips after it keep their index.
      form.clips.emplace_back();
    } else if (c.IsString() && c.GetStringLength() > 0) {
      form.clips.emplace_back(std::string(c.GetString(), c.GetStringLength()));
    } else {
      *error = "\"clips\" must hold audio entry names (or null)";
      return std::nullopt;
    }
  }
  return form;
}

}  // namespace

bool RegisterSoeSetKind() {
  engine::ResourceCreator creator;
  creator.kind = std::string(SoeSet::kKind);
  creator.extensions = {".soeset"};
  creator.type = &SoeSet::StaticType();
  creator.create = [](std::string_view bytes, const std::string& name, const engine::EntryLookup& entries,
                      std::string* error) -> engine::Ref<engine::Object> {
    std::optional<Form> form = ReadForm(bytes, error);
    if (!form) return {};
    std::vector<engine::Ref<engine::AudioClip>> clips;
    for (const std::optional<std::string>& c : form->clips) {
      engine::Ref<engine::AudioClip> clip;
      if (c) clip = engine::RefCast<engine::AudioClip>(entries(*c, engine::ResourceKind::Audio));
      // A named clip that does not resolve rejects the whole entry, while a null place goes on as
      // an empty reference.
      if (c && !clip.Live()) {
        *error = fmt::format("clip '{}' is missing or does not load", *c);
        return {};
      }
      clips.push_back(std::move(clip));
    }
    return SoeSet::Create(form->namePart, std::move(clips), name, std::string(bytes));
  };
  creator.references = [](std::string_view bytes, engine::EntryReferences& names, std::string* error) {
    std::optional<Form> form = ReadForm(bytes, error);
    if (!form) return false;
    for (const std::optional<std::string>& c : form->clips) {
      if (c) names.emplace_back(*c, engine::ResourceKind::Audio);
    }
    return true;
  };
  return engine::RegisterResourceCreator(std::move(creator)).has_value();
}

}  // namespace orlith
