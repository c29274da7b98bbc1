// Direct children: one by name, path or index (or a component of it), all of them,
// whether one is switched on, and switching them on or off.

#include <vector>

#include "components/buttons/lua_button.h"
#include "components/extend/detail/conventions.h"
#include "components/extend/detail/handlers.h"
#include "components/extend/lua_cmp_extend.h"
#include "platform/script/checks.h"
#include "platform/script/objects.h"
#include "platform/toolkit/widget.h"

namespace orlith::cmp_extend {

namespace {

// A raised text is one of these usages followed by one of the tails, so the leading space in each
// tail matters. Child reports a bad receiver under kChild, but a missing or wrong key under
// kGetChild.
constexpr std::string_view kChild = "Child(GameObject/Component, string/int, string/Type)";
constexpr std::string_view kGetChild = "GetChild(GameObject/Component, string/int, string/Type)";
constexpr std::string_view kChildWidget = "GetChildWidget(GameObject/Component, string/int)";
constexpr std::string_view kChildBtn = "GetChildBtn(GameObject/Component, string/int)";
constexpr std::string_view kAllChild = "GetAllChild(GameObject/Component, Type type = null)";
constexpr std::string_view kActSelf = "ChildActSelf(GameObject/Component, int/string ...)";
constexpr std::string_view kActChild = "ActChild(GameObject/Component, bool, int/string ...)";
constexpr std::string_view kActAll = "ActChild(GameObject/Component, bool)";
constexpr std::string_view kFewer1 = " requires at least 1 params";
constexpr std::string_view kFewer2 = " requires at least 2 params";
constexpr std::string_view kFewer3 = " requires at least 3 params";
constexpr std::string_view kSecond = " the second param must be string or int";

// The engine refuses a search without a name; Find takes a view, so say it here.
constexpr std::string_view kNullName = "Transform.Find: the name is null";

// Takes null, so what Find and GetChild return can be passed here directly before anything is
// dereferenced.
bool Alive(const engine::Transform* t) { return t && !t->destroyed() && t->gameObject(); }

// A string or an integer key; anything else is `usage`'s second-argument error.
engine::Transform* StrictKey(lua_State* L, engine::Transform* t, int index, std::string_view usage) {
  // The switch goes by the value's actual Lua type, so the string "2" is searched as a name while
  // the number 2 is an index. The index reaches GetChild unshifted, whereas GetAllChild stores the
  // first child under key 1.
  switch (lua_type(L, index)) {
    case LUA_TSTRING:
      return t->Find(StringAt(L, index));
    case LUA_TNUMBER:
      return t->GetChild(script::CheckInteger(L, index));
    default:
      // Raise does not return, which is why no path falls off the end here.
      Raise(L, usage, kSecond);
  }
}

// As StrictKey, but another userdata is an absent name and other values find nothing.
engine::Transform* LooseKey(lua_State* L, engine::Transform* t, int index) {
  switch (lua_type(L, index)) {
    case LUA_TSTRING:
      return t->Find(StringAt(L, index));
    case LUA_TNUMBER:
      return t->GetChild(script::CheckInteger(L, index));
    case LUA_TUSERDATA:
    case LUA_TLIGHTUSERDATA:
      Raise(L, kNullName);
    // Nil, booleans and tables end here, so a caller treats them like a child that was not found.
    default:
      return nullptr;
  }
}

// Scripts' "OnEnable"/"OnDisable" may move children while we switch them, so the
// switch walks a copy and passes over what left the receiver or died meanwhile.
void SetActiveEach(engine::Transform* parent, const std::vector<engine::Ref<engine::Transform>>& children,
                   bool active) {
  // SetActive can run scripts that destroy the parent, so its liveness is tested again on every
  // turn rather than once. After that test `parent` is only compared with the child's current
  // parent, never followed.
  const engine::Ref<engine::Transform> keep(parent);
  for (const engine::Ref<engine::Transform>& c : children) {
    if (!keep.Live()) return;
    engine::Transform* child = c.Get();
    if (!Alive(child) || child->parent() != parent) continue;
    child->gameObject()->SetActive(active);
  }
}

// The shared body of ChildWidget and ChildBtn. A missing child and a child without a T both hand
// PushObject a null, so a script cannot tell the two apart from the result.
template <class T>
int ChildOfKind(lua_State* L, std::string_view usage) {
  if (lua_gettop(L) < 2) Raise(L, usage, kFewer2);
  engine::Transform* t = CheckTransformReceiver(L, usage);
  engine::Transform* child = StrictKey(L, t, 2, usage);
  script::PushObject(L, Alive(child) ? child->gameObject()->GetComponent(T::StaticType()).Get() : nullptr);
  return 1;
}

}  // namespace

int Child(lua_State* L) {
  const int top = lua_gettop(L);
  // The count is tested before the receiver, so a call with no arguments reports too few params
  // rather than a bad first param.
  if (top < 2) [[unlikely]] Raise(L, kGetChild, kFewer2);
  engine::Transform* t = CheckTransformReceiver(L, kChild);
  engine::Transform* child = StrictKey(L, t, 2, kGetChild);
  if (!Alive(child)) {
    lua_pushnil(L);
    return 1;
  }
  // Nil in third place counts as absent. A value that is neither a string nor a type also drops
  // through to the end, so Child(go, "a", true) gives the child's transform just as Child(go, "a")
  // does.
  if (top > 2 && !lua_isnil(L, 3)) {
    if (IsString(L, 3)) {
      script::PushObject(L, child->GetComponent(script::CheckString(L, 3)).Get());
      return 1;
    }
    if (const engine::Type* type = script::ToType(L, 3)) {
      script::PushObject(L, child->GetComponent(*type).Get());
      return 1;
    }
  }
  script::PushObject(L, child);
  return 1;
}

int ChildWidget(lua_State* L) { return ChildOfKind<toolkit::Widget>(L, kChildWidget); }
int ChildBtn(lua_State* L) { return ChildOfKind<LuaButton>(L, kChildBtn); }

int GetAllChild(lua_State* L) {
  const int top = lua_gettop(L);
  if (top < 1) Raise(L, kAllChild, kFewer1);
  engine::Transform* t = CheckTransformReceiver(L, kAllChild);
  const engine::Type* type = top > 1 ? script::CheckType(L, 2) : nullptr;
  // This refers to the parent's own child list, not to a copy as in ActAllChild. The loops below
  // only look up and push; a step that switched or moved children here would need a copy first.
  const std::vector<engine::Transform*>& children = t->children();
  const int n = static_cast<int>(children.size());
  // Without a type the table holds transforms, and with the scene object type it holds the
  // children's objects. Both give one entry per child, so the table is sized up front and child i
  // goes under i + 1: three children fill keys 1 to 3.
  if (!type || type == &engine::GameObject::StaticType()) {
    script::NewTable(L, n);
    for (int i = 0; i < n; ++i) {
      if (type) {
        script::PushObject(L, children[static_cast<size_t>(i)]->gameObject());
      } else {
        script::PushObject(L, children[static_cast<size_t>(i)]);
      }
      lua_rawseti(L, -2, i + 1);
    }
    return 1;
  }
  lua_newtable(L);
  // Counts finds, not children, so the keys stay without gaps. If only the first and third of
  // three children carry the type, they land under keys 1 and 2.
  int at = 0;
  for (engine::Transform* child : children) {
    if (engine::Component* c = child->GetComponent(*type).Get()) {
      script::PushObject(L, c);
      lua_rawseti(L, -2, ++at);
    }
  }
  return 1;
}

int ChildIsActSelf(lua_State* L) {
  if (lua_gettop(L) < 2) Raise(L, kActSelf, kFewer2);
  engine::Transform* t = CheckTransformReceiver(L, kActSelf);
  engine::Transform* child = LooseKey(L, t, 2);
  // A missing child and a switched-off one both answer false. The test is the child's own switch,
  // so a child under an inactive parent can still answer true.
  lua_pushboolean(L, Alive(child) && child->gameObject()->activeSelf());
  return 1;
}

int ActChild(lua_State* L) {
  const int top = lua_gettop(L);
  if (top < 3) Raise(L, kActChild, kFewer3);
  engine::Transform* t = CheckTransformReceiver(L, kActChild);
  if (top == 3) {
    // The flag is read only for a child that exists.
    engine::Transform* child = LooseKey(L, t, 3);
    if (Alive(child)) child->gameObject()->SetActive(script::CheckBoolean(L, 2));
    return 0;
  }
  const bool active = script::CheckBoolean(L, 2);
  // All keys are resolved before the first switch, so names and indexes mean the children as they
  // stood at the call, whatever scripts do once switching starts. A key that raises also does so
  // before any child has changed. ActChild(go, true, 0, 1) has a top of 4 and reserves 2 places.
  std::vector<engine::Ref<engine::Transform>> found;
  found.reserve(static_cast<size_t>(top - 2));
  for (int i = 3; i <= top; ++i) {
    if (engine::Transform* child = LooseKey(L, t, i); Alive(child)) found.emplace_back(child);
  }
  SetActiveEach(t, found, active);
  return 0;
}

int ActAllChild(lua_State* L) {
  if (lua_gettop(L) < 2) Raise(L, kActAll, kFewer2);
  engine::Transform* t = CheckTransformReceiver(L, kActAll);
  const bool active = script::CheckBoolean(L, 2);
  // Refs rather than raw pointers, so that a child destroyed by an earlier switch can be
  // recognised when its turn comes.
  std::vector<engine::Ref<engine::Transform>> children(t->children().begin(), t->children().end());
  SetActiveEach(t, children, active);
  return 0;
}

}  // namespace orlith::cmp_extend
