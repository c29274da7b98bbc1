// platform/engine/native_sdk.h
#pragma once
// The bridge to the platform's native SDK classes: a class handle by name, static
// calls by method name with typed arguments and a typed result, native byte arrays
// as bridge objects that must be released, and answers that the native side posts
// back as messages by method name to a named scene object.
//
//   auto tool = engine::NativeSdk::OpenClass(engine::kNativeToolClass);
//   auto version = tool->Call<std::optional<std::string>>("GetVersionName");
//   tool->Call<void>("CopyToClipboard", std::string_view("text"), engine::NativeArg::None());
//
// Calls throw NativeCallError when the class has no method of that name and shape,
// when a result is asked for as another type, or when the native side fails. One
// bridge is installed at a time: the desktop one (native_sdk_desktop.h) unless a test
// installs another (native_sdk_fake.h). Calls may come from any thread; answers are
// queued from any thread and delivered on the main thread at the start of a frame
// (or by DeliverAnswers).

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace engine {

// The native SDK's tool class: device queries and the settings it keeps.
inline constexpr std::string_view kNativeToolClass = "com.orlith.sdk.Tool";
// The native SDK's main class: accounts, payment, sharing, permissions; it answers
// through PostAnswer to the scene object named in its "Init".
inline constexpr std::string_view kNativeMainClass = "com.orlith.sdk.Main";

class NativeCallError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A native byte array handed across the bridge. It holds a native reference until
// released: Release() (or the last owner going away) frees it; its bytes are read
// while the reference is held.
class NativeArray {
 public:
  // A null array (no native reference) when `bytes` is none.
  explicit NativeArray(std::optional<std::vector<uint8_t>> bytes);
  virtual ~NativeArray();
  NativeArray(const NativeArray&) = delete;
  NativeArray& operator=(const NativeArray&) = delete;

  // The native reference; null for a null array and once released.
  const void* RawReference() const { return bytes_ ? bytes_.get() : nullptr; }
  // The elements while the reference is held; empty otherwise.
  std::span<const uint8_t> Bytes() const;
  // Frees the native reference; a second call does nothing.
  virtual void Release();

 private:
  std::unique_ptr<std::vector<uint8_t>> bytes_;
};
using NativeArrayPtr = std::shared_ptr<NativeArray>;

// What a call passes: 32-bit int, 64-bit int, float, or a text that may be none.
class NativeArg {
 public:
  using Storage = std::variant<int32_t, int64_t, float, std::optional<std::string>>;
  NativeArg(int32_t v) : v_(v) {}
  NativeArg(int64_t v) : v_(v) {}
  NativeArg(float v) : v_(v) {}
  NativeArg(std::string_view text) : v_(std::optional<std::string>(std::string(text))) {}
  NativeArg(const char* text) : NativeArg(std::string_view(text)) {}
  NativeArg(const std::string& text) : NativeArg(std::string_view(text)) {}
  NativeArg(std::optional<std::string> text) : v_(std::move(text)) {}
  // The text none.
  static NativeArg None() { return NativeArg(std::optional<std::string>()); }

  const Storage& value() const { return v_; }
  bool IsText() const { return std::holds_alternative<std::optional<std::string>>(v_); }
  // For texts: null when none.
  const std::string* Text() const;
  // "int", "long", "float", "string"
  std::string_view KindName() const;
  friend bool operator==(const NativeArg&, const NativeArg&) = default;

 private:
  Storage v_;
};

// The result kinds a call can ask for.
enum class NativeType : uint8_t { Void, Bool, Int, Long, Float, Text, Array };
std::string_view ToString(NativeType type);

// A call's result: nothing, bool, int, long, float, a text that may be none, or a
// byte array (a null pointer when the native side gave none).
using NativeResult =
    std::variant<std::monostate, bool, int32_t, int64_t, float, std::optional<std::string>, NativeArrayPtr>;
NativeType TypeOf(const NativeResult& result);

namespace detail {
template <class R>
constexpr NativeType NativeTypeOf() {
  if constexpr (std::is_void_v<R>) return NativeType::Void;
  else if constexpr (std::is_same_v<R, bool>) return NativeType::Bool;
  else if constexpr (std::is_same_v<R, int32_t>) return NativeType::Int;
  else if constexpr (std::is_same_v<R, int64_t>) return NativeType::Long;
  else if constexpr (std::is_same_v<R, float>) return NativeType::Float;
  else if constexpr (std::is_same_v<R, std::optional<std::string>>) return NativeType::Text;
  else {
    static_assert(std::is_same_v<R, NativeArrayPtr>, "not a native result type");
    return NativeType::Array;
  }
}
}  // namespace detail

// The handle of one native class.
class NativeClass {
 public:
  explicit NativeClass(std::string name) : name_(std::move(name)) {}
  virtual ~NativeClass() = default;
  const std::string& name() const { return name_; }

  // Calls the static method with the arguments, asking for a result of `type`.
  // Throws NativeCallError (see the top).
  virtual NativeResult CallStatic(std::string_view method, std::span<const NativeArg> args, NativeType type) = 0;

  // Typed form: R is void, bool, int32_t, int64_t, float, std::optional<std::string>
  // or NativeArrayPtr.
  template <class R, class... A>
  R Call(std::string_view method, A&&... args);

 private:
  std::string name_;
};

// One platform's set of native classes.
class NativeBridge {
 public:
  virtual ~NativeBridge() = default;
  // The class of that name, or null when the platform has none.
  virtual std::shared_ptr<NativeClass> FindClass(std::string_view name) = 0;
};

class NativeSdk {
 public:
  // The installed bridge (the desktop one until another is installed).
  static std::shared_ptr<NativeBridge> Bridge();
  // Installs a bridge; null brings back the desktop one. Returns the one replaced.
  static std::shared_ptr<NativeBridge> Install(std::shared_ptr<NativeBridge> bridge);

  // The class through the installed bridge; throws NativeCallError when the
  // platform has no class of that name.
  static std::shared_ptr<NativeClass> OpenClass(std::string_view name);

  // An answer of the native side: `method` of the components of the active scene
  // object named `objectName`, with the text (none passes none). Any thread; it is
  // delivered on the main thread at the start of the next frame.
  static void PostAnswer(std::string objectName, std::string method, std::optional<std::string> text);
  // Delivers what is queued now (main thread). A missing object is logged.
  static void DeliverAnswers();
  static size_t PendingAnswers();
  // Makes sure the live Player delivers answers at the start of its frames. Every
  // call through a class does this on the main thread, so answers to a call made
  // under a new Player are delivered by it.
  static void EnsureDelivery();
};

template <class R, class... A>
R NativeClass::Call(std::string_view method, A&&... args) {
  NativeSdk::EnsureDelivery();
  const NativeArg list[] = {NativeArg(std::forward<A>(args))..., NativeArg(0)};
  constexpr NativeType type = detail::NativeTypeOf<R>();
  NativeResult result = CallStatic(method, std::span<const NativeArg>(list, sizeof...(A)), type);
  if constexpr (!std::is_void_v<R>) {
    if (R* r = std::get_if<R>(&result)) return std::move(*r);
    throw NativeCallError(name_ + "." + std::string(method) + " gave " + std::string(ToString(TypeOf(result))) +
                          ", not " + std::string(ToString(type)));
  }
}

}  // namespace engine
