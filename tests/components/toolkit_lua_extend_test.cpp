// The toolkit classes' hand-written members from Lua on the host's main state:
// AddWidget and its texts, anchors, the binders' defaults, the input and popup
// members with their exact counts and index checks, and the depth comparer, which
// sorts nil, non-widgets and equal depths as a strict weak order.

#include "components/toolkit/toolkit_lua_extend.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "components_fixture.h"
#include "platform/engine/collider.h"
#include "platform/engine/game_object.h"
#include "platform/script/objects.h"
#include "platform/toolkit/controls/input_field.h"
#include "platform/toolkit/controls/popup_list.h"
#include "platform/toolkit/label.h"
#include "platform/toolkit/panel.h"
#include "platform/toolkit/rich_widget.h"
#include "platform/toolkit/sprites.h"
#include "platform/toolkit/tweeners/tween_kinds.h"
#include "widgets/assets/avatar_loader.h"
#include "widgets/effects/sprite_widgets.h"
#include "widgets/layout/binders.h"
#include "widgets/layout/nui_input_logic.h"
#include "widgets/layout/nui_rotation_view.h"

namespace orlith {
namespace {

using engine::GameObject;
using engine::Ref;
using test::ComponentsTest;

// Calls the toolkit classes' script members from Lua and checks the resulting components in C++,
// or the error text when a call is refused. SetUp builds a root object with a panel, both also
// script globals, and Child hangs further widgets below that root, so panel and depth lookups have
// one tree to work on. Objects from Make are destroyed one by one in TearDown, while those from
// Child go with the root. Several members remove a component only at the end of a frame, so those
// tests step a frame before they look at the handle.
class ToolkitLuaExtendTest : public ComponentsTest {
 protected:
  void SetUp() override {
    ComponentsTest::SetUp();
    Start("");
    root = Make("root");
    panel = root->AddComponent<toolkit::Panel>().Get();
    Global("root", root.Get());
    Global("panel", panel);
  }
  void TearDown() override {
    for (auto& go : made_) {
      if (go.Live()) go->DestroyImmediate();
    }
    ComponentsTest::TearDown();
  }
  Ref<GameObject> Make(const std::string& name) {
    // The handle is returned by value, so a caller's copy stays good when a later Make grows the
    // vector.
    made_.push_back(GameObject::Create(name));
    return made_.back();
  }
  // A T on a new child of root, also the global `name`.
  template <class T>
  T* Child(const std::string& name, int depth = 0) {
    Ref<GameObject> go = GameObject::Create(name);
    go->transform()->SetParent(root->transform(), false);
    T* c = go->AddComponent<T>().Get();
    // T need not be a widget: for other components, such as a tweener, the depth argument is
    // ignored and set_depth is never compiled.
    if constexpr (std::is_base_of_v<toolkit::Widget, T>) c->set_depth(depth);
    Global(name, c);
    return c;
  }
  void Global(const std::string& name, engine::Object* o) {
    script::PushObject(L(), o);
    lua_setglobal(L(), name.c_str());
  }
  // Publishes a type itself as a Lua value, for the calls that take a type in place of its name.
  void GlobalType(const std::string& name, const engine::Type& type) {
    script::PushType(L(), &type);
    lua_setglobal(L(), name.c_str());
  }

