/*
 * Registers two small classes under full names and a module, then looks them up by string and
 * compares them along their base chain. Ref comes next, above all how it reads once its object is
 * destroyed: the handle still pins the memory, yet it compares equal to null and to any other dead
 * handle. The last test shows that an object's text form carries the full name given in the type
 * definition.
 */
#include "platform/engine/object.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

class Animal : public Object {
  ENGINE_OBJECT(Animal, Object)
};
class Dog : public Animal {
  ENGINE_OBJECT(Dog, Animal)
};
ENGINE_DEFINE_TYPE(Animal, "Test.Zoo.Animal", "Test.Module")
ENGINE_DEFINE_TYPE(Dog, "Test.Zoo.Animal+Dog", "Test.Module")

TEST(Type, NamesBaseChainAndLookup) {
  EnsureRegistered<Animal, Dog>();
  const Type& dog = Dog::StaticType();
  EXPECT_EQ(dog.Name(), "Dog");
  EXPECT_EQ(dog.FullName(), "Test.Zoo.Animal+Dog");
  EXPECT_EQ(dog.QualifiedName(), "Test.Zoo.Animal+Dog, Test.Module");
  EXPECT_TRUE(dog.IsA(Animal::StaticType()));
  EXPECT_TRUE(dog.IsA(Object::StaticType()));
  EXPECT_FALSE(Animal::StaticType().IsA(dog));
  EXPECT_TRUE(dog.IsSubclassOf(Animal::StaticType()));
  // Strict, unlike a plain "is a" question: a type does not count as a subclass of itself.
  EXPECT_FALSE(dog.IsSubclassOf(dog));
  EXPECT_EQ(TypeRegistry::Find("Test.Zoo.Animal+Dog"), &dog);
  EXPECT_EQ(TypeRegistry::Find("Test.Zoo.Animal+Dog, Test.Module"), &dog);
  EXPECT_EQ(TypeRegistry::Find("Test.Zoo.Animal+Dog, Other"), nullptr);
  EXPECT_EQ(TypeRegistry::FindByName("Dog"), &dog);
  EXPECT_EQ(TypeRegistry::Find("No.Such.Type"), nullptr);
  const Module* m = TypeRegistry::FindModule("Test.Module");
  ASSERT_NE(m, nullptr);
  // Has to be an ASSERT, because the next line indexes the list.
  ASSERT_EQ(m->Types().size(), 2u);
  EXPECT_EQ(m->Types()[0], &Animal::StaticType());
}

TEST(Ref, LivenessAndEqualityFollowDestruction) {
  Ref<Dog> a = New<Dog>();
  Ref<Dog> b = New<Dog>();
  Ref<Animal> asAnimal = a;
  EXPECT_TRUE(a.Live());
  EXPECT_LT(a->GetInstanceID(), 0);
  EXPECT_FALSE(a == b);
  EXPECT_TRUE(asAnimal.Raw() == a.Raw());
  EXPECT_FALSE(a == nullptr);

  a->DestroyImmediate();
  EXPECT_FALSE(a.Live());
  EXPECT_FALSE(asAnimal.Live());
  EXPECT_EQ(a.Get(), nullptr);
  EXPECT_NE(a.Raw(), nullptr);  // memory pinned by the handle
  EXPECT_TRUE(a == nullptr);
  EXPECT_TRUE(a == Ref<Dog>());
  b->DestroyImmediate();
  EXPECT_TRUE(a == b);  // both destroyed: both read as none
  // Going through Object* drops the static type, so Cast must consult the object itself, and it
  // still finds Dog after DestroyImmediate.
  EXPECT_EQ(Cast<Dog>(static_cast<Object*>(asAnimal.Raw())), a.Raw());
  EXPECT_EQ(Cast<Dog>(static_cast<Object*>(New<Animal>().Raw())), nullptr);
}

TEST(Object, TextFormNamesTheFullType) {
  Ref<Dog> d = New<Dog>();
  d->set_name("Rex");
  EXPECT_EQ(d->ToString(), "Rex (Test.Zoo.Animal+Dog)");
}

}  // namespace
}  // namespace engine
