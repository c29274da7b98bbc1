// components/core/lua_cmp_app.h
#pragma once
// Two kinds of script component with no script class of their own. LuaCmpApp hands
// the application's focus, pause and quit notices to its table ("OnApplicationFocus"
// and "OnApplicationPause" with a boolean, "OnApplicationQuit" with none); LuaCmpItem
// is a LuaCmp that lookups by kind tell apart. Main thread only.

#include "components/core/lua_cmp.h"

namespace orlith {

class LuaCmpApp : public LuaCmp {
  ENGINE_SCRIPT(LuaCmpApp, LuaCmp)

 protected:
  void OnApplicationFocus(bool focus) override;
  void OnApplicationPause(bool pause) override;
  void OnApplicationQuit() override;
};

class LuaCmpItem : public LuaCmp {
  ENGINE_SCRIPT(LuaCmpItem, LuaCmp)
};

}  // namespace orlith
