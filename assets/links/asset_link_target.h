// assets/links/asset_link_target.h
#pragma once
// The targets of the asset link registry (asset_link.h):
//   AssetLinkTarget<T>       one field of T, written through a setter;
//   AssetLinkTargetNest<T>   the same, compared against an inner field of the value
//                            the outer field holds (a text's font data);
//   AssetLinkTargetArray<T>  the elements of an array field, "field.index".
// A target never reports errors: a path it does not know, a component of another
// type or a missing setter pass the request on (the next target, then false). A
// setter that raises engine::NotImplementedError (a kind that does not take the
// resource) counts as handled with `from` unchanged; any other failure reaches the
// caller. Field handles are looked up on first use and kept. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>

#include "assets/links/asset_link.h"
#include "platform/engine/not_implemented.h"

namespace orlith {

namespace detail {
// Whether the failure in flight is exactly engine::NotImplementedError.
inline bool IsNotImplemented(const std::exception& e) { return typeid(e) == typeid(engine::NotImplementedError); }
// The element index of "field.index", or none.
std::optional<int32_t> ElementIndex(std::string_view path, std::string_view field);
// A field's value on a holder, by handle; none when the holder does not have it.
engine::Value FieldValueOn(const engine::FieldInfo* field, engine::Object& holder);
// The inner field `name` of a value held in a field: of the plain value stored in
// place, or of the object it refers to.
engine::Value InnerValue(const engine::FieldInfo* outer, engine::Object& holder, std::string_view name,
                         const engine::FieldInfo*& cache);
// Element `index` of the list a field holds; none for another kind or outside it.
engine::Value ElementValue(const engine::FieldInfo* field, engine::Object& holder, int32_t index);
}  // namespace detail

template <class T>
class AssetLinkTarget : public IAssetLinkTarget {
 public:
  using Setter = std::function<void(T* cmp, const ResWrap& to)>;

  AssetLinkTarget(std::string field, Setter setter, std::shared_ptr<IAssetLinkTarget> next = nullptr)
      : mField(std::move(field)), mSetter(std::move(setter)), mNext(std::move(next)) {}

  const engine::Type& targetType() const override { return T::StaticType(); }
  const std::string& fieldName() const override { return mField; }

  // Registers this same target for C too; returns it, so registrations chain.
  template <class C>
  std::shared_ptr<IAssetLinkTarget> RegisterChild() {
    std::shared_ptr<IAssetLinkTarget> self = shared_from_this();
    AssetLink::SetLinkTarget(self, &C::StaticType());
    return self;
  }

  bool Apply(engine::Component* cmp, std::string_view path, engine::Ref<engine::Object>& from,
             const ResWrap& to) override {
    T* t = engine::Cast<T>(cmp);
    if (path == mField && mSetter && t) {
      if (!AssetLink::IsForceApply(from) && !ResEquals(from, GetFieldValue(cmp))) return true;
      try {
        mSetter(t, to);
        engine::Value now = GetFieldValue(cmp);
        from = AssetLink::AsRes(now);
      } catch (const engine::NotImplementedError& e) {
        if (!detail::IsNotImplemented(e)) throw;
      }
      return true;
    }
    return mNext ? mNext->Apply(cmp, path, from, to) : false;
  }

  // None for an absent or destroyed component; else the field's value.
  virtual engine::Value GetFieldValue(engine::Component* cmp) {
    if (!cmp || cmp->destroyed()) return {};
    return detail::FieldValueOn(FieldInfo(), *cmp);
  }
  // The value taken as a resource equals `from` (a destroyed one equals none).
  virtual bool ResEquals(const engine::Ref<engine::Object>& from, const engine::Value& value) {
    return AssetLink::AsRes(value) == from;
  }

 protected:
  const engine::FieldInfo* FieldInfo() {
    if (!looked_) {
      mFieldInfo = engine::FindField(T::StaticType(), mField, AssetLink::FIELD_BINDING_FLAGS());
      looked_ = true;
    }
    return mFieldInfo;
  }

  std::string mField;
  Setter mSetter;
  std::shared_ptr<IAssetLinkTarget> mNext;
  const engine::FieldInfo* mFieldInfo = nullptr;

 private:
  bool looked_ = false;
};

template <class T>
class AssetLinkTargetNest : public AssetLinkTarget<T> {
 public:
  using typename AssetLinkTarget<T>::Setter;

  AssetLinkTargetNest(std::string field, std::string field2, Setter setter,
                      std::shared_ptr<IAssetLinkTarget> next = nullptr)
      : AssetLinkTarget<T>(std::move(field), std::move(setter), std::move(next)), mField2(std::move(field2)) {}

  // The inner field of the value the outer field holds; none when that is none.
  engine::Value GetFieldValue(engine::Component* cmp) override {
    if (!cmp || cmp->destroyed()) return {};
    return detail::InnerValue(this->FieldInfo(), *cmp, mField2, mFieldInfo2);
  }

 protected:
  std::string mField2;
  const engine::FieldInfo* mFieldInfo2 = nullptr;
};

template <class T>
class AssetLinkTargetArray : public AssetLinkTarget<T> {
 public:
  using typename AssetLinkTarget<T>::Setter;
  using ArraySetter = std::function<void(T* cmp, int32_t index, const ResWrap& to)>;

  AssetLinkTargetArray(std::string field, ArraySetter arrSetter, std::shared_ptr<IAssetLinkTarget> next = nullptr,
                       Setter setter = nullptr)
      : AssetLinkTarget<T>(std::move(field), std::move(setter), std::move(next)), mArraySetter(std::move(arrSetter)) {}

  bool Apply(engine::Component* cmp, std::string_view path, engine::Ref<engine::Object>& from,
             const ResWrap& to) override {
    T* t = engine::Cast<T>(cmp);
    if (path != this->mField && mArraySetter && t) {
      if (std::optional<int32_t> index = detail::ElementIndex(path, this->mField)) {
        if (AssetLink::IsForceApply(from) || this->ResEquals(from, GetFieldValue(cmp, *index))) {
          try {
            mArraySetter(t, *index, to);
            engine::Value now = GetFieldValue(cmp, *index);
            from = AssetLink::AsRes(now);
            return true;
          } catch (const engine::NotImplementedError& e) {
            if (!detail::IsNotImplemented(e)) throw;
          }
        }
      }
    }
    return AssetLinkTarget<T>::Apply(cmp, path, from, to);
  }

  using AssetLinkTarget<T>::GetFieldValue;
  // Element `index` of the array the field holds; none outside it.
  virtual engine::Value GetFieldValue(engine::Component* cmp, int32_t index) {
    if (!cmp || cmp->destroyed()) return {};
    return detail::ElementValue(this->FieldInfo(), *cmp, index);
  }

 protected:
  ArraySetter mArraySetter;
};

}  // namespace orlith
