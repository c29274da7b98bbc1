// core/array_extend.h
#pragma once
// Array helpers that tolerate an absent array. An absent array is a null pointer
// (read-only operations) or an empty optional (operations that may replace the
// array); it is never the same as an empty vector. An element is absent when it is
// a null pointer, an empty optional or a null shared_ptr; element equality is the
// element's own ==. Stateless; any thread, as long as one array is not shared.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/system_extend.h"
#include "platform/engine/value.h"

namespace orlith {

// One shared empty array per element type.
template <class T>
struct EmptyArray {
  static const std::vector<T>& Value() {
    static const std::vector<T> value;
    return value;
  }
};

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <class T>
struct IsSharedPtr : std::false_type {};
template <class T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};

template <class T>
bool IsAbsent(const T& v) {
  if constexpr (std::is_pointer_v<T> || IsSharedPtr<T>::value) {
    return v == nullptr;
  } else if constexpr (IsOptional<T>::value) {
    return !v.has_value();
  } else {
    return false;
  }
}

// Rotates first[0..n) left by k (0 < k < n) by block exchange: the shorter block is
// swapped, element by element in one sweep, into its final place, which leaves a
// smaller rotation of the rest. Once a rotation by one is left, trivially copyable
// elements move with memmove around the one held element, as std::rotate does.
template <class T>
void BlockExchangeLeft(T* first, ptrdiff_t n, ptrdiff_t k) {
  constexpr bool kTrivial = std::is_trivially_copyable_v<T>;
  if (k == n - k) {
    std::swap_ranges(first, first + k, first + k);
    return;
  }
  T* p = first;
  for (;;) {
    if (k < n - k) {
      if (kTrivial && k == 1) {
        T held = p[0];
        std::memmove(static_cast<void*>(p), p + 1, sizeof(T) * static_cast<size_t>(n - 1));
        p[n - 1] = held;
        return;
      }
      T* q = p + k;
      for (ptrdiff_t i = 0; i < n - k; ++i) std::swap(*p++, *q++);
      n %= k;
      if (n == 0) return;
      std::swap(n, k);
      k = n - k;
    } else {
      k = n - k;
      if (kTrivial && k == 1) {
        T held = p[n - 1];
        std::memmove(static_cast<void*>(p + 1), p, sizeof(T) * static_cast<size_t>(n - 1));
        p[0] = held;
        return;
      }
      T* q = p + n;
      p = q - k;
      for (ptrdiff_t i = 0; i < n - k; ++i) std::swap(*--p, *--q);
      n %= k;
      if (n == 0) return;
      std::swap(n, k);
    }
  }
}

}  // namespace detail

struct ArrayExtend {
  template <class T>
  static int32_t GetLength(const std::vector<T>* array) {
    return array ? static_cast<int32_t>(array->size()) : 0;
  }

  template <class T>
  static bool IndexAvailable(const std::vector<T>* array, int64_t index) {
    return array && index >= 0 && index < static_cast<int64_t>(array->size());
  }
  // A rectangular array of arrays: dimension 0 is the outer length, dimension 1 the
  // length of the rows (the first row's; an array without rows has none).
  template <class T>
  static bool IndexAvailable(const std::vector<std::vector<T>>* array, int64_t index, int32_t dimension) {
    if (!array || index < 0) return false;
    if (dimension == 0) return index < static_cast<int64_t>(array->size());
    if (dimension == 1) return !array->empty() && index < static_cast<int64_t>(array->front().size());
    return false;
  }

  static int32_t GetValDef(const std::vector<int32_t>* array, int64_t index, int32_t def = 0) {
    return IndexAvailable(array, index) ? (*array)[static_cast<size_t>(index)] : def;
  }

  template <class T>
  static bool Contains(const std::vector<T>* array, const T& element) {
    return array && std::find(array->begin(), array->end(), element) != array->end();
  }

  template <class T, class F>
  static void ForEach(const std::vector<T>* array, F&& action) {
    if (!array) return;
    for (const T& item : *array) action(item);
  }

