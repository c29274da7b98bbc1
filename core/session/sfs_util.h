// core/session/sfs_util.h
#pragma once
// SFSUtil: JSON text to data objects and back, for the script session's "Json2So",
// "So2Json" and the JSON form of "Send" data. The reading side walks the utility
// library's simple node tree (zorv::json::JsonObject) and types each scalar by what
// it parses as; the writing side gives strict JSON (lower-case booleans, escaped
// texts, null for numbers JSON cannot hold).
//
// Stateless; any thread, one object at a time (data objects are not locked).

#include <optional>
#include <string>
#include <string_view>

#include "platform/net/data_object.h"
#include "util/json/json_object.h"

namespace orlith {

struct SFSUtil {
  // None for an empty text, a text whose root gives null (an empty object or array),
  // or a text the node reader refuses (logged). A root that is no object is put
  // under "dat" of a new object.
  static net::DataObjectPtr JsonToSFSObject(std::string_view text);

  // Scalars: int when the text is a 32-bit integer, long for a larger whole number,
  // float, boolean ("true"/"false" in any case), else text. Arrays of one scalar kind
  // become typed arrays (int, long, float, boolean or text), mixed ones data arrays.
  static net::TypedValue JsonToSFSData(const zorv::json::JsonObject* node);

  // None for none.
  static std::optional<std::string> SFSObjectToJson(const net::DataObject* object);
  // Appends the JSON form of one value, without spaces.
  static void SFSDataToJson(std::string& builder, const net::TypedValue* value);
};

}  // namespace orlith
