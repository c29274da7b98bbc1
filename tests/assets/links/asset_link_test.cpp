// Asset links: type ids and names, path conversions, the reflective application,
// the target registry and the engine's own targets.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/core/asset_manager.h"
#include "assets/core/single_asset_loader.h"
#include "assets/links/asset_link.h"
#include "assets/links/asset_link_target.h"
#include "core/type_util.h"
#include "platform/engine/animator.h"
#include "platform/engine/assets/animator_controller.h"
#include "platform/engine/assets/asset_types.h"
#include "platform/engine/assets/material.h"
#include "platform/engine/assets/mesh.h"
#include "platform/engine/assets/render_texture.h"
#include "platform/engine/assets/text_asset.h"
#include "platform/engine/font.h"
#include "platform/engine/game_object.h"
#include "platform/engine/log.h"
#include "platform/engine/player.h"
#include "platform/engine/renderer.h"
#include "tests/assets/core/asset_fixture.h"
#include "tests/assets/links/link_fixture.h"
#include "util/errors.h"

namespace orlith::test {

// A type of the game's own module.
class GameUnit final : public engine::Behaviour {
  ENGINE_OBJECT(GameUnit, engine::Behaviour)
};
// The third argument is the module. GetTypeName gives this type as plain "Game.Battle.Unit", while
// a type of "Test.Assets" gets its module appended after a comma.
ENGINE_DEFINE_TYPE(GameUnit, "Game.Battle.Unit", "Game")

namespace {

using engine::Ref;

class AssetLinkTest : public AssetTest {
 protected:
  // The order matters: the test types must be registered before the type lookup is reset, or a
  // list built earlier would go on without them.
  void SetUp() override {
    AssetTest::SetUp();
    go_ = engine::GameObject::Create("links");
    engine::EnsureAssetTypes();
    engine::EnsureRegistered<LinkBase, LinkMid, LinkCmp, SpriteHolder, SpriteHolderChild, FailingHolder, FaceHolder,
                             GameUnit>();
    // The module list is built on first use: build it again now that "Game" exists.
    detail::ResetTypeUtil();
    // Called before each test, but its body runs only the first time, so the holders' targets are
    // shared by the tests of one process.
    RegisterTestTargets();
  }
  // Drops the type lookup again, so that whatever runs next builds its own list instead of using
  // the one made for this fixture.
  void TearDown() override {
    detail::ResetTypeUtil();
    AssetTest::TearDown();
  }
  static Ref<engine::Texture2D> Tex(const char* name) {
    Ref<engine::Texture2D> t = engine::Texture2D::Create(1, 1);
    t->set_name(name);
    return t;
  }
  // The texture behind the sprite gets the same name, but the sprite still has to be named itself,
  // since tests compare name() on it.
  static Ref<engine::Sprite> Spr(const char* name) {
    Ref<engine::Sprite> s = engine::Sprite::Create(Tex(name), engine::Rect(0, 0, 1, 1));
    s->set_name(name);
    return s;
  }
  // Counts warnings only. Entries of type Log, such as the "exists" message of a refused write, do
  // not add to it.
  int Warnings() const {
    int n = 0;
    for (const Entry& e : log_) n += e.type == engine::LogType::Warning;
    return n;
  }
  Ref<engine::GameObject> go_;
};

// ---- type ids and names

TEST_F(AssetLinkTest, TypeIdsOfEveryKind) {
  Ref<LinkCmp> cmp = go_->AddComponent<LinkCmp>();
  // Reads a real font from a fixed system path, so this case needs DejaVu Sans installed there.
  // The string is copied into bytes because FromMemory is given a byte vector.
  std::vector<uint8_t> font = []() {
    std::string bytes = ReadFile("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
  }();
  // An empty `id` means that the resource has no type id at all, which differs from an unknown id.
  struct Case {
    const char* what;
    Ref<engine::Object> res;
    std::optional<std::string> id;
  };
  Ref<engine::Texture2D> destroyed = Tex("gone");
  // The handle stays in the table after this, pointing at a destroyed object, to show that such an
  // object yields no id although its type had one.
  destroyed->DestroyImmediate();
  const Case cases[] = {
      {"texture", Tex("t"), "1"},
      {"render texture", engine::RenderTexture::New(4, 4), "1"},
      {"template", engine::GameObject::CreateTemplate("tpl"), "2"},
      {"data", engine::DataAsset::Create("{}", "d"), "3"},
      {"font", engine::Font::FromMemory(font, "f"), "4"},
      {"controller", engine::AnimatorController::Create("{}", "c"), "5"},
      {"atlas", engine::SpriteAtlas::Create("a"), "6"},
      {"material", engine::Material::Create(), "8"},
      {"mesh", engine::Mesh::Create("m"), "9"},
      {"text", engine::TextAsset::Create("x", "x"), "10"},
      {"sprite", Spr("s"), "11"},
      {"component", cmp, "Test.Links.LinkCmp,Test.Assets"},
      {"shader", engine::Shader::Find(engine::Shader::kDefaultName), std::nullopt},
      {"none", nullptr, std::nullopt},
      {"destroyed", destroyed, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Raw() hands over the pointer as it is, so the destroyed texture reaches GetTypeId itself.
    EXPECT_EQ(AssetLink::GetTypeId(c.res.Raw()), c.id);
    if (c.id && c.res.Live()) {
      // IsA and not equality, because an id may name a base: a RenderTexture has id "1", which
      // resolves to Texture.
      EXPECT_TRUE(c.res->GetType().IsA(AssetLink::GetTypeById(*c.id)));
    }
  }
}

// Names must survive the way there and back. GetTypeById has to return the very same Type object,
// hence the comparison of addresses.
TEST_F(AssetLinkTest, TypeNamesAndTheirRoundTrip) {
  struct Case {
    const engine::Type& type;
    const char* name;
  };
  const Case cases[] = {
      {LinkCmp::StaticType(), "Test.Links.LinkCmp,Test.Assets"},
      {SingleAssetLoader::StaticType(), "Orlith.SingleAssetLoader,Orlith.Assets"},
      {engine::Animator::StaticType(), "Engine.Animator,Engine.CoreModule"},
      {GameUnit::StaticType(), "Game.Battle.Unit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AssetLink::GetTypeName(c.type), c.name);
    EXPECT_EQ(&AssetLink::GetTypeById(c.name), &c.type);
    EXPECT_EQ(&AssetLink::GetTypeById(c.type.QualifiedName()), &c.type);  // the spaced form too
  }
  // An unknown id gives the Object type, never null. That covers the empty string, a lone comma
  // and a number without a type.
  for (const char* unknown : {"", "No.Such.Type", "No.Such,Module", ",", "12"}) {
    EXPECT_EQ(&AssetLink::GetTypeById(unknown), &engine::Object::StaticType()) << unknown;
  }
  EXPECT_EQ(&AssetLink::GetTypeById("11"), &engine::Sprite::StaticType());
  EXPECT_EQ(&AssetLink::GetTypeById("1"), &engine::Texture::StaticType());
}

// An empty type id asks for the resource whatever its type; a given id must match the resource, or
// the result is none.
TEST_F(AssetLinkTest, AssetByTypeId) {
  TextPackage("builtin/hero.respk", "hero", "hero text");
  Tree(R"({"name":"hero"})");
  InitManager();
  EXPECT_FALSE(AssetLink::GetAssetByTypeId(nullptr, "10").Live());
  Ref<Asset> hero = AssetManager::LoadAsset("hero");
  ASSERT_TRUE(hero->res().Live());
  EXPECT_EQ(AssetLink::GetAssetByTypeId(hero.Get(), ""), hero->res());
  EXPECT_EQ(AssetLink::GetAssetByTypeId(hero.Get(), "10"), hero->res());
  EXPECT_EQ(AssetLink::GetAssetByTypeId(hero.Get(), "Engine.TextAsset,Engine.CoreModule"), hero->res());
  EXPECT_FALSE(AssetLink::GetAssetByTypeId(hero.Get(), "11").Live());
  // GetTypeById turns this name into Object, which a text asset would satisfy, yet the lookup here
  // must still give none.
  EXPECT_FALSE(AssetLink::GetAssetByTypeId(hero.Get(), "No.Such.Type").Live());
  // A failed load returns an Asset object marked invalid, not null, and even the empty id finds no
  // resource in it.
  Ref<Asset> missing = AssetManager::LoadAsset("missing");
  ASSERT_TRUE(missing->isInvalid());
  EXPECT_FALSE(AssetLink::GetAssetByTypeId(missing.Get(), "").Live());
}

// ---- path conversions

TEST_F(AssetLinkTest, PropertyAndFieldPaths) {
  struct Case {
    const char* property;
    const char* field;
    const char* back;  // FieldToPropertyPath(field)
  };
  // Each ".Array.data[n]" shrinks to ".n" and grows back on the return. The index passes through a
  // number on the way, so "[007]" becomes ".7" and comes back as "[7]", which is why `back` can
  // differ from `property`.
  const Case cases[] = {
      {"m_Materials", "m_Materials", "m_Materials"},
      {"m_Materials.Array.data[2]", "m_Materials.2", "m_Materials.Array.data[2]"},
      {"a.Array.data[007].b", "a.7.b", "a.Array.data[7].b"},
      {"a.Array.data[1].b.Array.data[0]", "a.1.b.0", "a.Array.data[1].b.Array.data[0]"},
      {"mFace.tex", "mFace.tex", "mFace.tex"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    EXPECT_EQ(AssetLink::PropertyToFieldPath(c.property), c.field);
    EXPECT_EQ(AssetLink::FieldToPropertyPath(c.field), c.back);
  }
  // One-way cases for FieldToPropertyPath: a segment becomes an index only if it is all digits,
  // fits 32 bits and has something before its dot. Other segments stay as they are.
  struct Kept {
    const char* field;
    const char* property;
  };
  const Kept kept[] = {
      {".5", ".5"},                              // first "." at the start
      {"a.05", "a.Array.data[5]"},               // leading zeros go
      {"a.5x.b", "a.5x.b"},                      // not a whole number
      {"a.99999999999.b", "a.99999999999.b"},    // beyond 32 bits
      {"a.-1", "a.-1"},                          // not a digit first
  };
  for (const Kept& k : kept) EXPECT_EQ(AssetLink::FieldToPropertyPath(k.field), k.property) << k.field;
}

// Brackets that do not close within their segment give a message quoting the whole path. Closed
// brackets around a bad number give a plain number-parsing message instead. 4294967296 is 2 to the
// 32nd, so it raises an error here, whereas FieldToPropertyPath leaves an oversized number
// untouched.
TEST_F(AssetLinkTest, MalformedPropertyPathsRaiseFormatErrors) {
  struct Case {
    const char* path;
    std::string message;
  };
  const Case cases[] = {
      {"a.Array.data[2", "propertyPath : a.Array.data[2  wrap error : array idx parse failed"},
      {"a.Array.data[2.b]", "propertyPath : a.Array.data[2.b]  wrap error : array idx parse failed"},
      {"a.Array.data[x]", "Input string was not in a correct format."},
      {"a.Array.data[]", "Input string was not in a correct format."},
      {"a.Array.data[4294967296]", "Value was either too large or too small for an Int32."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      (void)AssetLink::PropertyToFieldPath(c.path);
      // Non-fatal, so the remaining paths are still tried when one of them raises nothing.
      ADD_FAILURE() << "no error";
    } catch (const zorv::util::Error& e) {
      EXPECT_EQ(e.kind(), zorv::util::ErrorKind::Format);
      EXPECT_EQ(e.what(), c.message);
    }
  }
}

// ---- field lookup and types

TEST_F(AssetLinkTest, FieldLookupAndReflectType) {
  EXPECT_NE(AssetLink::GetAssetField(&LinkCmp::StaticType(), "mSecret"), nullptr);  // private, two levels up
  EXPECT_EQ(AssetLink::GetPriField(&LinkCmp::StaticType(), "mSecret"), nullptr);
  // mSprite is found because LinkCmp itself registers it as private. mSecret belongs to LinkBase,
  // and GetPriField does not climb to it as GetAssetField does.
  EXPECT_NE(AssetLink::GetPriField(&LinkCmp::StaticType(), "mSprite"), nullptr);
  EXPECT_EQ(engine::FindField(LinkCmp::StaticType(), "mSecret", engine::kAllInstance), nullptr);  // the default hides it
  EXPECT_EQ(AssetLink::GetAssetField(&LinkCmp::StaticType(), "missing"), nullptr);
  EXPECT_EQ(AssetLink::GetAssetField(nullptr, "mTex"), nullptr);
  // The generic bases and null count as invalid component types; the first class derived from
  // them, LinkBase, is valid. The cast on the last entry is needed because a braced list must have
  // one element type, and a bare nullptr would not match the others.
  for (const engine::Type* t : {&engine::Component::StaticType(), &engine::Behaviour::StaticType(),
                                &engine::ScriptBehaviour::StaticType(), &engine::Object::StaticType(),
                                static_cast<const engine::Type*>(nullptr)}) {
    EXPECT_TRUE(AssetLink::InvalidCmpType(t));
  }
  EXPECT_FALSE(AssetLink::InvalidCmpType(&LinkBase::StaticType()));

  struct Case {
    const char* path;
    const char* type;  // nullptr: none
  };
  // Types are resolved from declarations alone, without an instance. So "mFaces.3.size" is Int32
  // though no list exists to hold an element 3, and "mNext.mSprite" follows the declared type of
  // mNext. "mList.0" has no type because mList is registered as a generic list.
  const Case cases[] = {
      {"mTex", "Texture"},        {"mArray.0", "Texture"},  {"mArray", "Texture[]"},
      {"mList.0", nullptr},       {"mFace.tex", "Texture"}, {"mFaces.3.size", "Int32"},
      {"mNext.mSprite", "Sprite"}, {"mTex.0", nullptr},     {"missing", nullptr},
      {"mFace.missing", nullptr}, {"mSecret", "Texture"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const engine::TypeRef* t = AssetLink::ReflectType(&LinkCmp::StaticType(), c.path);
    if (!c.type) {
      EXPECT_EQ(t, nullptr);
    } else {
      ASSERT_NE(t, nullptr);
      EXPECT_EQ(t->Name(), c.type);
    }
  }
  EXPECT_EQ(AssetLink::ReflectType(nullptr, "mTex"), nullptr);
}

// ---- reflective application

TEST_F(AssetLinkTest, ReflectApplyWritesAlongPaths) {
  Ref<LinkCmp> cmp = go_->AddComponent<LinkCmp>();
  Ref<LinkCmp> next = go_->AddComponent<LinkCmp>();
  // Gives "mNext.mSprite" a second component to pass through; with mNext left at none the path
  // would end in a "value is null" warning.
  cmp->mNext = next;
  Ref<engine::Texture2D> a0 = Tex("a0");
  // The slots must exist beforehand: an index beyond the end is reported as invalid and does not
  // make the list grow.
  cmp->mArray = {a0, nullptr};
  cmp->mList = {nullptr, nullptr};
  cmp->mFaces.resize(2);
  Ref<engine::Sprite> sprite = Spr("spr");
  Ref<engine::Texture2D> tex = Tex("tex");
  // `read` is called after the write and fetches the field anew. `force` is for a slot that
  // already holds something, since an empty `from` would not match it.
  struct Case {
    const char* path;
    Ref<engine::Object> to;
    std::function<Ref<engine::Object>()> read;
    Ref<engine::Object> expect;  // what the field and `from` hold afterwards
    bool force = false;
  };
  // In "mArray.0" a sprite is offered to a Texture element: Get finds no texture, so a0 is
  // overwritten with none. In "mList.0" the element is an Object and the same sprite is stored.
  const Case cases[] = {
      {"mSecret", tex, [&] { return Ref<engine::Object>(cmp->secret()); }, tex},  // private, two levels up
      {"mSprite", sprite, [&] { return Ref<engine::Object>(cmp->mSprite); }, sprite},
      {"mArray.1", tex, [&] { return Ref<engine::Object>(cmp->mArray[1]); }, tex},
      // An array takes Get of its element type; a growable list the plain resource.
      {"mArray.0", sprite, [&] { return Ref<engine::Object>(cmp->mArray[0]); }, nullptr, true},
      {"mList.0", sprite, [&] { return cmp->mList[0]; }, sprite},
      {"mFace.tex", tex, [&] { return Ref<engine::Object>(cmp->mFace.tex); }, tex},
      {"mFaces.1.tex", tex, [&] { return Ref<engine::Object>(cmp->mFaces[1].tex); }, tex},
      {"mNext.mSprite", sprite, [&] { return Ref<engine::Object>(next->mSprite); }, sprite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Each case starts with a new `from`, because ReflectApply changes it. None matches the empty
    // fields, and the force marker skips the comparison.
    Ref<engine::Object> from = c.force ? AssetLink::FORCE_APPLY_FROM() : Ref<engine::Object>();
    AssetLink::ReflectApply(cmp.Get(), c.path, from, ResWrap(c.to));
    EXPECT_EQ(c.read(), c.expect);
    // `from` must end up as what was really written, not what was offered; for "mArray.0" that is
    // none.
    EXPECT_EQ(from.Raw(), c.expect.Raw());
  }
  EXPECT_EQ(Warnings(), 0);
}

// No case here may write. A field that holds something other than `from` is an ordinary Log entry,
// while a path that cannot be followed is a Warning.
TEST_F(AssetLinkTest, ReflectApplyLeavesFieldsAloneAndSays) {
  Ref<LinkCmp> cmp = go_->AddComponent<LinkCmp>();
  Ref<engine::Texture2D> held = Tex("held");
  Ref<engine::Texture2D> fresh = Tex("fresh");
  cmp->mTex = held;
  cmp->mArray = {held};
  cmp->mList = {held};
  const std::string self = cmp->ToString();
  struct Case {
    const char* path;
    engine::LogType type;
    std::string message;
  };
  // The bracketed text shows how far the walk got. "mFace.nope.x" stops at "mFace.nope", and after
  // stepping into the plain value mFace only the rest, "tex.name", is named. mArray has one
  // element, so index 1 is already invalid. In "mArray[0]" there is no dot, so the whole text is
  // taken for a field name. A list index too large for 32 bits is a warning, not an error raised.
  const Case cases[] = {
      {"mTex", engine::LogType::Log, "AssetLink.ApplyAsset " + self + "[mTex] error : res[" + held->ToString() + "] exists"},
      {"mArray.0", engine::LogType::Log,
       "AssetLink.ApplyAsset " + self + "[mArray.0] error : res[" + held->ToString() + "] exists"},
      {"missing", engine::LogType::Warning, "AssetLink.ApplyAsset " + self + "[missing] error : can not get FieldInfo"},
      {"mFace.nope.x", engine::LogType::Warning,
       "AssetLink.ApplyAsset " + self + "[mFace.nope] error : can not get FieldInfo"},
      {"mNext.mSprite.x", engine::LogType::Warning,
       "AssetLink.ApplyAsset " + self + "[mNext.mSprite.x] error : value is null"},
      {"mFace.tex.name", engine::LogType::Warning,
       "AssetLink.ApplyAsset " + self + "[tex.name] error : value is null"},
      {"mArray.1", engine::LogType::Warning, "AssetLink.ApplyAsset " + self + "[1] IList index invalid"},
      {"mArray.-1", engine::LogType::Warning, "AssetLink.ApplyAsset " + self + "[-1] IList index invalid"},
      {"mArray.[0]", engine::LogType::Warning, "AssetLink.ApplyAsset " + self + "[[0]] IList index invalid"},
      {"mList.99999999999", engine::LogType::Warning,
       "AssetLink.ApplyAsset " + self + "[99999999999] IList index invalid"},
      {"mArray[0]", engine::LogType::Warning, "AssetLink.ApplyAsset " + self + "[mArray[0]] error : can not get FieldInfo"},
      {"mCount.x", engine::LogType::Warning, "AssetLink.ApplyAsset " + self + "[mCount.x] error : can not get FieldInfo"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The fields are shared by all cases but the log is not, so that exactly one entry can be
    // demanded of each.
    log_.clear();
    Ref<engine::Object> from;
    AssetLink::ReflectApply(cmp.Get(), c.path, from, ResWrap(Ref<engine::Object>(fresh)));
    // Fatal, because the lines below read log_[0].
    ASSERT_EQ(log_.size(), 1u);
    EXPECT_EQ(log_[0].type, c.type);
    EXPECT_EQ(log_[0].message, c.message);
    EXPECT_FALSE(from.Live());
    EXPECT_EQ(cmp->mTex, held);
    EXPECT_EQ(cmp->mArray, (std::vector<Ref<engine::Texture>>{held}));
  }
}

// `from` is the value the field is expected to hold. A write happens only if the two agree, and
// then `from` takes the new value, so that the next call can replace it: none to b, then b to c.
TEST_F(AssetLinkTest, FromGuardsTheFieldAndFollowsTheWrite) {
  Ref<LinkCmp> cmp = go_->AddComponent<LinkCmp>();
  Ref<engine::Texture2D> a = Tex("a"), b = Tex("b"), c = Tex("c");
  Ref<engine::Object> from = a;
  AssetLink::ReflectApply(cmp.Get(), "mTex", from, ResWrap(Ref<engine::Object>(b)));
  EXPECT_FALSE(cmp->mTex.Live());  // held none, not a
  EXPECT_EQ(from, a);
  from = nullptr;
  AssetLink::ReflectApply(cmp.Get(), "mTex", from, ResWrap(Ref<engine::Object>(b)));
  EXPECT_EQ(cmp->mTex, b);
  EXPECT_EQ(from, b);
  AssetLink::ReflectApply(cmp.Get(), "mTex", from, ResWrap(Ref<engine::Object>(c)));  // from is b: replaced
  EXPECT_EQ(cmp->mTex, c);
  // The marker is kept in a local because the call overwrites `from` with a. The later check shows
  // that FORCE_APPLY_FROM still gives a live object afterwards.
  Ref<engine::Object> force = AssetLink::FORCE_APPLY_FROM();
  AssetLink::ReflectApply(cmp.Get(), "mTex", force, ResWrap(Ref<engine::Object>(a)));
  EXPECT_EQ(cmp->mTex, a);
  EXPECT_EQ(force, a);
  EXPECT_TRUE(AssetLink::FORCE_APPLY_FROM().Live());
  // A destroyed resource in the field reads as none.
  a->DestroyImmediate();
  // The field still refers to the destroyed a, and an empty `from` must match it for b to be
  // written.
  from = nullptr;
  AssetLink::ReflectApply(cmp.Get(), "mTex", from, ResWrap(Ref<engine::Object>(b)));
  EXPECT_EQ(cmp->mTex, b);
}

// mCount is an Int32 and cannot take a resource. `from` moves on only after a successful write, so
// it is still the marker here even though the comparison was skipped.
TEST_F(AssetLinkTest, FieldThatRefusesTheValueKeepsFrom) {
  Ref<LinkCmp> cmp = go_->AddComponent<LinkCmp>();
  Ref<engine::Object> force = AssetLink::FORCE_APPLY_FROM();
  AssetLink::ReflectApply(cmp.Get(), "mCount", force, ResWrap(Ref<engine::Object>(Tex("t"))));
  EXPECT_EQ(force.Raw(), AssetLink::FORCE_APPLY_FROM().Raw());
  EXPECT_EQ(cmp->mCount, 0);
  EXPECT_TRUE(Logged(engine::LogType::Warning, "[mCount] error : field refuses res["));
  // A sprite field offered a texture only.
  Ref<engine::Object> from;
  AssetLink::ReflectApply(cmp.Get(), "mSprite", from, ResWrap(Ref<engine::Object>(Tex("t"))));
  EXPECT_FALSE(cmp->mSprite.Live());
}

// Neither a null component nor an empty path on an Animator may log anything.
TEST_F(AssetLinkTest, GenericBasesAreSkippedSilently) {
  Ref<engine::Animator> animator = go_->AddComponent<engine::Animator>();
  Ref<engine::Object> from;
  AssetLink::ReflectApply(nullptr, "m_Controller", from, ResWrap());
  EXPECT_TRUE(log_.empty());
  AssetLink::ApplyAsset(animator.Get(), "", from, ResWrap());
  EXPECT_TRUE(log_.empty());
}

// ---- targets and the registry

TEST_F(AssetLinkTest, PlainTargetGuardsForcesAndPassesOn) {
  Ref<SpriteHolder> holder = go_->AddComponent<SpriteHolder>();
  Ref<SpriteHolderChild> child = go_->AddComponent<SpriteHolderChild>();
  Ref<engine::Sprite> a = Spr("a"), b = Spr("b");
  holder->mSprite = a;
  Ref<engine::Object> from;
  AssetLink::ApplyAsset(holder.Get(), "mSprite", from, ResWrap(Ref<engine::Object>(b)));
  // The reflective path would log "exists" in this situation; a registered target refuses without
  // a word. `sets` counts setter calls and shows that the setter did not run.
  EXPECT_EQ(holder->mSprite, a);  // handled silently, left alone
  EXPECT_EQ(holder->sets, 0);
  EXPECT_TRUE(log_.empty());
  from = AssetLink::FORCE_APPLY_FROM();
  AssetLink::ApplyAsset(holder.Get(), "mSprite", from, ResWrap(Ref<engine::Object>(b)));
  EXPECT_EQ(holder->mSprite, b);
  EXPECT_EQ(from, b);
  AssetLink::ApplyAsset(holder.Get(), "mSprite", from, ResWrap(Ref<engine::Object>(a)));  // from is b: replaced
  EXPECT_EQ(holder->mSprite, a);
  EXPECT_EQ(from, a);
  // A derived type without a target of its own uses its base's.
  Ref<engine::Object> none;
  // `child` starts with an empty mSprite, so an empty `from` matches and the setter registered for
  // SpriteHolder runs once on it.
  AssetLink::ApplyAsset(child.Get(), "mSprite", none, ResWrap(Ref<engine::Object>(b)));
  EXPECT_EQ(child->sets, 1);
  EXPECT_EQ(AssetLink::GetLinkFieldName(&SpriteHolderChild::StaticType()), "mSprite");
  // A path the chain does not know falls back to the reflective path.
  AssetLink::ApplyAsset(holder.Get(), "mMissing", none, ResWrap(Ref<engine::Object>(b)));
  EXPECT_TRUE(Logged(engine::LogType::Warning, "[mMissing] error : can not get FieldInfo"));
}

TEST_F(AssetLinkTest, PlainTargetOnAForeignValueChangesNothing) {
  Ref<SpriteHolder> holder = go_->AddComponent<SpriteHolder>();
  Ref<engine::Object> from;
  // The field holds none and from is none; the wrapper has no sprite: none is written.
  AssetLink::ApplyAsset(holder.Get(), "mSprite", from, ResWrap(Ref<engine::Object>(Tex("t"))));
  EXPECT_FALSE(holder->mSprite.Live());
  // The count of 1 tells a setter that wrote none apart from a setter that was never called; the
  // field alone looks the same in both cases.
  EXPECT_EQ(holder->sets, 1);
  // A foreign value in from: handled, nothing changes.
  Ref<engine::Object> foreign = Tex("foreign");
  holder->mSprite = Spr("kept");
  // true means that the target dealt with the path, not that it wrote. Nothing else is tried after
  // it, so the mismatch leaves the field as it was.
  EXPECT_TRUE(AssetLink::GetLinkTarget(&SpriteHolder::StaticType())
                  ->Apply(holder.Get(), "mSprite", foreign, ResWrap(Ref<engine::Object>(Spr("new")))));
  EXPECT_EQ(holder->mSprite->name(), "kept");
  EXPECT_EQ(foreign->name(), "foreign");
  EXPECT_EQ(holder->sets, 1);
  // Another component type is passed on.
  Ref<LinkCmp> other = go_->AddComponent<LinkCmp>();
  // LinkCmp has an mSprite field too, but the target checks the component's type as well as the
  // path and returns false.
  EXPECT_FALSE(AssetLink::GetLinkTarget(&SpriteHolder::StaticType())
                   ->Apply(other.Get(), "mSprite", from, ResWrap()));
}

// A not-implemented error from a setter is swallowed, while another error reaches the caller. The
// plain target then counts as having handled the path; the array target lets the search go on.
TEST_F(AssetLinkTest, SettersThatAreNotImplementedOrFail) {
  Ref<FailingHolder> holder = go_->AddComponent<FailingHolder>();
  Ref<engine::Sprite> a = Spr("a");
  holder->mSprites = {nullptr, nullptr};
  holder->failure = 1;
  Ref<engine::Object> from;
  AssetLink::ApplyAsset(holder.Get(), "mSprite", from, ResWrap(Ref<engine::Object>(a)));
  EXPECT_FALSE(holder->mSprite.Live());  // handled: from and the field unchanged
  EXPECT_FALSE(from.Live());
  EXPECT_TRUE(log_.empty());
  // The array target falls through to the chain, then to the reflective path.
  AssetLink::ApplyAsset(holder.Get(), "mSprites.1", from, ResWrap(Ref<engine::Object>(a)));
  // The setter threw before writing, so this value can only come from the reflective path, which
  // writes the element without the setter.
  EXPECT_EQ(holder->mSprites[1], a);
  EXPECT_EQ(from, a);
  holder->failure = 2;
  // `from` holds a after the last write, while mSprite and mSprites[0] are empty. Without this
  // reset the comparison would fail and the setter would never get to throw.
  from = nullptr;
  EXPECT_THROW(AssetLink::ApplyAsset(holder.Get(), "mSprite", from, ResWrap(Ref<engine::Object>(a))), std::runtime_error);
  EXPECT_THROW(AssetLink::ApplyAsset(holder.Get(), "mSprites.0", from, ResWrap(Ref<engine::Object>(a))),
               std::runtime_error);
  holder->failure = 0;
  // Works with the same `from` as before, which shows that the throwing calls left it at none.
  AssetLink::ApplyAsset(holder.Get(), "mSprites.0", from, ResWrap(Ref<engine::Object>(a)));
  EXPECT_EQ(holder->mSprites[0], a);
}

// The path names the whole plain value, but `from` is compared with the texture inside it. None
// does not match `held`, so the first call changes nothing; the second one matches and replaces
// it.
TEST_F(AssetLinkTest, NestedTargetComparesTheInnerField) {
  Ref<FaceHolder> holder = go_->AddComponent<FaceHolder>();
  Ref<engine::Texture2D> held = Tex("held"), fresh = Tex("fresh");
  holder->mFace.tex = held;
  Ref<engine::Object> from;
  AssetLink::ApplyAsset(holder.Get(), "mFace", from, ResWrap(Ref<engine::Object>(fresh)));
  EXPECT_EQ(holder->mFace.tex, held);
  from = held;
  AssetLink::ApplyAsset(holder.Get(), "mFace", from, ResWrap(Ref<engine::Object>(fresh)));
  EXPECT_EQ(holder->mFace.tex, fresh);
  EXPECT_EQ(from, fresh);
}

TEST_F(AssetLinkTest, RegistryIgnoresWhatIsNoComponentType) {
  // The setter may be null here because this target is only offered for registration and never
  // applied.
  auto target = std::make_shared<AssetLinkTarget<SpriteHolder>>("mSprite", nullptr);
  for (const engine::Type* t : {&engine::Component::StaticType(), &engine::Texture2D::StaticType(),
                                &LinkFace::StaticType()}) {
    AssetLink::SetLinkTarget(target, t);
    EXPECT_EQ(AssetLink::GetLinkTarget(t), nullptr) << t->FullName();
  }
  // Registering a null target leaves LinkCmp without one.
  AssetLink::SetLinkTarget(nullptr, &LinkCmp::StaticType());
  EXPECT_EQ(AssetLink::GetLinkTarget(&LinkCmp::StaticType()), nullptr);
  // The walk stops at the generic bases: a Behaviour target is never found.
  EXPECT_EQ(AssetLink::GetLinkTarget(&engine::Behaviour::StaticType()), nullptr);
  EXPECT_EQ(AssetLink::GetLinkTarget(nullptr), nullptr);
  EXPECT_EQ(AssetLink::GetLinkFieldName(&LinkBase::StaticType()), std::nullopt);
}

TEST_F(AssetLinkTest, ChainsAndRegisterChild) {
  // The chain answers to its own field and, through `next`, to the base's.
  Ref<SpriteHolderChild> child = go_->AddComponent<SpriteHolderChild>();
  // The setters add 100 and 1, so the sum of 101 proves that each ran exactly once and on its own
  // path.
  auto base = std::make_shared<AssetLinkTarget<SpriteHolder>>(
      "mOther", [](SpriteHolder* h, const ResWrap&) { h->sets += 100; });
  auto own = std::make_shared<AssetLinkTarget<SpriteHolderChild>>(
      "mSprite", [](SpriteHolderChild* h, const ResWrap&) { h->sets += 1; }, base);
  Ref<engine::Object> from = AssetLink::FORCE_APPLY_FROM();
  EXPECT_TRUE(own->Apply(child.Get(), "mSprite", from, ResWrap()));
  // Renewed because the first Apply has replaced the marker, and the second path needs it to skip
  // the comparison again.
  from = AssetLink::FORCE_APPLY_FROM();
  EXPECT_TRUE(own->Apply(child.Get(), "mOther", from, ResWrap()));
  EXPECT_EQ(child->sets, 101);
  EXPECT_FALSE(own->Apply(child.Get(), "mNone", from, ResWrap()));
  // One target object under another type as well.
  EXPECT_EQ(own->RegisterChild<GameUnit>(), own);
  EXPECT_EQ(AssetLink::GetLinkTarget(&GameUnit::StaticType()), own.get());
  EXPECT_EQ(AssetLink::GetLinkFieldName(&GameUnit::StaticType()), "mSprite");
}

TEST_F(AssetLinkTest, AnimatorAndRendererTargets) {
  Ref<engine::Animator> animator = go_->AddComponent<engine::Animator>();
  Ref<engine::AnimatorController> ctl = engine::AnimatorController::Create("{}", "ctl");
  Ref<engine::Object> from;
  AssetLink::ApplyAsset(animator.Get(), "m_Controller", from, ResWrap(Ref<engine::Object>(ctl)));
  EXPECT_EQ(animator->controller(), ctl);
  EXPECT_EQ(from, ctl);
  // Typed: a texture wrapper gives no controller, with or without the fallback.
  from = ctl;
  AssetLink::ApplyAsset(animator.Get(), "m_Controller", from, ResWrap(Ref<engine::Object>(Tex("t")), true));
  // `from` matched, so the setter ran with a wrapper holding no controller, and the field was
  // cleared rather than left alone.
  EXPECT_FALSE(animator->controller().Live());

  Ref<engine::GameObject> other = engine::GameObject::Create("mesh");
  Ref<engine::MeshRenderer> renderer = other->AddComponent<engine::MeshRenderer>();
  Ref<engine::Material> m0 = engine::Material::Create(), m1 = engine::Material::Create(), fresh = engine::Material::Create();
  renderer->set_sharedMaterials({m0, m1});
  // Matches element 1, not element 0: the index in the path selects which material is compared and
  // replaced.
  from = m1;
  AssetLink::ApplyAsset(renderer.Get(), "m_Materials.1", from, ResWrap(Ref<engine::Object>(fresh)));
  EXPECT_EQ(renderer->sharedMaterials(), (std::vector<Ref<engine::Material>>{m0, fresh}));
  EXPECT_EQ(from, fresh);
  // Guarded per element, and outside the list nothing changes.
  Ref<engine::Object> none;
  AssetLink::ApplyAsset(renderer.Get(), "m_Materials.0", none, ResWrap(Ref<engine::Object>(fresh)));
  EXPECT_EQ(renderer->sharedMaterial(), m0);
  Ref<engine::Object> force = AssetLink::FORCE_APPLY_FROM();
  // Looked up through SpriteRenderer but applied to a MeshRenderer below, so one target serves
  // both renderer types.
  auto* target = AssetLink::GetLinkTarget(&engine::SpriteRenderer::StaticType());
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->fieldName(), "m_Materials");
  // Index 5 of two materials is still handled and returns true. The list keeps its size, but the
  // marker in `force` is replaced by none.
  EXPECT_TRUE(target->Apply(renderer.Get(), "m_Materials.5", force, ResWrap(Ref<engine::Object>(fresh))));
  EXPECT_EQ(renderer->sharedMaterials().size(), 2u);
  EXPECT_FALSE(force.Live());  // the element there is none
  // Not an element path: passed on, and the reflective path reports it.
  Ref<engine::Object> f2;
  EXPECT_FALSE(target->Apply(renderer.Get(), "m_Materials.x", f2, ResWrap()));
  AssetLink::ApplyAsset(renderer.Get(), "m_Materials.x", f2, ResWrap(Ref<engine::Object>(fresh)));
  EXPECT_TRUE(Logged(engine::LogType::Warning, "[x] IList index invalid"));
}

}  // namespace
}  // namespace orlith::test
