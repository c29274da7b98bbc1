#include "platform/engine/detail/native_sdk_desktop_main.h"

#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/engine/log.h"

namespace engine::detail {

namespace {

// Methods check their arguments' kinds and the asked result kind exactly, as the
// tool class does.
class DesktopMain final : public NativeClass {
 public:
  DesktopMain() : NativeClass(std::string(kNativeMainClass)) {}

  NativeResult CallStatic(std::string_view method, std::span<const NativeArg> args, NativeType type) override {
    for (const Method& m : Methods()) {
      if (m.name != method || m.args.size() != args.size()) continue;
      bool fits = true;
      for (size_t i = 0; i < args.size() && fits; ++i) fits = args[i].value().index() == m.args[i];
      if (!fits) continue;
      if (m.result != type) {
        throw NativeCallError(fmt::format("{}.{} gives {}, not {}", name(), method, ToString(m.result), ToString(type)));
      }
      Refuse(method, m.why);
      if (method == "Init") Init(args);
      return m.answer;
    }
    std::string shape;
    for (const NativeArg& a : args) shape += (shape.empty() ? "" : ", ") + std::string(a.KindName());
    throw NativeCallError(fmt::format("{} has no method {}({})", name(), method, shape));
  }

 private:
  enum Arg : uint8_t { I = 0, T = 3 };  // NativeArg::Storage indexes
  struct Method {
    std::string_view name;
    std::vector<Arg> args;
    NativeType result;
    NativeResult answer;
    std::string_view why;
  };

  static const std::vector<Method>& Methods() {
    using N = NativeType;
    static const NativeResult none = std::optional<std::string>();
    static const NativeResult no = false;
    static const NativeResult nothing = std::monostate();
    static const std::vector<Method> methods = {
        {"GetAllSdk", {}, N::Text, std::optional<std::string>(""), "no SDK here"},
        {"getSdkId", {T}, N::Int, int32_t{0}, "no SDK here"},
        {"Init", {T, T}, N::Void, nothing, "no platform SDK on a desktop"},
        {"GetPermissions", {}, N::Text, none, "no runtime permissions"},
        {"CheckPermission", {T}, N::Bool, no, "no runtime permissions"},
        {"RequestPermissions", {T}, N::Void, nothing, "no runtime permissions"},
        {"SdkConfig", {I, T}, N::Text, none, "no SDK configuration"},
        {"GetChannel", {I, T}, N::Text, none, "no channel"},
        {"Login", {I, T}, N::Bool, no, "no accounts"},
        {"Logout", {I, T}, N::Bool, no, "no accounts"},
        {"ShowAccountCenter", {I, T}, N::Bool, no, "no accounts"},
        {"Pay", {I, T}, N::Bool, no, "no payments"},
        {"ShowExitView", {I, T}, N::Bool, no, "no exit view"},
        {"Share", {I, T}, N::Void, nothing, "no sharing"},
        {"Invite", {I, T}, N::Void, nothing, "no sharing"},
        {"Invoke", {I, T, T}, N::Text, none, "no SDK functions"},
    };
    return methods;
  }

  // Logged once per method: callers may poll.
  void Refuse(std::string_view method, std::string_view why) {
    std::lock_guard lock(mutex_);
    if (refused_.emplace(method).second) {
      Log::Warning(fmt::format("native SDK (desktop): {} refused: {}", method, why));
    }
  }

  // The one answer a native init gives, and it is not a success.
  static void Init(std::span<const NativeArg> args) {
    const std::string* object = args[0].Text();
    if (!object) throw NativeCallError(std::string(kNativeMainClass) + ".Init: argument 1 is none");
    NativeSdk::PostAnswer(*object, "OnSdkInit", std::string(kDesktopInitAnswer));
  }

  std::mutex mutex_;
  std::set<std::string, std::less<>> refused_;
};

}  // namespace

std::shared_ptr<NativeClass> MakeDesktopMainClass() { return std::make_shared<DesktopMain>(); }

}  // namespace engine::detail
