/*
 * Holds asset text in memory: a text asset takes any bytes, a data asset only what parses as JSON.
 */
#include "platform/engine/assets/text_asset.h"

#include "platform/engine/detail/json.h"
#include "platform/engine/log.h"

#include <fmt/format.h>

namespace engine {

ENGINE_DEFINE_TYPE(TextAsset, "Engine.TextAsset", "Engine.CoreModule")
ENGINE_DEFINE_TYPE(DataAsset, "Engine.DataAsset", "Engine.CoreModule")

Ref<TextAsset> TextAsset::Create(std::string bytes, std::string name) {
  Ref<TextAsset> t(new TextAsset());
  t->bytes_ = std::move(bytes);
  t->set_name(std::move(name));
  return t;
}

std::string_view TextAsset::text() const {
  std::string_view s = bytes_;
  // Only the view skips the mark; bytes() still includes it.
  if (s.starts_with("\xEF\xBB\xBF")) s.remove_prefix(3);
  return s;
}

void TextAsset::ReleaseHeld() {
  // Swapping with an empty string gives the memory back, which clear() need not do.
  std::string().swap(bytes_);
  Object::ReleaseHeld();
}

Ref<DataAsset> DataAsset::Create(std::string json, std::string name) {
  // The parsed value serves only as a check; the original text is what gets stored.
  detail::json::Parsed parsed = detail::json::Parse(json);
  if (!parsed.value) {
    Log::Error(fmt::format("data asset '{}': not JSON: {} at byte {}", name, parsed.error, parsed.offset));
    return {};
  }
  Ref<DataAsset> d(new DataAsset());
  d->json_ = std::move(json);
  d->set_name(std::move(name));
  return d;
}

void DataAsset::ReleaseHeld() {
  std::string().swap(json_);
  Object::ReleaseHeld();
}

}  // namespace engine