  Ref<GameObject> root;
  toolkit::Panel* panel = nullptr;
  std::vector<Ref<GameObject>> made_;
};

TEST_F(ToolkitLuaExtendTest, AddWidgetByNameOrTypeAndItsTexts) {
  GlobalType("tSprite", toolkit::Sprite::StaticType());
  GlobalType("tRich", toolkit::RichWidget::StaticType());
  GlobalType("tBox", engine::BoxCollider::StaticType());
  // The highest depth under the root is now 4, so each added widget goes one above: `a` gets 5 and
  // `b`, added after it, gets 6.
  Child<toolkit::Sprite>("low", 4);
  Run("a = root:AddWidget('Orlith.NUISpriteUV', 'named')\n"
      "b = panel:AddWidget(tSprite)");
  std::vector<Ref<NUISpriteUV>> made;
  root->GetComponentsInChildren(true, made);
  ASSERT_EQ(made.size(), 1u);
  NUISpriteUV* a = made[0].Get();
  EXPECT_EQ(Value("a == root:GetCmpInChilds('Orlith.NUISpriteUV')"), "true");
  EXPECT_EQ(a->gameObject()->name(), "named");
  EXPECT_EQ(a->transform()->parent(), root->transform());
  EXPECT_EQ(a->width(), 100);
  EXPECT_EQ(a->depth(), 5);
  // With no name given, the object takes the type's short name.
  EXPECT_EQ(Value("b.gameObject.name"), "Sprite");
  EXPECT_EQ(Value("b.depth"), "6");
  const std::string usage = "AddWidget(GameObject/Component, string/Type, string name = \"\")";
  // The temporary strings behind c_str() live until the end of this whole statement, so the
  // pointers hold for the duration of the call. The dot form puts nil or a number where the
  // receiver belongs. The last two types fail at different steps: a box collider is no widget,
  // while the rich widget is one but is abstract.
  ExpectErrors({
      {"root:AddWidget()", (usage + " requires at least 2 params").c_str()},
      {"root.AddWidget(nil, tSprite)", (usage + " the first param[null] must be GameObject or Component").c_str()},
      {"root.AddWidget(3, tSprite)", (usage + " the first param[number] must be GameObject or Component").c_str()},
      {"root:AddWidget(true)", (usage + " the second param must be string or Type").c_str()},
      {"root:AddWidget('Nowhere.Thing')", "TypeUtil.GetType can not find type by name : Nowhere.Thing"},
      {"root:AddWidget(tBox)", "AddWidget: Engine.BoxCollider is not a widget type"},
      {"root:AddWidget(tRich)", "Cannot add component of abstract type \"Toolkit.RichWidget\" to root"},
  });
}

TEST_F(ToolkitLuaExtendTest, ChangeAnchorSetsTheFourTargetsInItsOrder) {
  auto* w = Child<toolkit::Sprite>("w");
  Ref<GameObject> l = Make("l"), r = Make("r"), t = Make("t");
  // The globals mix transforms with a game object, as the call takes either kind for a target.
  Global("lt", l->transform());
  Global("rgo", r.Get());
  Global("tcmp", t->transform());
  // Sides left out are cleared, not kept: one argument sets the left and leaves the other three
  // without a target.
  Run("w:ChangeAnchor(lt)");
  EXPECT_EQ(w->leftAnchor.target.Get(), l->transform());
  for (auto* side : {&w->rightAnchor, &w->topAnchor, &w->bottomAnchor}) EXPECT_FALSE(side->target);
  Run("w:ChangeAnchor(lt, rgo, tcmp, 7)");  // a number stands for none
  EXPECT_EQ(w->rightAnchor.target.Get(), r->transform());
  EXPECT_EQ(w->topAnchor.target.Get(), t->transform());
  EXPECT_FALSE(w->bottomAnchor.target);
  Run("w:ChangeAnchor()");
  EXPECT_FALSE(w->isAnchored());
  Run("w.ChangeAnchor()");  // no rect: nothing
}

TEST_F(ToolkitLuaExtendTest, BindersTakeTheirDefaults) {
  auto* w = Child<toolkit::Sprite>("w");
  auto* src = Child<toolkit::Sprite>("src");
  Run("w:BindDepth(src)");
  Ref<BindWidgetDepth> depth = w->gameObject()->GetComponent<BindWidgetDepth>();
  ASSERT_TRUE(depth);
  EXPECT_EQ(depth->bind.Get(), src);
  EXPECT_EQ(depth->depthOffset, 1);
  // A nil source is not a removal: the same component stays, loses its bind and takes the new
  // offset. Naming the widget itself as the source, further down, is what removes it.
  Run("w:BindDepth(nil, 4)");
  EXPECT_EQ(w->gameObject()->GetComponent<BindWidgetDepth>(), depth);
  EXPECT_FALSE(depth->bind);
  EXPECT_EQ(depth->depthOffset, 4);
  Run("w:BindDepth(w)");
  // The removal is complete only once a frame has passed, so the handle is checked after it.
  Frame();
  EXPECT_FALSE(depth.Live());

  Run("w:BindColor(src)");
  Ref<BindWidgetColor> colour = w->gameObject()->GetComponent<BindWidgetColor>();
  ASSERT_TRUE(colour);
  EXPECT_EQ(colour->Bind().Get(), src);
  // Here a call without a source removes the component, unlike BindDepth with nil.
  Run("w:BindColor()");
  Frame();
  EXPECT_FALSE(colour.Live());

  Ref<GameObject> other = Make("other");
  Global("other", other->AddComponent<toolkit::Panel>().Get());
  Run("panel:BindPanel(other)");
  Ref<BindPanel> bp = root->GetComponent<BindPanel>();
  ASSERT_TRUE(bp);
  EXPECT_EQ(bp->depthOffset, 1);
  EXPECT_TRUE(bp->bindEnable);
  Run("panel:BindPanel(other, 3)");
  EXPECT_EQ(bp->depthOffset, 3);
  EXPECT_TRUE(bp->bindEnable);
  Run("panel:BindPanel(other, 2, false)");
  EXPECT_FALSE(bp->bindEnable);
  // The offset stays at 2 from the call before; a 9 would mean that the self-binding had been
  // partly applied.
  Run("panel:BindPanel(panel, 9)");  // itself: nothing
  EXPECT_EQ(bp->depthOffset, 2);
  Run("panel:BindPanel()");
}

TEST_F(ToolkitLuaExtendTest, InputMembersTestEachPositionsType) {
  auto* input = Child<toolkit::InputField>("input");
  Run("input:SetLogic(12, '30', true)");
  Ref<NUIInputLogic> logic = input->gameObject()->GetComponent<NUIInputLogic>();
  ASSERT_TRUE(logic);
  EXPECT_EQ(logic->byteLimit, 12);
  EXPECT_EQ(logic->widthLimit, 0);  // a string is no number here
  EXPECT_TRUE(logic->disableCN);
  // Each position is applied only if its type fits: nil leaves the byte limit at 12, 40 sets the
  // width limit, 1 is no boolean and leaves disableCN true, and the fourth position sets
  // TrimSpace.
  Run("input:SetLogic(nil, 40, 1, true)");
  EXPECT_EQ(logic->byteLimit, 12);
  EXPECT_EQ(logic->widthLimit, 40);
  EXPECT_TRUE(logic->disableCN);
  EXPECT_TRUE(logic->TrimSpace);
  Run("input:SetLogic()");
  Frame();
  EXPECT_FALSE(logic.Live());

  input->set_value("a b");  // no label: no font, size 2, and white space shows nothing
  EXPECT_EQ(Value("input.hasInvChar"), "true");
  input->set_value("ab");
  EXPECT_EQ(Value("input.hasInvChar"), "false");
  Run("input:ClearText()");
  EXPECT_EQ(input->value(), "");
  // The count in the message includes the receiver, so input:ClearText(1) reports two arguments.
  // The count is tested before the type: a lone nil passes the first test and fails the second.
  ExpectErrors({
      {"input.ClearText()", "no overload for method takes '0' arguments"},
      {"input:ClearText(1)", "no overload for method takes '2' arguments"},
      {"input.ClearText(nil)", "InputField expected, got nil"},
  });
}

TEST_F(ToolkitLuaExtendTest, PopupItemsByIndexWithTheirTexts) {
  auto* list = Child<toolkit::PopupList>("list");
  // The list grows as b, then a b, then a b c. Index 2 equals the size at that moment, so
  // inserting there appends. An item inserted without data gets its own text as data, as `b` does.
  Run("list:InsertItem(0, 'b')\n"
      "list:InsertItem(0, 'a', 10)\n"
      "list:InsertItem(2, 'c', 'third')");
  EXPECT_EQ(list->items, (std::vector<std::string>{"a", "b", "c"}));
  ASSERT_EQ(list->itemData.size(), 3u);
  EXPECT_EQ(list->itemData[1], engine::Value(std::string("b")));
  // SetData selects by an item's data, not by its text: 'third' picks `c` and 10 picks `a`. Data
  // that no item has leaves the selection as it was.
  Run("list:SetData('third')");
  EXPECT_EQ(list->value(), "c");
  Run("list:SetData(10)");
  EXPECT_EQ(list->value(), "a");
  Run("list:SetData('nothing')");
  EXPECT_EQ(list->value(), "a");
  Run("list:RemoveItemAt(1)");
  EXPECT_EQ(list->items, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(list->itemData.size(), 2u);
  // Two items are left, so inserting accepts 0 to 2 and removing only 0 to 1: index 3 is refused
  // by the first and index 2 by the second.
  ExpectErrors({
      {"list:InsertItem(0)", "invalid arguments to method: UIPopupList.InsertItem"},
      {"list:InsertItem(0, 'x', 1, 2)", "invalid arguments to method: UIPopupList.InsertItem"},
      {"list:RemoveItemAt()", "invalid arguments to method: UIPopupList.RemoveItemAt"},
      {"list:RemoveItemAt(0, 1)", "invalid arguments to method: UIPopupList.RemoveItemAt"},
      {"list:InsertItem(3, 'x')", "UIPopupList.InsertItem: index 3 is out of range (2 items)"},
      {"list:InsertItem(-1, 'x')", "UIPopupList.InsertItem: index -1 is out of range (2 items)"},
      {"list:RemoveItemAt(2)", "UIPopupList.RemoveItemAt: index 2 is out of range (2 items)"},
      {"list:SetData()", "no overload for method takes '1' arguments"},
  });
  EXPECT_EQ(list->items.size(), 2u);  // a refused call changes nothing
  // Texts without data: the data list is checked too, before either changes.
  list->itemData.clear();
  // The count in the text is that of the empty data list, although two texts are still there.
  EXPECT_EQ(ErrorOf("list:RemoveItemAt(0)"), "UIPopupList.RemoveItemAt: index 0 is out of range (0 items)");
  EXPECT_EQ(list->items.size(), 2u);
}

TEST_F(ToolkitLuaExtendTest, SpriteTextureLabelAndTweenerMembers) {
  auto* s = Child<toolkit::Sprite>("s");
  auto* tex = Child<toolkit::TextureWidget>("tex");
  Child<toolkit::Label>("label");
  Run("s:BeginTimer(2)\n"
      "s:BeginTimer()");  // too few: nothing
  EXPECT_EQ(ErrorOf("s:EndTimer(1)"), "no overload for method takes '2' arguments");
  Run("s:EndTimer()");
  EXPECT_EQ(Value("label:GetByteIndexAtPosition()"), "0");
  // Neither 1 nor 'no' is a boolean, so both flags fall back to true; the later call with real
  // booleans turns them off on the same loader.
  Run("loader = tex:LoadAvatar('', 1, 'no')");
  Ref<AvatarLoader> loader = tex->gameObject()->GetComponent<AvatarLoader>();
  ASSERT_TRUE(loader);
  EXPECT_EQ(Value("loader == tex:GetCmp('Orlith.AvatarLoader')"), "true");
  EXPECT_TRUE(loader->mLoadDefault);  // not a boolean: true
  EXPECT_TRUE(loader->mUseAnim);
  Run("tex:LoadAvatar('', false, false)");
  EXPECT_FALSE(loader->mLoadDefault);
  EXPECT_FALSE(loader->mUseAnim);
  Run("tex:UnLoadAvatar(1)\n"  // other counts: nothing
      "tex:LoadAvatar()\n"
      "s:SetEnable(false)");
  EXPECT_FALSE(s->enabled());
  Run("s:SetEnable(true)");
  EXPECT_TRUE(s->enabled());
  toolkit::TweenAlpha* tw = s->gameObject()->AddComponent<toolkit::TweenAlpha>().Get();
  tw->from = 0.25f;
  tw->to = 1;
  Global("tw", tw);
  // The colon call puts the sprite at the tween's `from` value, 0.25. The dot call has no receiver
  // and changes nothing.
  Run("tw:ResetToInit(); tw.ResetToInit()");
  EXPECT_FLOAT_EQ(s->alpha(), 0.25f);
}

TEST_F(ToolkitLuaExtendTest, TheDepthComparerIsOneStrictWeakOrder) {
  Child<toolkit::Sprite>("a", 3);
  Child<toolkit::Sprite>("b", 1);
  Child<toolkit::Sprite>("c", 3);
  // Every widget hands out the same comparer object, so it does not matter which one a script
  // takes it from.
  EXPECT_EQ(Value("rawequal(a.depthCompare, b.depthCompare)"), "true");
  struct Case {
    const char* x;
    const char* y;
    int want;
  };
  // Without a widget on either side the result is 0, so nil and a plain object rank alike, and
  // both come before any widget. Between widgets the depth decides: 3 against 1 gives 1, and 3
  // against 3 gives 0.
  const Case cases[] = {
      {"nil", "nil", 0}, {"nil", "root", 0}, {"root", "nil", 0}, {"nil", "a", -1},
      {"a", "nil", 1},   {"a", "b", 1},      {"b", "a", -1},     {"a", "c", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.x) + " " + c.y);
    EXPECT_EQ(Value(std::string("a.depthCompare:Compare(") + c.x + ", " + c.y + ")"), std::to_string(c.want));
  }

  // Sorted with it: nil and non-widgets first, then ascending depth, ties kept
  // together; the standard sort needs the order to be strict and weak.
  using Comparer = ToolkitLuaExtend::UIWidgetDepthCompare;
  std::vector<engine::Object*> values;
  std::vector<Ref<GameObject>> plain;
  // Out of every four entries one is null, one a plain object and two are sprites, which makes 10,
  // 10 and 20. The depths are 0 to 2, for example 14 % 3 = 2 for i = 2, so the sort meets many
  // ties.
  for (int i = 0; i < 40; ++i) {
    switch (i % 4) {
      case 0:
        values.push_back(nullptr);
        break;
      case 1:
        plain.push_back(Make("plain"));
        values.push_back(plain.back().Get());
        break;
      default:
        values.push_back(Child<toolkit::Sprite>("w" + std::to_string(i), (i * 7) % 3));
    }
  }
  auto less = [](const engine::Object* x, const engine::Object* y) { return Comparer::Compare(x, y) < 0; };
  // Checks over all pairs that nothing precedes itself and that no two values precede each other.
  // This comes before the sort because std::sort has undefined behaviour with an inconsistent
  // order.
  for (const engine::Object* x : values) {
    EXPECT_FALSE(less(x, x));
    for (const engine::Object* y : values) {
      if (less(x, y)) {
        EXPECT_FALSE(less(y, x));
      }
    }
  }
  std::sort(values.begin(), values.end(), less);
  EXPECT_TRUE(std::is_sorted(values.begin(), values.end(), less));
  const auto firstWidget = std::find_if(values.begin(), values.end(),
                                        [](const engine::Object* o) { return engine::Cast<toolkit::Widget>(o); });
  // The 10 nulls and 10 plain objects fill places 0 to 19, so the first widget stands at 20, with
  // nothing but widgets from there on.
  EXPECT_EQ(firstWidget - values.begin(), 20);
  EXPECT_TRUE(std::all_of(firstWidget, values.end(), [](const engine::Object* o) { return engine::Cast<toolkit::Widget>(o); }));
}

TEST_F(ToolkitLuaExtendTest, RotationViewItemsByLogicalIndex) {
  Ref<GameObject> ring = Make("ring");
  // These children are not in made_; they hang below the ring and go with it.
  for (const char* name : {"b", "a", "c"}) GameObject::Create(name)->transform()->SetParent(ring->transform());
  auto* view = ring->AddComponent<NUIRotationView>().Get();
  Global("ring", view);
  Run("ring:RePositionItem(); items = ring.items");
  int count = 0;
  // Looks up each native index in the Lua table, so the test depends on matching keys and not on
  // the order of the names.
  for (const auto& [index, item] : view->items()) {
    ++count;
    EXPECT_EQ(Value("items[" + std::to_string(index) + "].name"), item->gameObject()->name());
  }
  // Without this count the loop would also pass on an empty view.
  EXPECT_EQ(count, 3);
  // A script that keeps `items` therefore holds a snapshot; reading the property again builds
  // another table.
  EXPECT_EQ(Value("rawequal(items, ring.items)"), "false");  // a new table each read
}

}  // namespace
}  // namespace orlith
