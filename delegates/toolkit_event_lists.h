// delegates/toolkit_event_lists.h
#pragma once
// The toolkit's event lists as script values, so scripts hand functions to the
// lists that controls run:
//
//   local id = Toolkit.EventList.Add(popup.onChange, function() ... end [, oneShot])
//   Toolkit.EventList.Remove(popup.onChange, id)
//   Toolkit.EventList.Clear(list); Toolkit.EventList.Execute(list); Toolkit.EventList.Count(list)
//
// A list is read from its control's property (`onChange` of Toolkit.PopupList and
// Toolkit.InputField, `onSubmit` of Toolkit.InputField; nil through a destroyed
// control); a list kept past its control's end reads as gone and the functions refuse
// it. An entry is a callback of the row "toolkit_EventList_Callback" (a function, or a
// callback box of that type). Installed once, before the host binds its first state.
// Main thread only.

namespace orlith {

void InstallToolkitEventLists();

}  // namespace orlith
