#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <thread>

#include "platform/net/data_codec.h"
#include "platform/net/data_object.h"

namespace net {
namespace {

std::vector<uint8_t> Binary(const DataObject& object) {
  std::vector<uint8_t> bytes;
  EXPECT_EQ(EncodeBinary(object, bytes), DataError::None);
  return bytes;
}

// One value of every type, with the edges that a careless codec gets wrong.
std::vector<std::pair<std::string, TypedValue>> EveryType() {
  auto inner = DataObject::Make();
  inner->PutInt("x", 1);
  inner->PutUtfString("y", "deep");
  auto array = DataArray::Make();
  array->AddNull();
  array->AddBool(true);
  array->AddInt(-7);
  array->AddDataObject(inner);
  auto nested = DataArray::Make();
  nested->AddLong(5);
  array->AddDataArray(nested);
  auto klass = ClassObject::Make("Hero");
  klass->fields->PutShort("level", 12);
  klass->fields->PutUtfString("name", "Ann");
  const float nanF = std::numeric_limits<float>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  return {
      {"null", TypedValue::Null()},
      {"bool", TypedValue::Bool(false)},
      {"byte", TypedValue::Byte(255)},
      {"short", TypedValue::Short(std::numeric_limits<int16_t>::min())},
      {"int", TypedValue::Int(std::numeric_limits<int32_t>::min())},
      {"long", TypedValue::Long(std::numeric_limits<int64_t>::max())},
      {"float", TypedValue::Float(0.1f)},
      {"float-nan", TypedValue::Float(nanF)},
      {"float-neg-zero", TypedValue::Float(-0.0f)},
      {"double", TypedValue::Double(-1.0 / 3.0)},
      {"double-inf", TypedValue::Double(-inf)},
      {"utf", TypedValue::UtfString("h\xC3\xA9llo \"q\" \\ \n")},
      {"utf-nul", TypedValue::UtfString(std::string("a\0b", 3))},
      {"utf-empty", TypedValue::UtfString("")},
      {"text", TypedValue::Text(std::string(70000, 'z'))},
      {"bool[]", TypedValue::BoolArray({true, false, true})},
      {"byte[]", TypedValue::ByteArray({0, 1, 0x7f, 0x80, 0xff})},
      {"byte[]-empty", TypedValue::ByteArray({})},
      {"short[]", TypedValue::ShortArray({-1, 32767})},
      {"int[]", TypedValue::IntArray({1, -2, 2147483647})},
      {"long[]", TypedValue::LongArray({std::numeric_limits<int64_t>::min(), 0})},
      {"float[]", TypedValue::FloatArray({1.5f, -3.25e-20f, std::numeric_limits<float>::infinity()})},
      {"double[]", TypedValue::DoubleArray({2.5, 1e300, std::nan("")})},
      {"utf[]", TypedValue::UtfStringArray({"a", "", "\xE4\xB8\xAD"})},
      {"array", TypedValue::Array(array)},
      {"object", TypedValue::Object(inner)},
      {"class", TypedValue::Class(klass)},
  };
}

TEST(DataObject, EveryTypeRoundTripsInBothForms) {
  auto all = DataObject::Make();
  for (auto& [key, value] : EveryType()) {
    SCOPED_TRACE(key);
    auto one = DataObject::Make();
    one->Put(key, value);
    DecodeResult fromBinary = DecodeBinary(Binary(*one));
    ASSERT_TRUE(fromBinary.ok()) << fromBinary.Message();
    EXPECT_EQ(*fromBinary.object, *one);
    EXPECT_EQ(fromBinary.object->Get(key)->type(), value.type());

    std::string json;
    ASSERT_EQ(EncodeJson(*one, json), DataError::None);
    DecodeResult fromJson = DecodeJson(json);
    ASSERT_TRUE(fromJson.ok()) << fromJson.Message() << " in " << json.substr(0, 200);
    EXPECT_EQ(*fromJson.object, *one);
    all->Put(key, value);
  }
  // All at once, so key order across many types is checked too.
  EXPECT_EQ(*DecodeBinary(Binary(*all)).object, *all);
  std::string json;
  ASSERT_EQ(EncodeJson(*all, json), DataError::None);
  EXPECT_EQ(*DecodeJson(json).object, *all);
}

TEST(DataObject, KeysKeepInsertionOrderAndReplaceInPlace) {
  // Enough keys to pass the point where lookups switch to the hash index.
  DataObject o;
  std::vector<std::string> expected;
  for (int i = 40; i > 0; --i) {
    std::string key = "k" + std::to_string(i);
    o.PutInt(key, i);
    expected.push_back(key);
  }
  o.PutUtfString("k20", "replaced");
  EXPECT_EQ(o.GetKeys(), expected);
  EXPECT_EQ(o.Size(), 40u);
  EXPECT_EQ(*o.GetUtfString("k20"), "replaced");
  EXPECT_EQ(o.GetInt("k20"), std::nullopt);  // typed reads are exact
  for (int i = 1; i <= 40; ++i) {
    if (i != 20) {
      EXPECT_EQ(o.GetInt("k" + std::to_string(i)), i);
    }
  }
  EXPECT_TRUE(o.ContainsKey("k1"));
  EXPECT_FALSE(o.ContainsKey("k41"));
  EXPECT_FALSE(o.ContainsKey(""));

  EXPECT_TRUE(o.Remove("k40"));
  EXPECT_FALSE(o.Remove("k40"));
  expected.erase(expected.begin());
  EXPECT_EQ(o.GetKeys(), expected);
  EXPECT_EQ(o.GetInt("k39"), 39);
  EXPECT_FALSE(o.ContainsKey("k40"));

  auto decoded = DecodeBinary(Binary(o));
  ASSERT_TRUE(decoded.ok());
  EXPECT_EQ(decoded.object->GetKeys(), expected);
}

// Keys of every length that differ in one byte, wherever it is, are different keys,
// in an object small enough to be scanned and in one large enough to be indexed.
TEST(DataObject, KeysDifferingInAnyOneByteAreDifferentKeys) {
  for (size_t extra : {size_t{0}, size_t{40}}) {
    for (size_t n = 0; n <= 24; ++n) {
      const std::string key(n, 'k');
      DataObject o;
      for (size_t i = 0; i < extra; ++i) o.PutInt("filler" + std::to_string(i), -1);
      o.PutInt(key, 1);
      EXPECT_EQ(o.GetInt(key), 1) << n;
      for (size_t at = 0; at < n; ++at) {
        std::string other = key;
        other[at] = 'j';
        EXPECT_FALSE(o.ContainsKey(other)) << n << " " << at;
        o.PutInt(other, 2);
        EXPECT_EQ(o.GetInt(key), 1) << n << " " << at;
        EXPECT_EQ(o.GetInt(other), 2) << n << " " << at;
        EXPECT_TRUE(o.Remove(other));
      }
      EXPECT_FALSE(o.ContainsKey(key + "k"));
      EXPECT_EQ(o.Size(), extra + 1);
    }
  }
}

TEST(DataObject, NullPointersBecomeNullValues) {
  DataObject o;
  o.PutDataObject("o", nullptr);
  o.PutDataArray("a", nullptr);
  o.PutClass("c", nullptr);
  for (const char* key : {"o", "a", "c"}) EXPECT_TRUE(o.Get(key)->IsNull()) << key;
  EXPECT_EQ(o.GetDataObject("o"), nullptr);
}

TEST(DataBinary, SmallObjectHasTheDocumentedBytes) {
  DataObject o;
  o.PutInt("a", 258);
  o.PutUtfString("b", "hi");
  auto arr = DataArray::Make();
  arr->AddBool(true);
  o.PutDataArray("c", arr);
  const std::vector<uint8_t> expected = {
      18, 0, 3,                                 // object, 3 keys
      0, 1, 'a', 4, 0, 0, 1, 2,                 // "a": int 258
      0, 1, 'b', 8, 0, 2, 'h', 'i',             // "b": utf "hi"
      0, 1, 'c', 17, 0, 0, 0, 1, 1, 1,          // "c": data array [bool true]
  };
  EXPECT_EQ(Binary(o), expected);
}

// Keys and strings of each length the encoder copies in a different way, written
// behind bytes already in the buffer: the documented bytes follow them, untouched.
TEST(DataBinary, TextsOfEveryLengthEncodeByteForByteBehindWhatIsThere) {
  for (size_t n : {0u, 1u, 2u, 3u, 4u, 5u, 7u, 8u, 9u, 15u, 16u, 17u, 300u}) {
    SCOPED_TRACE(::testing::Message() << "length " << n);
    // Every byte different from its neighbours, so a copy from the wrong place shows.
    std::string key, text;
    for (size_t i = 0; i < n; ++i) {
      key.push_back(static_cast<char>('A' + i % 26));
      text.push_back(static_cast<char>('a' + (i * 7) % 26));
    }
    DataObject o;
    o.PutUtfString(key, text);
    std::vector<uint8_t> body = {18, 0, 1, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)};
    body.insert(body.end(), key.begin(), key.end());
    body.insert(body.end(), {8, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    body.insert(body.end(), text.begin(), text.end());
    // A short header, and a buffer already holding more than the message.
    for (size_t before : {2u, 5000u}) {
      std::vector<uint8_t> out(before, 0xAB);
      std::vector<uint8_t> expected = out;
      expected.insert(expected.end(), body.begin(), body.end());
      ASSERT_EQ(EncodeBinary(o, out), DataError::None);
      EXPECT_EQ(out, expected) << before << " bytes before";
    }
  }
}

// The parts of a decoded message share its memory; each must live on alone after the
// message is dropped and take every change an object built by hand takes.
TEST(DataBinary, DecodedPartsOutliveTheirMessageAndChangeLikeAnyOther) {
  auto source = DataObject::Make();
  auto child = DataObject::Make();
  child->PutInt("a", 1);
  child->PutUtfString("b", "two");
  source->PutDataObject("child", child);
  auto list = DataArray::Make();
  for (int i = 0; i < 3; ++i) {
    auto item = DataObject::Make();
    item->PutInt("i", i);
    list->AddDataObject(item);
  }
  source->PutDataArray("list", list);
  auto klass = ClassObject::Make("Hero");
  klass->fields->PutShort("level", 3);
  source->PutClass("class", klass);
  // Enough objects that the decoded memory spans several blocks.
  auto many = DataArray::Make();
  for (int i = 0; i < 2000; ++i) {
    auto item = DataObject::Make();
    item->PutInt("id", i);
    item->PutUtfString("name", "item number " + std::to_string(i));
    many->AddDataObject(item);
  }
  source->PutDataArray("many", many);

  DecodeResult r = DecodeBinary(Binary(*source));
  ASSERT_TRUE(r.ok()) << r.Message();
  ASSERT_EQ(*r.object, *source);
  DataObjectPtr decodedChild = r.object->GetDataObject("child");
  DataArrayPtr decodedList = r.object->GetDataArray("list");
  ClassObjectPtr decodedClass = r.object->GetClass("class");
  DataObjectPtr first = r.object->GetDataArray("many")->GetDataObject(0);
  DataObjectPtr last = r.object->GetDataArray("many")->GetDataObject(1999);
  DataObject copy = *r.object;
  r.object.reset();

  // The same changes on the decoded parts and on the originals give equal objects:
  // growth past the decoded storage and past the point where the keys are hashed,
  // removal, appends, a copy and a move taken from the decoded memory.
  for (DataObject* o : {decodedChild.get(), child.get()}) {
    for (int i = 0; i < 50; ++i) o->PutInt("k" + std::to_string(i), i);
    EXPECT_TRUE(o->Remove("a"));
    o->PutUtfString("b", std::string(100, 'b'));
  }
  EXPECT_EQ(*decodedChild, *child);
  EXPECT_EQ(decodedChild->GetInt("k49"), 49);
  for (DataArray* a : {decodedList.get(), list.get()}) {
    for (int i = 0; i < 20; ++i) a->AddUtfString(std::string(i, 'x'));
  }
  EXPECT_EQ(*decodedList, *list);
  decodedClass->fields->PutUtfString("name", "Ann");
  klass->fields->PutUtfString("name", "Ann");
  EXPECT_EQ(decodedClass->className, "Hero");
  EXPECT_EQ(*decodedClass->fields, *klass->fields);
  EXPECT_EQ(copy, *source);
  copy = DataObject();  // it shares the decoded children

  first->PutInt("id", -1);
  EXPECT_EQ(first->GetInt("id"), -1);
  EXPECT_EQ(*first->GetUtfString("name"), "item number 0");

  // Objects and arrays moved out of the decoded memory, read once every part of the
  // message is gone.
  DataObject moved = std::move(*last);
  DataObject assigned;
  assigned = std::move(*first);
  DataArray movedList = std::move(*decodedList);
  EXPECT_EQ(last->Size(), 0u);
  EXPECT_EQ(decodedList->Size(), 0u);
  first.reset();
  last.reset();
  decodedChild.reset();
  decodedList.reset();
  decodedClass.reset();
  EXPECT_EQ(moved, *many->GetDataObject(1999));
  DataObject expectedFirst = *many->GetDataObject(0);
  expectedFirst.PutInt("id", -1);
  EXPECT_EQ(assigned, expectedFirst);
  EXPECT_EQ(movedList, *list);
}

// Messages decoded one after another on one thread take the memory the one before
// left behind, whatever their sizes, while one still held keeps its own; the decoded
// root takes the entry a reply adds to it like any other object.
TEST(DataBinary, MessagesDecodedInTurnReuseOnlyMemoryNoLongerHeld) {
  auto message = [](int items) {
    auto o = DataObject::Make();
    o->PutInt("items", items);
    auto list = DataArray::Make();
    for (int i = 0; i < items; ++i) list->AddUtfString("a text longer than any short string, number " + std::to_string(i));
    o->PutDataArray("list", list);
    return o;
  };
  DataObjectPtr held, heldSource;
  for (int items : {1, 300, 1, 40, 3000, 2, 2, 0}) {
    SCOPED_TRACE(items);
    DataObjectPtr source = message(items);
    DecodeResult r = DecodeBinary(Binary(*source));
    ASSERT_TRUE(r.ok()) << r.Message();
    EXPECT_TRUE(r.object->TryAdd("ret", TypedValue::Int(0)));
    for (int i = 0; i < 40; ++i) r.object->PutInt("k" + std::to_string(i), i);
    source->PutInt("ret", 0);
    for (int i = 0; i < 40; ++i) source->PutInt("k" + std::to_string(i), i);
    EXPECT_EQ(*r.object, *source);
    if (held) {
      EXPECT_EQ(*held, *heldSource);
    }
    // Kept while the next is decoded; the one before is let go here.
    held = std::move(r.object);
    heldSource = std::move(source);
  }
}

// Parts of one message may end on different threads; the memory they share goes
// once, after both.
TEST(DataBinary, PartsOfOneMessageMayBeDroppedOnDifferentThreads) {
  auto source = DataObject::Make();
  for (const char* key : {"x", "y"}) {
    auto part = DataObject::Make();
    part->PutUtfString("s", "a text longer than any short string kept inline");
    source->PutDataObject(key, part);
  }
  const std::vector<uint8_t> bytes = Binary(*source);
  for (int round = 0; round < 100; ++round) {
    DecodeResult r = DecodeBinary(bytes);
    ASSERT_TRUE(r.ok());
    DataObjectPtr x = r.object->GetDataObject("x");
    DataObjectPtr y = r.object->GetDataObject("y");
    r.object.reset();
    std::thread other([x = std::move(x)]() mutable { x.reset(); });
    y.reset();
    other.join();
  }
}

TEST(DataBinary, EveryPrefixOfAValidMessageIsTruncated) {
  auto all = DataObject::Make();
  for (auto& [key, value] : EveryType()) all->Put(key, value);
  std::vector<uint8_t> bytes = Binary(*all);
  for (size_t n = 0; n < bytes.size(); n += (n < 400 ? 1 : 997)) {
    DecodeResult r = DecodeBinary(std::span(bytes.data(), n));
    ASSERT_EQ(r.error, DataError::Truncated) << "prefix " << n;
    EXPECT_EQ(r.object, nullptr);
    EXPECT_LE(r.offset, n);
  }
}

TEST(DataBinary, RejectsBadInputWithReasonAndOffset) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    DataError error;
    size_t offset;
  };
  const Case cases[] = {
      {"empty", {}, DataError::Truncated, 0},
      {"root is an int", {4, 0, 0, 0, 1}, DataError::NotAnObject, 0},
      {"root code unknown", {99}, DataError::BadType, 0},
      {"value code unknown", {18, 0, 1, 0, 1, 'a', 21}, DataError::BadType, 6},
      {"bool byte 2", {18, 0, 1, 0, 1, 'a', 1, 2}, DataError::BadValue, 7},
      {"bool array byte 7", {18, 0, 1, 0, 1, 'a', 9, 0, 0, 0, 2, 1, 7}, DataError::BadValue, 12},
      {"duplicate key", {18, 0, 2, 0, 1, 'a', 0, 0, 1, 'a', 0}, DataError::DuplicateKey, 7},
      {"trailing byte", {18, 0, 0, 0}, DataError::TrailingBytes, 3},
      // Counts that promise far more than the bytes hold fail before any allocation.
      {"huge key count", {18, 0xff, 0xff}, DataError::Truncated, 3},
      {"huge byte array", {18, 0, 1, 0, 1, 'a', 10, 0xff, 0xff, 0xff, 0xff}, DataError::Truncated, 11},
      {"huge long array", {18, 0, 1, 0, 1, 'a', 13, 0x10, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}, DataError::Truncated,
       11},
      {"huge text", {18, 0, 1, 0, 1, 'a', 20, 0x7f, 0xff, 0xff, 0xff, 'x'}, DataError::Truncated, 11},
      {"huge string array", {18, 0, 1, 0, 1, 'a', 16, 0, 1, 0, 0, 0, 0}, DataError::Truncated, 11},
      {"key longer than message", {18, 0, 1, 0, 9, 'a'}, DataError::Truncated, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DecodeResult r = DecodeBinary(c.bytes);
    EXPECT_EQ(r.error, c.error) << r.Message();
    EXPECT_EQ(r.offset, c.offset);
    EXPECT_EQ(r.object, nullptr);
  }
}

// Keys of every length class, objects small and large, and distinct keys that agree
// in length, head and tail (they differ only in the middle): a repeated key is found
// wherever it stands, at the offset of its length field, and only a repeated one.
TEST(DataBinary, DuplicateKeysAreFoundWhateverTheKeysAndTheObjectsSize) {
  // Distinct for each i: one or two middle bytes count it (a key of 17 bytes differs
  // from its neighbours in byte 8 alone); a key too short to count that far is longer.
  auto keyOf = [](size_t i, size_t length) {
    const size_t capacity = length == 0 ? 1 : length == 1 ? 90 : 8100;
    if (i >= capacity) length += 10;
    std::string k(length, 'k');
    if (length >= 1) k[length / 2] = static_cast<char>('!' + i % 90);
    if (length >= 2) k[length / 2 - 1] = static_cast<char>('!' + i / 90 % 90);
    return k;
  };
  for (size_t length : {0u, 1u, 2u, 3u, 4u, 7u, 8u, 9u, 16u, 17u, 40u}) {
    for (size_t count : {2u, 20u, 63u, 64u, 300u}) {
      std::vector<std::string> keys;
      for (size_t i = 0; i < count; ++i) keys.push_back(keyOf(i, length));
      ASSERT_EQ(std::set<std::string>(keys.begin(), keys.end()).size(), count);
      for (std::optional<size_t> repeat : {std::optional<size_t>(), std::optional<size_t>(0),
                                           std::optional<size_t>(count / 2), std::optional<size_t>(count - 1)}) {
        SCOPED_TRACE(::testing::Message() << "key length " << length << ", " << count << " keys, repeat "
                                          << (repeat ? std::to_string(*repeat) : "none"));
        std::vector<uint8_t> bytes = {18, 0, 0};
        size_t repeatAt = 0;
        auto put = [&](const std::string& k) {
          bytes.push_back(static_cast<uint8_t>(k.size() >> 8));
          bytes.push_back(static_cast<uint8_t>(k.size()));
          bytes.insert(bytes.end(), k.begin(), k.end());
          bytes.push_back(0);  // null
        };
        for (const std::string& k : keys) put(k);
        if (repeat) {
          repeatAt = bytes.size();
          put(keys[*repeat]);
        }
        const size_t n = keys.size() + (repeat ? 1 : 0);
        bytes[1] = static_cast<uint8_t>(n >> 8);
        bytes[2] = static_cast<uint8_t>(n);
        DecodeResult r = DecodeBinary(bytes);
        if (repeat) {
          EXPECT_EQ(r.error, DataError::DuplicateKey);
          EXPECT_EQ(r.offset, repeatAt);
          EXPECT_FALSE(r.object);
        } else {
          ASSERT_TRUE(r.ok()) << r.Message();
          ASSERT_EQ(r.object->Size(), keys.size());
          for (const std::string& k : keys) EXPECT_TRUE(r.object->ContainsKey(k)) << k;
        }
      }
    }
  }
}

TEST(DataBinary, LimitsOnSizeAndDepth) {
  DataObject small;
  small.PutByteArray("b", std::vector<uint8_t>(100, 7));
  std::vector<uint8_t> bytes = Binary(small);
  EXPECT_EQ(DecodeBinary(bytes, {.maxBytes = bytes.size()}).error, DataError::None);
  EXPECT_EQ(DecodeBinary(bytes, {.maxBytes = bytes.size() - 1}).error, DataError::TooLarge);
  std::vector<uint8_t> out = {1, 2};
  EXPECT_EQ(EncodeBinary(small, out, {.maxBytes = 50}), DataError::TooLarge);
  EXPECT_EQ(out, (std::vector<uint8_t>{1, 2}));  // restored on failure

  // Nested arrays one level past the limit, built by hand so no encoder is trusted.
  auto nestedArrays = [](int levels) {
    std::vector<uint8_t> b = {18, 0, 1, 0, 1, 'a'};
    for (int i = 0; i < levels; ++i) b.insert(b.end(), {17, 0, 0, 0, 1});
    b.push_back(0);
    return b;
  };
  EXPECT_TRUE(DecodeBinary(nestedArrays(8), {.maxDepth = 8}).ok());
  EXPECT_EQ(DecodeBinary(nestedArrays(9), {.maxDepth = 8}).error, DataError::TooDeep);
  // Far deeper than any stack would take if the limit were missing.
  EXPECT_EQ(DecodeBinary(nestedArrays(200000)).error, DataError::TooDeep);
}

TEST(DataBinary, EncodeRefusesWhatTheFormCannotHold) {
  DataObject longKey;
  longKey.PutInt(std::string(70000, 'k'), 1);
  DataObject longUtf;
  longUtf.PutUtfString("s", std::string(65536, 's'));
  DataObject longUtfInArray;
  longUtfInArray.PutUtfStringArray("s", {"ok", std::string(65536, 's')});
  auto cycle = DataObject::Make();
  cycle->PutDataObject("self", cycle);
  std::vector<uint8_t> out;
  std::string json;
  EXPECT_EQ(EncodeBinary(longKey, out), DataError::TooLong);
  EXPECT_EQ(EncodeBinary(longUtf, out), DataError::TooLong);
  EXPECT_EQ(EncodeJson(longUtf, json), DataError::TooLong);
  EXPECT_EQ(EncodeBinary(longUtfInArray, out), DataError::TooLong);
  EXPECT_EQ(EncodeBinary(*cycle, out), DataError::TooDeep);
  EXPECT_EQ(EncodeJson(*cycle, json), DataError::TooDeep);
  EXPECT_TRUE(out.empty());
  EXPECT_NE(cycle->Dump().find("{...}"), std::string::npos);  // a log line, not a hang
  cycle->Remove("self");  // let the test free it
}

TEST(DataJson, FormKeepsCodesAndOrder) {
  DataObject o;
  o.PutByte("b", 7);
  o.PutLong("l", -5);
  o.PutByteArray("raw", {0xde, 0xad});
  o.PutFloat("f", std::numeric_limits<float>::infinity());
  std::string json;
  ASSERT_EQ(EncodeJson(o, json), DataError::None);
  EXPECT_EQ(json, R"({"b":[2,7],"l":[5,-5],"raw":[10,"3q0="],"f":[6,"Infinity"]})");
}

TEST(DataJson, DoublesReadBackExactlyAsWritten) {
  // Texts the default parse would round to a neighbouring double, so the value that
  // was written would not come back.
  for (const char* text : {R"({"d":[7,21e300]})", R"({"d":[15,[2.5,21e300,0.1,1e-300]]})"}) {
    DecodeResult first = DecodeJson(text);
    ASSERT_TRUE(first.ok()) << text;
    std::string json;
    ASSERT_EQ(EncodeJson(*first.object, json), DataError::None);
    DecodeResult second = DecodeJson(json);
    ASSERT_TRUE(second.ok()) << json;
    EXPECT_EQ(*second.object, *first.object) << text << " -> " << json;
  }
  EXPECT_EQ(DecodeJson(R"({"d":[7,21e300]})").object->GetDouble("d"), 21e300);
  EXPECT_EQ(DecodeJson(R"({"d":[7,0e300]})").object->GetDouble("d"), 0.0);
  EXPECT_EQ(DecodeJson(R"({"d":[7,1e-400]})").object->GetDouble("d"), 0.0);  // rounds to zero
  EXPECT_EQ(DecodeJson(R"({"d":[7,1e400]})").error, DataError::BadJson);
  EXPECT_EQ(DecodeJson(R"({"d":[5,-9223372036854775808]})").object->GetLong("d"), INT64_MIN);
}

TEST(DataJson, RejectsBadInput) {
  using namespace std::string_view_literals;
  struct Case {
    std::string_view text;
    DataError error;
    size_t offset = SIZE_MAX;  // SIZE_MAX: not compared
  };
  const Case cases[] = {
      {"", DataError::BadJson},
      {"{\"a\":[4,1]", DataError::BadJson},
      {"{\"a\":[4,1]} x", DataError::BadJson, 12},
      // The length bounds the text, not a NUL: whatever follows the root is read.
      {"{\"a\":[4,1]}\0"sv, DataError::BadJson, 11},
      {"{\"a\":[4,1]}\0{\"b\":[4,2]}"sv, DataError::BadJson, 11},
      {"{\"a\":[4,1]} \0 "sv, DataError::BadJson, 12},
      {"{\"a\":[4,1]\0}"sv, DataError::BadJson},
      {"{\"a\":[8,\"x\0y\"]}"sv, DataError::BadJson},
      {"\0{\"a\":[4,1]}"sv, DataError::BadJson},
      {"[4,1]", DataError::NotAnObject},
      {"{\"a\":4}", DataError::BadValue},
      {"{\"a\":[4]}", DataError::BadValue},
      {"{\"a\":[4,1,2]}", DataError::BadValue},
      {"{\"a\":[21,1]}", DataError::BadType},
      {"{\"a\":[-1,1]}", DataError::BadValue},
      {"{\"a\":[2,256]}", DataError::BadValue},
      {"{\"a\":[3,40000]}", DataError::BadValue},
      {"{\"a\":[4,2147483648]}", DataError::BadValue},
      {"{\"a\":[4,1.5]}", DataError::BadValue},
      {"{\"a\":[5,9223372036854775808]}", DataError::BadValue},
      {"{\"a\":[6,1e39]}", DataError::BadValue},
      {"{\"a\":[7,\"Inf\"]}", DataError::BadValue},
      {"{\"a\":[1,1]}", DataError::BadValue},
      {"{\"a\":[0,0]}", DataError::BadValue},
      {"{\"a\":[8,5]}", DataError::BadValue},
      {"{\"a\":[10,\"3q0\"]}", DataError::BadValue},
      {"{\"a\":[10,\"3q*=\"]}", DataError::BadValue},
      {"{\"a\":[12,[1,\"2\"]]}", DataError::BadValue},
      {"{\"a\":[17,[[4,1],5]]}", DataError::BadValue},
      {"{\"a\":[18,[]]}", DataError::BadValue},
      {"{\"a\":[19,\"C\"]}", DataError::BadValue},
      {"{\"a\":[4,1],\"a\":[4,2]}", DataError::DuplicateKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DecodeResult r = DecodeJson(c.text);
    EXPECT_EQ(r.error, c.error) << r.Message();
    if (c.offset != SIZE_MAX) {
      EXPECT_EQ(r.offset, c.offset);
    }
    EXPECT_EQ(r.object, nullptr);
  }
  // White space after the root is no fault.
  EXPECT_TRUE(DecodeJson("{\"a\":[4,1]} \r\n\t").ok());
}

TEST(DataJson, LimitsOnSizeAndDepth) {
  std::string deep = "{\"a\":";
  for (int i = 0; i < 100000; ++i) deep += "[17,[";
  deep += "[0,null]";
  for (int i = 0; i < 100000; ++i) deep += "]]";
  deep += "}";
  EXPECT_EQ(DecodeJson(deep, {.maxBytes = deep.size()}).error, DataError::TooDeep);
  EXPECT_EQ(DecodeJson(R"({"a":[4,1]})", {.maxBytes = 5}).error, DataError::TooLarge);
  EXPECT_TRUE(DecodeJson(R"({"a":[17,[[17,[[0,null]]]]]})", {.maxDepth = 2}).ok());
  EXPECT_EQ(DecodeJson(R"({"a":[17,[[17,[[0,null]]]]]})", {.maxDepth = 1}).error, DataError::TooDeep);
}

TEST(DataObject, DumpAndHexDump) {
  DataObject o;
  o.PutInt("tid", 7);
  auto inner = DataObject::Make();
  inner->PutIntArray("ids", {1, 2});
  o.PutDataObject("sub", inner);
  auto arr = DataArray::Make();
  arr->AddUtfString("x");
  o.PutDataArray("list", arr);
  EXPECT_EQ(o.Dump(),
            "{\n"
            "\t(INT) tid: 7\n"
            "\t(DATA_OBJECT) sub:\n"
            "\t{\n"
            "\t\t(INT_ARRAY) ids: [1, 2]\n"
            "\t}\n"
            "\t(DATA_ARRAY) list:\n"
            "\t[\n"
            "\t\t(UTF_STRING) x\n"
            "\t]\n"
            "}\n");

  DataObject small;
  small.PutUtfString("k", "ABCDEFGHIJ");
  EXPECT_EQ(small.HexDump(),
            "00000000  12 00 01 00 01 6B 08 00  0A 41 42 43 44 45 46 47  .....k...ABCDEFG\n"
            "00000010  48 49 4A                                          HIJ\n");
}

}  // namespace
}  // namespace net
