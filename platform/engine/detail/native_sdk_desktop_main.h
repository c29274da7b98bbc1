// platform/engine/detail/native_sdk_desktop_main.h
#pragma once
// The desktop's answer to the native SDK's main class (kNativeMainClass). A desktop
// has no channel SDK, accounts, payments, sharing or runtime permissions: each call
// is logged once per method and answers as a refusal (none, false, 0, "" or nothing
// done), never as a success. "Init" answers once, at the next frame, with an
// "OnSdkInit" that is not "0". Any thread.

#include <memory>

#include "platform/engine/native_sdk.h"

namespace engine::detail {

std::shared_ptr<NativeClass> MakeDesktopMainClass();

// The text of the desktop's "OnSdkInit" answer.
inline constexpr std::string_view kDesktopInitAnswer = "-1: no platform SDK on a desktop";

}  // namespace engine::detail
