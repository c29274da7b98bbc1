#include "platform/engine/native_sdk_fake.h"

namespace engine {

// Counts its own release in the fake's tally.
template <class Tally>
class CountedArray final : public NativeArray {
 public:
  CountedArray(std::optional<std::vector<uint8_t>> bytes, std::shared_ptr<Tally> tally)
      : NativeArray(std::move(bytes)), tally_(std::move(tally)) {
    std::lock_guard lock(tally_->mutex);
    ++tally_->unreleased;
  }
  void Release() override {
    NativeArray::Release();
    std::lock_guard lock(tally_->mutex);
    if (!released_) --tally_->unreleased;
    released_ = true;
  }

 private:
  std::shared_ptr<Tally> tally_;
  bool released_ = false;
};

FakeNativeSdk::FakeClass& FakeNativeSdk::FakeClass::Return(std::string_view method, NativeResult result) {
  return On(method, [result](std::span<const NativeArg>) { return result; });
}

FakeNativeSdk::FakeClass& FakeNativeSdk::FakeClass::On(std::string_view method, Handler handler) {
  std::lock_guard lock(sdk_.mutex_);
  handlers_.insert_or_assign(std::string(method), std::move(handler));
  return *this;
}

FakeNativeSdk::FakeClass& FakeNativeSdk::FakeClass::Fail(std::string_view method, std::string message) {
  return On(method, [message](std::span<const NativeArg>) -> NativeResult { throw NativeCallError(message); });
}

NativeResult FakeNativeSdk::FakeClass::CallStatic(std::string_view method, std::span<const NativeArg> args,
                                                  NativeType type) {
  Handler handler;
  {
    std::lock_guard lock(sdk_.mutex_);
    sdk_.calls_.push_back({name(), std::string(method), {args.begin(), args.end()}, type});
    auto it = handlers_.find(method);
    if (it != handlers_.end()) handler = it->second;
  }
  // Outside the lock: a handler may call back into the fake or post answers.
  if (handler) return handler(args);
  if (type == NativeType::Void) return std::monostate();
  throw NativeCallError("fake native class " + name() + " has no answer for " + std::string(method));
}

FakeNativeSdk::FakeClass& FakeNativeSdk::Class(std::string_view name) {
  std::lock_guard lock(mutex_);
  auto it = classes_.find(name);
  if (it == classes_.end()) {
    it = classes_.emplace(std::string(name), std::make_shared<FakeClass>(*this, std::string(name))).first;
  }
  return *it->second;
}

std::shared_ptr<NativeClass> FakeNativeSdk::FindClass(std::string_view name) {
  std::lock_guard lock(mutex_);
  ++opens_[std::string(name)];
  auto it = classes_.find(name);
  if (it == classes_.end()) return nullptr;
  return it->second;
}

std::vector<FakeNativeSdk::Call> FakeNativeSdk::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<FakeNativeSdk::Call> FakeNativeSdk::CallsOf(std::string_view method) const {
  std::lock_guard lock(mutex_);
  std::vector<Call> out;
  for (const Call& c : calls_) {
    if (c.method == method) out.push_back(c);
  }
  return out;
}

void FakeNativeSdk::ClearCalls() {
  std::lock_guard lock(mutex_);
  calls_.clear();
}

int FakeNativeSdk::Opens(std::string_view name) const {
  std::lock_guard lock(mutex_);
  auto it = opens_.find(name);
  return it == opens_.end() ? 0 : it->second;
}

NativeArrayPtr FakeNativeSdk::MakeArray(std::optional<std::vector<uint8_t>> bytes) {
  return std::make_shared<CountedArray<Tally>>(std::move(bytes), tally_);
}

int FakeNativeSdk::UnreleasedArrays() const {
  std::lock_guard lock(tally_->mutex);
  return tally_->unreleased;
}

}  // namespace engine