  template <class T>
  static bool MatchElement(const std::vector<T>* arr, const std::vector<T>* to) {
    if (arr == to) return true;
    if (!arr || !to) return false;
    return *arr == *to;
  }

  // Each element through SystemExtend::Cast; def for absent or unconvertible ones.
  template <class T>
  static std::optional<std::vector<T>> Cast(const std::vector<engine::Value>* array, T def = T{}) {
    if (!array) return std::nullopt;
    std::vector<T> out;
    out.reserve(array->size());
    for (const engine::Value& v : *array) out.push_back(SystemExtend::Cast<T>(v, def));
    return out;
  }

  // Signed decimal 32-bit integers; def for absent strings and ones that do not parse.
  static std::optional<std::vector<int32_t>> CastToInt(const std::vector<std::optional<std::string>>* strings,
                                                       int32_t def = 0);

  // Element i moves to (i + offset) mod length, in place.
  template <class T>
  static void OffsetIndex(std::vector<T>* array, int64_t offset) {
    if (!array || array->size() < 2) return;
    const int64_t n = static_cast<int64_t>(array->size());
    const int64_t k = ((offset % n) + n) % n;
    if (k == 0) return;
    // A right rotation by k is a left rotation by n - k.
    detail::BlockExchangeLeft(array->data(), static_cast<ptrdiff_t>(n), static_cast<ptrdiff_t>(n - k));
  }

  template <class T>
  static void RemoveAt(std::optional<std::vector<T>>& array, int64_t index, int64_t count) {
    if (index < 0 || count < 1 || !array || index >= static_cast<int64_t>(array->size())) return;
    const int64_t length = static_cast<int64_t>(array->size());
    const int64_t c = std::min(count, length - index);
    std::vector<T> replaced;
    replaced.reserve(static_cast<size_t>(length - c));
    for (int64_t i = 0; i < length; ++i) {
      if (i < index || i >= index + c) replaced.push_back(std::move((*array)[static_cast<size_t>(i)]));
    }
    array = std::move(replaced);
  }

  template <class T>
  static void ResizeEvenNull(std::optional<std::vector<T>>& arr, int64_t newSize) {
    if (newSize < 0) {
      arr.reset();
    } else if (!arr) {
      arr.emplace(static_cast<size_t>(newSize));
    } else if (static_cast<int64_t>(arr->size()) != newSize) {
      arr->resize(static_cast<size_t>(newSize));
    }
  }

  // Drops absent and repeated elements; an array with neither keeps its storage.
  template <class T>
  static void TrimSame(std::optional<std::vector<T>>& arr) {
    if (!arr) return;
    std::vector<T>& a = *arr;
    size_t kept = 0;
    for (size_t i = 0; i < a.size(); ++i) {
      if (detail::IsAbsent(a[i])) continue;
      if (std::find(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(kept), a[i]) !=
          a.begin() + static_cast<std::ptrdiff_t>(kept))
        continue;
      if (kept != i) a[kept] = std::move(a[i]);
      ++kept;
    }
    if (kept < a.size()) a.resize(kept);
  }

  // Sources are pointers to objects with process(), isDone() and isTimeOut(); absent
  // entries count in the divisor and add nothing.
  template <class S>
  static float GetProgress(const std::vector<S*>* sources) {
    if (!sources || sources->empty()) return 0;
    float sum = 0;
    for (const S* s : *sources) {
      if (s) sum += s->process();
    }
    return sum / static_cast<float>(sources->size());
  }

  template <class S>
  static bool GetIsDone(const std::vector<S*>* sources) {
    if (!sources || sources->empty()) return false;
    for (const S* s : *sources) {
      if (s && !s->isDone() && !s->isTimeOut()) return false;
    }
    return true;
  }

  template <class S>
  static bool GetDoneAndProgress(const std::vector<S*>* sources, float& percent) {
    percent = 0;
    if (!sources || sources->empty()) return true;
    bool done = true;
    float sum = 0;
    for (const S* s : *sources) {
      if (!s) continue;
      sum += s->process();
      if (done && !s->isDone() && !s->isTimeOut()) done = false;
    }
    percent = sum / static_cast<float>(sources->size());
    return done;
  }
};

}  // namespace orlith
