/*
 * Converts the asset tree between JSON text and plain structs, and edits its record list. Parse
 * reads the header members first, then the path and sub lists, then one Record for each object in
 * "assets"; a missing member falls back to a default and does not fail the read. ToJson writes the
 * same members under the same keys, so a member added to one side has to be added to the other or
 * it is lost on a round trip. No state is kept between calls.
 */
#include "assets/core/asset_tree.h"

#include <exception>

#include "util/json/json_quote.h"
#include "util/json/json_table.h"

namespace orlith {

namespace {

using zorv::json::JsonNode;
using zorv::json::JsonTable;

std::string Text(const JsonTable& t, std::string_view key) {
  auto v = t.GetString(key);
  return v ? std::string(*v) : std::string();
}

// Nested tables are dropped and later items move up, while an item without text keeps its place as
// an empty string: ["a", {}, "b"] gives "a" and "b".
std::vector<std::string> Texts(const JsonTable& t, std::string_view key) {
  std::vector<std::string> out;
  if (const JsonTable* list = t.GetTable(key)) {
    for (int32_t i = 0; i < list->ArrayCount(); ++i) {
      const JsonNode* item = list->FindValue(i);
      if (!item || item->AsTable()) continue;
      auto text = JsonNode::ToText(item);
      out.emplace_back(text ? *text : std::string_view());
    }
  }
  return out;
}

void Quote(std::string& out, std::string_view text) {
  zorv::json::AppendQuoted(out, text, {.shortEscapes = zorv::json::ShortEscapes::Lines});
}

void TextList(std::string& out, const std::vector<std::string>& items) {
  out += '[';
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out += ", ";
    Quote(out, items[i]);
  }
  out += ']';
}

}  // namespace

std::optional<AssetTreeData> AssetTreeData::Parse(std::string_view json, std::string* error) {
  zorv::json::Ptr<JsonTable> tree;
  try {
    tree = JsonTable::Parse(json);
  } catch (const std::exception& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
  // JsonTable holds arrays as well as objects, so a parsed table does not prove the text was an
  // object. The first character that is not blank decides: "[1, 2]" is refused here even though it
  // is valid JSON.
  size_t start = json.find_first_not_of(" \t\r\n");
  if (!tree || start == std::string_view::npos || json[start] != '{') {
    if (error) *error = "the asset tree is not a JSON object";
    return std::nullopt;
  }
  AssetTreeData out;
  out.version = tree->GetInt("version");
  out.preferredSub = Text(*tree, "preferredSub");
  out.defaultTexture = Text(*tree, "defaultTexture");
  out.defaultAvatar = Text(*tree, "defaultAvatar");
  out.loadingTexture = Text(*tree, "loadingTexture");
  out.mainFont = Text(*tree, "mainFont");
  out.commonShader = Text(*tree, "commonShader");
  out.paths = Texts(*tree, "paths");
  out.subs = Texts(*tree, "subs");
  if (const JsonTable* assets = tree->GetTable("assets")) {
    for (int32_t i = 0; i < assets->ArrayCount(); ++i) {
      const JsonTable* item = assets->GetTable(i);
      // Entries that are not objects are left out, so a record's position in assets can be lower
      // than its position in the JSON list.
      if (!item) continue;
      Record r;
      r.name = Text(*item, "name");
      // GetInt alone would make an absent path look like a stored 0, so presence is tested first
      // and -1 marks "no path".
      r.path = item->FindValue("path") ? item->GetInt("path") : -1;
      r.size = item->GetInt("size");
      r.ver = item->GetInt("ver");
      r.crc = item->GetInt("crc");
      r.tag = item->GetInt("tag");
      r.sub = item->GetInt("sub");
      r.bundleSize = item->GetInt("bundleSize");
      r.mark = item->GetInt("mark");
      out.assets.push_back(std::move(r));
    }
  }
  return out;
}

// Every member is written, even when empty or at its default, and all strings go through Quote so
// that quotes or backslashes in a name cannot break the JSON.
std::string AssetTreeData::ToJson() const {
  std::string out = "{\n  \"version\": " + std::to_string(version) + ",\n  \"preferredSub\": ";
  Quote(out, preferredSub);
  const std::pair<const char*, const std::string*> refs[] = {
      {"defaultTexture", &defaultTexture}, {"defaultAvatar", &defaultAvatar}, {"loadingTexture", &loadingTexture},
      {"mainFont", &mainFont},             {"commonShader", &commonShader},
  };
  for (const auto& [key, value] : refs) {
    out += ",\n  \"";
    out += key;
    out += "\": ";
    Quote(out, *value);
  }
  out += ",\n  \"paths\": ";
  TextList(out, paths);
  out += ",\n  \"subs\": ";
  TextList(out, subs);
  out += ",\n  \"assets\": [";
  for (size_t i = 0; i < assets.size(); ++i) {
    const Record& r = assets[i];
    out += i ? ",\n    " : "\n    ";
    out += "{\"name\": ";
    Quote(out, r.name);
    out += ", \"path\": " + std::to_string(r.path) + ", \"size\": " + std::to_string(r.size) +
           ", \"ver\": " + std::to_string(r.ver) + ", \"crc\": " + std::to_string(r.crc) +
           ", \"tag\": " + std::to_string(r.tag) + ", \"sub\": " + std::to_string(r.sub) +
           ", \"bundleSize\": " + std::to_string(r.bundleSize) + ", \"mark\": " + std::to_string(r.mark) + "}";
  }
  // With no records the bracket closes on the same line, giving "assets": [].
  out += assets.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

bool IsSafeAssetName(std::string_view name) {
  if (name.empty()) return false;
  if (name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos) return false;
  if (name.find("..") != std::string_view::npos) return false;
  // The unsigned type matters: with a signed char, bytes from 128 up would be negative, pass the
  // "below 32" test and get UTF-8 names refused.
  for (unsigned char c : name) {
    if (c < 32 || c == 127) return false;
  }
  return true;
}

// Name and sub together form the key, so the same name under another sub is a separate record. A
// match is overwritten where it stands, which keeps the list order; only the first match is
// replaced.
void AssetTreeData::SetRecord(const Record& record) {
  for (Record& r : assets) {
    if (r.name == record.name && r.sub == record.sub) {
      r = record;
      return;
    }
  }
  assets.push_back(record);
}

}  // namespace orlith
