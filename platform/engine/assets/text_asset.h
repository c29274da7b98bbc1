// platform/engine/assets/text_asset.h
#pragma once
// Resource kinds that are plain data: text assets (bytes, read as text) and data
// assets (a JSON text that the layer above parses; the asset tree is one). A data
// asset's text is checked to be JSON when it is loaded. Main thread only; the last
// Ref may drop on any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "platform/engine/object.h"

namespace engine {

class TextAsset final : public Object {
  ENGINE_OBJECT(TextAsset, Object)

 public:
  static Ref<TextAsset> Create(std::string bytes, std::string name = {});

  // The bytes as they were stored.
  std::span<const uint8_t> bytes() const {
    return {reinterpret_cast<const uint8_t*>(bytes_.data()), bytes_.size()};
  }
  // The same bytes as text (a UTF-8 byte-order mark is left out).
  std::string_view text() const;

 protected:
  void ReleaseHeld() override;

 private:
  TextAsset() = default;
  std::string bytes_;
};

// Layers above derive typed data assets from it (a sound set), made by the
// creator of their kind (resource_creator.h); they keep the JSON they came from.
class DataAsset : public Object {
  ENGINE_OBJECT(DataAsset, Object)

 public:
  // None (logged with `name`) when the text is not JSON.
  static Ref<DataAsset> Create(std::string json, std::string name = {});

  const std::string& json() const { return json_; }

 protected:
  DataAsset() = default;
  void set_json(std::string json) { json_ = std::move(json); }
  void ReleaseHeld() override;

 private:
  std::string json_;
};

}  // namespace engine
