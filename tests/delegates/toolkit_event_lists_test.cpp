// The toolkit's event lists from real Lua: functions handed to a control's list run
// when the control runs it, and a list kept past its control's end is refused.

#include "delegates/toolkit_event_lists.h"

#include <gtest/gtest.h>

#include <string>

#include "delegates/lua_delegate_factory.h"
#include "platform/engine/game_object.h"
#include "platform/script/objects.h"
#include "platform/toolkit/controls/input_field.h"
#include "tests/host/bind_fixture.h"

namespace orlith {
namespace {

// Each test gets a live input field, published to Lua as the global `field`, so script and C++
// work on the same onSubmit and onChange lists. The installs come first, then the base set-up,
// then the push into L. `go` holds the object while `field` is a plain pointer, unusable from C++
// once `go` is destroyed.
class ToolkitEventLists : public test::BoundState {
 protected:
  void SetUp() override {
    InstallToolkitEventLists();
    LuaDelegateFactory::Init();
    BoundState::SetUp();
    go = engine::GameObject::Create("field");
    field = go->AddComponent<toolkit::InputField>().Get();
    script::PushObject(L, field);
    lua_setglobal(L, "field");
  }

  engine::Ref<engine::GameObject> go;
  toolkit::InputField* field = nullptr;
};

TEST_F(ToolkitEventLists, ScriptFunctionsRunWhenTheControlRunsItsList) {
  Run(R"(
    seen = ''
    local list = field.onSubmit
    first = Toolkit.EventList.Add(list, function() seen = seen .. 'a' end)
    Toolkit.EventList.Add(list, function() seen = seen .. 'b' end, true)
    Toolkit.EventList.Add(field.onChange, function() seen = seen .. 'c' end))");
  // The first run appends "ab" and the second only "a", giving "aba". No "c" shows up because
  // onChange is a separate list that is never run here.
  field->onSubmit.Execute();
  field->onSubmit.Execute();  // the one-shot entry went after its first call
  EXPECT_EQ(Text("seen"), "aba");
  // `first` is what Add returned, and Remove takes it to find the entry.
  Run("Toolkit.EventList.Remove(field.onSubmit, first)");
  field->onSubmit.Execute();
  EXPECT_EQ(Text("seen"), "aba");
  EXPECT_EQ(Text("Toolkit.EventList.Count(field.onChange)"), "1");
}

TEST_F(ToolkitEventLists, ListsOfGoneControlsAndWrongValuesAreRefused) {
  Run("kept = field.onChange");
  // The control is still alive here, so this refusal comes from the argument's type alone.
  EXPECT_NE(ErrorOf("Toolkit.EventList.Add(kept, 5)").find("toolkit_EventList_Callback expected, got number"),
            std::string::npos);
  go->DestroyImmediate();
  // `kept` had to be read before the destroy, since the same read now yields nil.
  EXPECT_EQ(Text("field.onChange"), "nil");
  EXPECT_NE(ErrorOf("Toolkit.EventList.Add(kept, function() end)")
                .find("Toolkit.EventList: the list's control has been destroyed"),
            std::string::npos);
  EXPECT_NE(ErrorOf("Toolkit.EventList.Execute(nil)").find("Toolkit.EventList expected, got nil"), std::string::npos);
}

}  // namespace
}  // namespace orlith
