// host/lua/toolkit_finish_entry.h
#pragma once
// The toolkit's tweener finish entries (toolkit::Tweener::Callback) as Lua values
// of the class "Toolkit.FinishEntry". An entry has one userdata per state, kept in a
// weak table, so pushing the same entry twice gives the same Lua value; the userdata
// holds a share of the entry. Main thread only.

#include "platform/script/lua.h"
#include "platform/toolkit/tweeners/tweener.h"

namespace orlith {

// Nil for none.
void PushFinishEntry(lua_State* L, const toolkit::Tweener::Callback& entry);
// The entry a value of this class stands for; none for any other value.
toolkit::Tweener::Callback ToFinishEntry(lua_State* L, int index);

}  // namespace orlith
