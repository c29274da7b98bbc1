#include "platform/engine/native_sdk.h"

#include <deque>
#include <mutex>

#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/main_thread.h"
#include "platform/engine/native_sdk_desktop.h"
#include "platform/engine/player.h"

namespace engine {

NativeArray::NativeArray(std::optional<std::vector<uint8_t>> bytes) {
  if (bytes) bytes_ = std::make_unique<std::vector<uint8_t>>(std::move(*bytes));
}

NativeArray::~NativeArray() = default;

std::span<const uint8_t> NativeArray::Bytes() const {
  return bytes_ ? std::span<const uint8_t>(*bytes_) : std::span<const uint8_t>();
}

void NativeArray::Release() { bytes_.reset(); }

const std::string* NativeArg::Text() const {
  const auto* text = std::get_if<std::optional<std::string>>(&v_);
  return text && *text ? &**text : nullptr;
}

std::string_view NativeArg::KindName() const {
  switch (v_.index()) {
    case 0: return "int";
    case 1: return "long";
    case 2: return "float";
    default: return "string";
  }
}

std::string_view ToString(NativeType type) {
  switch (type) {
    case NativeType::Void: return "void";
    case NativeType::Bool: return "bool";
    case NativeType::Int: return "int";
    case NativeType::Long: return "long";
    case NativeType::Float: return "float";
    case NativeType::Text: return "string";
    case NativeType::Array: return "byte[]";
  }
  return "?";
}

NativeType TypeOf(const NativeResult& result) {
  switch (result.index()) {
    case 0: return NativeType::Void;
    case 1: return NativeType::Bool;
    case 2: return NativeType::Int;
    case 3: return NativeType::Long;
    case 4: return NativeType::Float;
    case 5: return NativeType::Text;
    default: return NativeType::Array;
  }
}

namespace {

struct Answer {
  std::string object;
  std::string method;
  std::optional<std::string> text;
};

// Lives in the Player's delivery hook: it dies with the Player, which tells that
// the next Player needs a hook of its own.
struct HookToken {};

struct Sdk {
  std::mutex mutex;
  std::shared_ptr<NativeBridge> bridge;
  std::deque<Answer> answers;
  std::weak_ptr<HookToken> hook;  // main thread only
};

Sdk& S() {
  static Sdk* sdk = new Sdk();  // answers may be posted while statics go away
  return *sdk;
}

}  // namespace

void NativeSdk::EnsureDelivery() {
  if (!IsMainThread()) return;
  Sdk& s = S();
  Player* player = Player::Current();
  if (!player || !s.hook.expired()) return;
  auto token = std::make_shared<HookToken>();
  s.hook = token;
  player->AddStageHook(Player::Stage::Input, [token] { NativeSdk::DeliverAnswers(); });
}

std::shared_ptr<NativeBridge> NativeSdk::Bridge() {
  Sdk& s = S();
  std::lock_guard lock(s.mutex);
  if (!s.bridge) s.bridge = std::make_shared<DesktopNativeSdk>();
  return s.bridge;
}

std::shared_ptr<NativeBridge> NativeSdk::Install(std::shared_ptr<NativeBridge> bridge) {
  Sdk& s = S();
  std::lock_guard lock(s.mutex);
  std::shared_ptr<NativeBridge> old = std::move(s.bridge);
  s.bridge = std::move(bridge);
  return old;
}

std::shared_ptr<NativeClass> NativeSdk::OpenClass(std::string_view name) {
  EnsureDelivery();
  std::shared_ptr<NativeClass> cls = Bridge()->FindClass(name);
  if (!cls) throw NativeCallError("native class not found: " + std::string(name));
  return cls;
}

void NativeSdk::PostAnswer(std::string objectName, std::string method, std::optional<std::string> text) {
  EnsureDelivery();
  Sdk& s = S();
  std::lock_guard lock(s.mutex);
  s.answers.push_back({std::move(objectName), std::move(method), std::move(text)});
}

void NativeSdk::DeliverAnswers() {
  Sdk& s = S();
  // Only what is queued now: an answer posted by a receiver waits for the next frame.
  std::deque<Answer> due;
  {
    std::lock_guard lock(s.mutex);
    due.swap(s.answers);
  }
  for (Answer& a : due) {
    Ref<GameObject> target = GameObject::Find(a.object);
    if (!target) {
      Log::Warning("native answer " + a.method + ": no object named " + a.object);
      continue;
    }
    Value arg = a.text ? Value(std::move(*a.text)) : Value();
    target->SendMessage(a.method, arg, SendMessageOptions::RequireReceiver);
  }
}

size_t NativeSdk::PendingAnswers() {
  Sdk& s = S();
  std::lock_guard lock(s.mutex);
  return s.answers.size();
}

}  // namespace engine
