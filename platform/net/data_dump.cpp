// platform/net/data_dump.cpp
// Text forms for logs: the readable tree and the hex dump of the binary form.
#include "fmt/format.h"
#include "platform/net/data_codec.h"
#include "platform/net/data_object.h"

namespace net {

namespace {

// A cycle (an object put into itself) must not hang a log line.
constexpr int kDumpDepth = 32;

// Tabs go in front of whatever the caller appends next, so this runs at the start of a line,
// before the brace or the entry text.
void Indent(std::string& out, int depth) { out.append(static_cast<size_t>(depth), '\t'); }

// Gives "[1, 2, 3]" for three numbers and "[]" for an empty vector. Strings are written without
// quotes, so an element that contains ", " reads like two elements; the result is for people to
// read, not to parse back.
template <class T>
void Join(std::string& out, const std::vector<T>& items) {
  out.push_back('[');
  for (size_t i = 0; i < items.size(); ++i) {
    if (i) out.append(", ");
    if constexpr (std::is_same_v<T, std::string>) {
      out.append(items[i]);
    } else if constexpr (std::is_same_v<T, bool>) {
      out.append(items[i] ? "true" : "false");
    } else {
      fmt::format_to(std::back_inserter(out), "{}", items[i]);
    }
  }
  out.push_back(']');
}

// Declared ahead because these two and DumpValue call each other.
void DumpObject(std::string& out, const DataObject& object, int depth);
void DumpArray(std::string& out, const DataArray& array, int depth);

// The value after "(TYPE) key:"; containers open on the next lines at the entry's
// own indent.
void DumpValue(std::string& out, const TypedValue& value, int depth) {
  const DataType type = value.type();
  // Containers break the line straight after the colon, so a space here would be left trailing. A
  // class does get the space, because its name follows on the same line.
  if (type != DataType::DataArray && type != DataType::DataObject) out.push_back(' ');
  switch (value.type()) {
    case DataType::Null: out.append("null"); break;
    case DataType::Bool: out.append(*value.Get<bool>() ? "true" : "false"); break;
    case DataType::Byte: fmt::format_to(std::back_inserter(out), "{}", *value.Get<uint8_t>()); break;
    case DataType::Short: fmt::format_to(std::back_inserter(out), "{}", *value.Get<int16_t>()); break;
    case DataType::Int: fmt::format_to(std::back_inserter(out), "{}", *value.Get<int32_t>()); break;
    case DataType::Long: fmt::format_to(std::back_inserter(out), "{}", *value.Get<int64_t>()); break;
    case DataType::Float: fmt::format_to(std::back_inserter(out), "{}", *value.Get<float>()); break;
    case DataType::Double: fmt::format_to(std::back_inserter(out), "{}", *value.Get<double>()); break;
    case DataType::UtfString:
    case DataType::Text: out.append(*value.Get<std::string>()); break;
    case DataType::BoolArray: Join(out, *value.Get<std::vector<bool>>()); break;
    // Only the length is printed, so a large blob stays one short entry in the log.
    case DataType::ByteArray:
      fmt::format_to(std::back_inserter(out), "[{} bytes]", value.Get<std::vector<uint8_t>>()->size());
      break;
    case DataType::ShortArray: Join(out, *value.Get<std::vector<int16_t>>()); break;
    case DataType::IntArray: Join(out, *value.Get<std::vector<int32_t>>()); break;
    case DataType::LongArray: Join(out, *value.Get<std::vector<int64_t>>()); break;
    case DataType::FloatArray: Join(out, *value.Get<std::vector<float>>()); break;
    case DataType::DoubleArray: Join(out, *value.Get<std::vector<double>>()); break;
    case DataType::UtfStringArray: Join(out, *value.Get<std::vector<std::string>>()); break;
    // The nested dump ends its own last line, so the three nested cases return instead of
    // breaking; the newline after the switch would add a blank line.
    case DataType::DataArray:
      out.push_back('\n');
      DumpArray(out, **value.Get<DataArrayPtr>(), depth);
      return;
    case DataType::DataObject:
      out.push_back('\n');
      DumpObject(out, **value.Get<DataObjectPtr>(), depth);
      return;
    case DataType::Class: {
      const ClassObject& c = **value.Get<ClassObjectPtr>();
      out.append(c.className);
      out.push_back('\n');
      DumpObject(out, *c.fields, depth);
      return;
    }
  }
  out.push_back('\n');
}

void DumpObject(std::string& out, const DataObject& object, int depth) {
  Indent(out, depth);
  // The root is at depth 0, so depths 0 to 32 are printed in full and depth 33 becomes the marker.
  // The indent is written before this test, which keeps the marker lined up with its siblings.
  if (depth > kDumpDepth) {
    out.append("{...}\n");
    return;
  }
  out.append("{\n");
  for (const DataObject::Entry& e : object.Entries()) {
    Indent(out, depth + 1);
    fmt::format_to(std::back_inserter(out), "({}) {}:", ToString(e.value.type()), e.key);
    DumpValue(out, e.value, depth + 1);
  }
  Indent(out, depth);
  out.append("}\n");
}

void DumpArray(std::string& out, const DataArray& array, int depth) {
  Indent(out, depth);
  if (depth > kDumpDepth) {
    out.append("[...]\n");
    return;
  }
  out.append("[\n");
  for (const TypedValue& item : array.Items()) {
    // Items have no key, so only the type stands before the value, and a nested container opens at
    // the item's own indent.
    Indent(out, depth + 1);
    fmt::format_to(std::back_inserter(out), "({})", ToString(item.type()));
    DumpValue(out, item, depth + 1);
  }
  Indent(out, depth);
  out.append("]\n");
}

}  // namespace

std::string DataObject::Dump() const {
  std::string out;
  DumpObject(out, *this, 0);
  return out;
}

std::string DataArray::Dump() const {
  std::string out;
  DumpArray(out, *this, 0);
  return out;
}

// Empty input gives an empty string. With 20 bytes there are two rows, 00000000 and 00000010; the
// second has 4 bytes and 12 blank cells of three spaces, so its text column still lines up with
// the row above.
std::string HexDump(std::span<const uint8_t> bytes) {
  std::string out;
  for (size_t row = 0; row < bytes.size(); row += 16) {
    fmt::format_to(std::back_inserter(out), "{:08X}  ", row);
    std::string text;
    for (size_t i = row; i < row + 16; ++i) {
      if (i < bytes.size()) {
        fmt::format_to(std::back_inserter(out), "{:02X} ", bytes[i]);
        // Only printable ASCII is shown as itself: 0x41 becomes "A", while 0x0A becomes "." and so
        // cannot break the row.
        text.push_back(bytes[i] >= 0x20 && bytes[i] < 0x7f ? static_cast<char>(bytes[i]) : '.');
      } else {
        out.append("   ");
      }
      // Counted by position and not by bytes present, so a short last row gets the middle gap too.
      if (i == row + 7) out.push_back(' ');
    }
    out.append(" ");
    out.append(text);
    out.push_back('\n');
  }
  return out;
}

std::string DataObject::HexDump() const {
  std::vector<uint8_t> bytes;
  DataLimits limits;
  // Only the size limit is lifted. The depth limit keeps its default, so an object that contains
  // itself ends as an error, returned as text in angle brackets.
  limits.maxBytes = SIZE_MAX;
  DataError error = EncodeBinary(*this, bytes, limits);
  if (error != DataError::None) return fmt::format("<{}>", ToString(error));
  // The qualifier is needed: inside this member the plain name finds DataObject::HexDump, which
  // takes no arguments.
  return net::HexDump(bytes);
}

}  // namespace net
