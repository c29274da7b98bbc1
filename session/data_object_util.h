// session/data_object_util.h
#pragma once
// DataObjectUtil: JSON text to data objects and back, for the script session's "Json2So",
// "So2Json" and the JSON form of "Send" data. The reading side walks the session's
// own node reading (data_object_reader.h: texts fully decoded) and types each unquoted
// scalar by what it parses as; the writing side gives strict JSON (lower-case
// booleans, escaped texts, null for numbers JSON cannot hold).
//
// Stateless; any thread, one object at a time (data objects are not locked).

#include <optional>
#include <string>
#include <string_view>

#include "platform/net/data_object.h"
#include "session/data_object_reader.h"

namespace orlith {

struct DataObjectUtil {
  // None for an empty text, a text whose root gives null (an empty object or array),
  // or a text the reader refuses (logged with the reason and byte). A root that is
  // no object is put under "dat" of a new object. Every member is kept, whatever
  // its key holds.
  static net::DataObjectPtr JsonToDataObject(std::string_view text);

  // Scalars: int when the text is a 32-bit integer, long for a larger whole number,
  // float, boolean ("true"/"false" in any case), else text. Arrays of one scalar kind
  // become typed arrays (int, long, float, boolean or text), mixed ones data arrays.
  // Quoted scalars are texts.
  static net::TypedValue JsonToDataValue(const DataJsonNode* node);

  // None for none.
  static std::optional<std::string> DataObjectToJson(const net::DataObject* object);
  // Appends the JSON form of one value, without spaces.
  static void DataValueToJson(std::string& builder, const net::TypedValue* value);
};

}  // namespace orlith
