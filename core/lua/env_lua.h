// core/lua/env_lua.h
#pragma once
// The script library "ENV" over core/env.h: the device and package queries as
// functions, the identity ones as read-only variables (BundleIdentifier,
// BundleVersion, BundleVersionCode, GetDownloadPath, DeviceId, GetPhoneNum,
// WifiEnabled, DeviceInfo). 64-bit results come back as the binding layer's Int64
// values, byte arrays as native arrays of bytes (nil for none), memory figures as a
// MemoryInfo value (fields totalMem, availMem, appUseMem, availPercent,
// appUsePercent; ToString and tostring give its text). Main state only.

#include "platform/script/lua.h"

namespace orlith {

class EnvLua {
 public:
  // Registers the library in the global module; the script host calls it once per
  // start at its place in the binding order.
  static void Register(lua_State* L);
};

}  // namespace orlith
