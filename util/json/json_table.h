// util/json/json_table.h
#pragma once
// The one container of the main JSON model. A table keeps an ordered array part and
// an ordered name part side by side; members read with a name go to the name part and
// the others to the array part, whatever bracket held them. Named members keep the
// position of their first insertion; replacing a value keeps it. Tables only grow.
//
// Reading never fails on malformed text (it builds what it can); the only errors are
// the format error of a bad \u escape and the errors of Insert. Writing emits the array
// part, then the named members, without white space; an empty table writes nothing.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "util/hash_helpers.h"
#include "util/json/json_node.h"

namespace zorv::json {

class JsonTable final : public JsonNode {
 public:
  // One entry of the name part.
  struct Node {
    int32_t hash;  // the name's hash, sign bit cleared
    int32_t next;  // next entry of the same chain, -1 at the end
    detail::SmallText name;
    Ptr<JsonNode> value;
  };

  JsonTable() : JsonNode(Kind::Table) {}
  JsonTable(int32_t arraySize, int32_t nameCapacity);
  // Reads text (see json_reader.cpp); empty text gives an empty table. Throws only a
  // Format error for a bad \u escape.
  explicit JsonTable(std::string_view text);
  JsonTable(const JsonTable&) = delete;
  JsonTable& operator=(const JsonTable&) = delete;
  ~JsonTable() override;

  static Ptr<JsonTable> Parse(std::string_view text) { return MakeNode<JsonTable>(text); }

  // The array member, or nothing outside 0..ArrayCount()-1.
  JsonNode* FindValue(int32_t index) const;
  JsonNode* Item(int32_t index) const override { return FindValue(index); }
  // The named member, or nothing.
  JsonNode* FindValue(std::string_view name) const;

  // Adds or replaces a named member; with add set an existing name throws
  // "Argument_AddingDuplicate" and changes nothing. The node must be set.
  void Insert(std::string_view name, Ptr<JsonNode> node, bool add);
  // Appends to the array part; nothing for an empty pointer.
  void Add(Ptr<JsonNode> node);
  // Appends a value made from v (see json_cast.h for the kinds it takes).
  template <class T>
  void Add(const T& v);

  int32_t ArrayCount() const { return static_cast<int32_t>(mArray.size()); }
  int32_t NameCount() const { return mTbCount; }
  int32_t version() const { return mVersion; }

  std::optional<std::string_view> GetString(std::string_view name) const;
  JsonTable* GetTable(std::string_view name) const;
  JsonTable* GetTable(int32_t index) const;
  int32_t GetInt(std::string_view name) const { return ToInt(FindValue(name)); }
  int32_t GetInt(int32_t index) const { return ToInt(FindValue(index)); }
  float GetFloat(int32_t index) const { return ToFloat(FindValue(index)); }

  void ToJson(std::string& builder) const override;
  using JsonNode::ToJson;
  const JsonTable* AsTable() const override { return this; }
  JsonTable* AsTable() override { return this; }

  // Named members as (name, node), stamped: a step after the table changed throws
  // "JsonTable version changed".
  class Enumerator {
   public:
    explicit Enumerator(const JsonTable& table) : mJson(&table), mVersion(table.mVersion) {}
    bool MoveNext();
    // Typed current pair, unchecked.
    const std::pair<std::string_view, JsonNode*>& Current() const { return mCurrent; }
    // Untyped current pair: throws before the first step and after the end.
    const std::pair<std::string_view, JsonNode*>& CheckedCurrent() const;
    void Reset();

   private:
    const JsonTable* mJson;
    int32_t mVersion;
    int32_t mIndex = 0;
    bool started_ = false;
    std::pair<std::string_view, JsonNode*> mCurrent{};
  };
  Enumerator GetEnumerator() const { return Enumerator(*this); }

  // Every array member, then every named member's node. Not stamped; no Reset.
  class NodeEnumerator {
   public:
    explicit NodeEnumerator(const JsonTable& table) : t_(&table) {}
    bool MoveNext();
    JsonNode* Current() const { return current_; }
    void Reset() const;

   private:
    const JsonTable* t_;
    int32_t index_ = 0;  // array positions first, then entry positions
    JsonNode* current_ = nullptr;
  };
  NodeEnumerator Nodes() const { return NodeEnumerator(*this); }

  // (position, node) for the array part, then (name, node). Not stamped; no Reset.
  using UntypedKey = std::variant<int32_t, std::string_view>;
  class UntypedEnumerator {
   public:
    explicit UntypedEnumerator(const JsonTable& table) : t_(&table) {}
    bool MoveNext();
    const std::pair<UntypedKey, JsonNode*>& Current() const { return current_; }
    void Reset() const;

   private:
    const JsonTable* t_;
    int32_t index_ = 0;
    std::pair<UntypedKey, JsonNode*> current_{};
  };
  UntypedEnumerator Untyped() const { return UntypedEnumerator(*this); }

  // The name part's entry count (for tests of growth).
  int32_t NameCapacity() const { return capacity_; }

  // The hash of a name, sign bit cleared.
  static int32_t HashName(std::string_view name);

 private:
  friend class Reader;
  void ResizeTable(int32_t size);
  // hash % capacity_ by multiplication (the high word of low * capacity_, in 64 bits).
  uint32_t BucketOf(int32_t hash) const {
    const uint64_t low = modMagic_ * static_cast<uint32_t>(hash);
    const uint64_t d = static_cast<uint32_t>(capacity_);
    const uint64_t t = ((low & 0xFFFFFFFFu) * d) >> 32;
    return static_cast<uint32_t>(((low >> 32) * d + t) >> 32);
  }
  // The reader gives a new table the name capacity its previous sibling needed, so
  // lists of like objects do not grow each one from the smallest size.
  void ReserveNames(int32_t count) {
    if (count > util::HashHelpers::GetMinPrime() && capacity_ == 0) ResizeTable(util::HashHelpers::GetPrime(count));
  }
  void AppendFast(Ptr<JsonNode>&& node) {
    mArray.push_back(std::move(node));
    ++mVersion;
  }

  std::vector<Ptr<JsonNode>> mArray;
  // The name part: capacity_ entries then capacity_ chain heads (position + 1, 0 =
  // empty), in one block. Entries below mLastIdx are constructed.
  Node* mTable = nullptr;
  int32_t* mBuckets = nullptr;
  int32_t capacity_ = 0;
  uint64_t modMagic_ = 0;  // for hash % capacity_ without a division
  int32_t mLastIdx = 0;
  int32_t mTbCount = 0;
  int32_t mFreeIdx = -1;
  int32_t mVersion = 0;
};

}  // namespace zorv::json

#include "util/json/json_cast.h"

template <class T>
void zorv::json::JsonTable::Add(const T& v) {
  if constexpr (std::is_convertible_v<const T&, Ptr<JsonNode>>) {
    Add(Ptr<JsonNode>(v));
  } else {
    Add(Ptr<JsonNode>(JsonCast<T>::Create(v)));
  }
}
