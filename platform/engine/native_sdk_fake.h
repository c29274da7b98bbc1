// platform/engine/native_sdk_fake.h
#pragma once
// A scriptable native SDK for tests: the classes a test declares answer with set
// results or handlers, every call is recorded, and the byte arrays it hands out
// count whether they were released.
//
//   auto fake = std::make_shared<engine::FakeNativeSdk>();
//   fake->Class(engine::kNativeToolClass).Return("GetVersionName", std::optional<std::string>("1.2"));
//   engine::NativeSdk::Install(fake);   // ... Install(nullptr) afterwards
//
// A call of a method without an answer throws NativeCallError, except calls that
// ask for no result, which are only recorded. Thread safe.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/engine/native_sdk.h"

namespace engine {

class FakeNativeSdk final : public NativeBridge {
 public:
  struct Call {
    std::string cls;
    std::string method;
    std::vector<NativeArg> args;
    NativeType type;
  };
  using Handler = std::function<NativeResult(std::span<const NativeArg> args)>;

  class FakeClass final : public NativeClass {
   public:
    FakeClass(FakeNativeSdk& sdk, std::string name) : NativeClass(std::move(name)), sdk_(sdk) {}
    // Every call of the method answers `result` (the same value each time).
    FakeClass& Return(std::string_view method, NativeResult result);
    // Every call runs the handler.
    FakeClass& On(std::string_view method, Handler handler);
    // Every call throws NativeCallError(message), as a failing native side would.
    FakeClass& Fail(std::string_view method, std::string message);

    NativeResult CallStatic(std::string_view method, std::span<const NativeArg> args, NativeType type) override;

   private:
    FakeNativeSdk& sdk_;
    std::map<std::string, Handler, std::less<>> handlers_;
  };

  // Declares the class (once; later calls give the same one).
  FakeClass& Class(std::string_view name);
  std::shared_ptr<NativeClass> FindClass(std::string_view name) override;

  // Calls in order, of all classes or of one method.
  std::vector<Call> Calls() const;
  std::vector<Call> CallsOf(std::string_view method) const;
  void ClearCalls();
  // FindClass calls for a name.
  int Opens(std::string_view name) const;

  // A byte array (null when none) that counts its release.
  NativeArrayPtr MakeArray(std::optional<std::vector<uint8_t>> bytes);
  // Arrays handed out and not released.
  int UnreleasedArrays() const;

 private:
  mutable std::mutex mutex_;
  std::map<std::string, std::shared_ptr<FakeClass>, std::less<>> classes_;
  std::map<std::string, int, std::less<>> opens_;
  std::vector<Call> calls_;
  struct Tally {
    std::mutex mutex;
    int unreleased = 0;
  };
  std::shared_ptr<Tally> tally_ = std::make_shared<Tally>();  // arrays may outlive the fake
};

}  // namespace engine
