/*
 * Tests the reference-counted pointer Ptr and its pointee base RefObject. The areas covered are
 * counting and deletion on the last release, locks held by a single pointer, private copies of
 * non-shareable objects made through a Clone method or PtrTraits, and objects made by a New
 * factory through PTR_CREATE and CreateNew. Each test runs under PtrTest, which resets Thing's
 * static counters and switches and checks at teardown that Thing::live is back to 0. Failures are
 * checked both by the returned status and by the error trail, so tests that expect an exact trail
 * clear it first with GLog_Clear.
 */
#include "ptr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/trail.h"

namespace {

using containers_test::Trail;
using containers_test::TrailEntry;

// A pointee with a copy and a factory of the default forms, counting its live objects.
class Thing : public RefObject {
 public:
  // Every Thing constructor raises live and the destructor lowers it, so live counts the Thing
  // objects that currently exist, including derived ones such as Refusing.
  explicit Thing(int v = 0) : value(v) { ++live; }
  // Clone builds its copy through this constructor, so a copy keeps value.
  Thing(const Thing& other) : RefObject(other), value(other.value) { ++live; }
  ~Thing() override { --live; }

  void MakeUnshareable() { SetShareable(false); }

  // Ptr copies a non-shareable Thing through Clone and makes one through New, as the tests below
  // show.
  Status Clone(Thing** out) const {
    // refuseClone lets one object's copy fail; the traced failure adds an entry to the trail.
    if (refuseClone) return GLOG_TRACE(STATUS_NOT_SUPPORTED);
    *out = new Thing(*this);
    return STATUS_OK;
  }
  static Status New(Thing** out) {
    // factoryStatus makes the factory fail before allocating. The value 7 lets a test tell a
    // factory-made object from one built with new Thing.
    if (factoryStatus != STATUS_OK) return GLOG_TRACE(factoryStatus);
    *out = new Thing(7);
    // This forces Ptr to take the factory's object by copying it through Clone.
    if (unshareableFromFactory) (*out)->MakeUnshareable();
    return STATUS_OK;
  }

  int value;
  // The flag is per object, so only the object being copied refuses.
  bool refuseClone = false;
  // These statics outlive each test, which is why SetUp resets them.
  static inline int live = 0;
  static inline Status factoryStatus = STATUS_OK;
  static inline bool unshareableFromFactory = false;
};

class PtrTest : public containers_test::TrailTest {
 protected:
  void SetUp() override {
    TrailTest::SetUp();
    // Without this reset, a test that sets factoryStatus or unshareableFromFactory would change
    // every later test.
    Thing::live = 0;
    Thing::factoryStatus = STATUS_OK;
    Thing::unshareableFromFactory = false;
  }
  void TearDown() override {
    // A positive count means a leak; a negative one means an object was destroyed twice.
    EXPECT_EQ(Thing::live, 0) << "objects leaked or lost";
    TrailTest::TearDown();
  }
};

// Runs f, which must throw a ThrownStatus; returns its status.
template <class F>
std::uint32_t ThrownBy(F f) {
  // If f returns normally, ThrownBy records a test failure and returns 0.
  try {
    f();
  } catch (const ThrownStatus& ts) {
    return ts.status;
  }
  ADD_FAILURE() << "nothing thrown";
  return 0;
}

TEST_F(PtrTest, RefObjectCountsAndRefusesBadReleases) {
  Thing* t = new Thing;
  // A new RefObject starts with no references. A Release at 0 is refused with
  // STATUS_REFCOUNT_RELEASE, traced, and deletes nothing.
  EXPECT_EQ(t->GetRefCount(), 0u);
  EXPECT_EQ(t->Release(), STATUS_REFCOUNT_RELEASE);
  EXPECT_EQ(Thing::live, 1) << "a release at count 0 deletes nothing";
  ASSERT_EQ(t->AddRef(), STATUS_OK);
  ASSERT_EQ(t->AddRef(), STATUS_OK);
  EXPECT_EQ(t->GetRefCount(), 2u);
  ASSERT_EQ(t->Release(), STATUS_OK);
  EXPECT_EQ(Thing::live, 1);
  // The release that takes the count from 1 to 0 deletes the object, so t must not be used after
  // this.
  ASSERT_EQ(t->Release(), STATUS_OK);
  EXPECT_EQ(Thing::live, 0);

  Thing* solo = new Thing;
  solo->MakeUnshareable();
  // A non-shareable object takes exactly one reference. The second AddRef is refused and the count
  // stays at 1.
  ASSERT_EQ(solo->AddRef(), STATUS_OK);
  EXPECT_EQ(solo->AddRef(), STATUS_REFCOUNT_ADD);
  EXPECT_EQ(solo->GetRefCount(), 1u);
  ASSERT_EQ(solo->Release(), STATUS_OK);

  // Only the two refusals are traced, both from ptr.h.
  const std::vector<TrailEntry> expected = {{STATUS_REFCOUNT_RELEASE, "Include/ptr.h"},
                                            {STATUS_REFCOUNT_ADD, "Include/ptr.h"}};
  EXPECT_EQ(Trail(), expected);
}

TEST_F(PtrTest, AssignSharesAndTheLastReleaseDeletes) {
  Ptr<Thing> a;
  ASSERT_EQ(a.Assign(nullptr), STATUS_OK);  // empty to null: nothing
  EXPECT_TRUE(a.IsEmpty());

  Thing* t = new Thing(3);
  ASSERT_EQ(a.Assign(t), STATUS_OK);
  // Assigning the object already held adds no reference, so the count stays at 1.
  ASSERT_EQ(a.Assign(t), STATUS_OK);  // its own object: nothing
  EXPECT_EQ(t->GetRefCount(), 1u);
  {
    // The copy construction and the copy assignment each add a reference: 1 + 2 = 3.
    Ptr<Thing> b(a);
    Ptr<Thing> c;
    c = b;
    EXPECT_EQ(c.Pointee(), t);
    EXPECT_EQ(t->GetRefCount(), 3u);
  }
  // Leaving the scope, the destructors of b and c release back to 1.
  EXPECT_EQ(t->GetRefCount(), 1u);
  EXPECT_EQ(Thing::live, 1);
  ASSERT_EQ(a.Assign(nullptr), STATUS_OK);
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(Thing::live, 0);

  // Re-assigning moves the reference from one object to the other.
  Thing* x = new Thing(1);
  Thing* y = new Thing(2);
  ASSERT_EQ(a.Assign(x), STATUS_OK);
  // Assigning y releases x; its count goes from 1 to 0, so x is deleted and live is 1.
  ASSERT_EQ(a.Assign(y), STATUS_OK);
  EXPECT_EQ(Thing::live, 1);
  EXPECT_EQ(a.PointeeRef().value, 2);
  EXPECT_TRUE(Trail().empty());
}

TEST_F(PtrTest, EmptyPointerOperations) {
  Ptr<Thing> p;
  bool free = false;
  // On an empty pointer, the lock calls answer STATUS_NOT_INITIALISED instead of throwing.
  EXPECT_EQ(p.Lock(), STATUS_NOT_INITIALISED);
  EXPECT_EQ(p.Unlock(), STATUS_NOT_INITIALISED);
  EXPECT_EQ(p.IsMineOrFree(&free), STATUS_NOT_INITIALISED);
  ASSERT_EQ(GLog_Clear(), STATUS_OK);

  EXPECT_EQ(ThrownBy([&] { (void)p.Pointee(); }), 5008u);
  EXPECT_EQ(Trail().size(), 2u) << "a null dereference records twice before the throw";
  EXPECT_EQ(ThrownBy([&] { (void)p.PointeeRef(); }), 5008u);
  EXPECT_EQ(ThrownBy([&] { (void)p.PeekPointee(); }), 5008u);
  EXPECT_EQ(ThrownBy([&] { (void)p.PeekPointeeRef(); }), 5008u);
}

TEST_F(PtrTest, LockIsExclusiveAndNotReentrant) {
  // PTR_CREATE makes the object through Thing::New; b then shares it.
  Ptr<Thing> a(PTR_CREATE);
  Ptr<Thing> b(a);
  ASSERT_EQ(a.Lock(), STATUS_OK);
  ASSERT_EQ(GLog_Clear(), STATUS_OK);
  // Locking is not reentrant: even the owner's second Lock is refused.
  EXPECT_EQ(a.Lock(), STATUS_ACCESS_DENIED);
  EXPECT_EQ(Trail().size(), 2u) << "object level, then pointer level";
  // While a holds the lock, b can neither lock nor unlock it.
  EXPECT_EQ(b.Lock(), STATUS_ACCESS_DENIED);
  EXPECT_EQ(b.Unlock(), STATUS_ACCESS_DENIED);
  EXPECT_EQ(a.PeekPointee()->GetLockOwner(), &a) << "a failed Unlock leaves the lock in place";

  bool free = true;
  // IsMineOrFree reports false for another holder and true for the owner.
  ASSERT_EQ(b.IsMineOrFree(&free), STATUS_OK);
  EXPECT_FALSE(free);
  ASSERT_EQ(a.IsMineOrFree(&free), STATUS_OK);
  EXPECT_TRUE(free);

  EXPECT_EQ(ThrownBy([&] { (void)b.Pointee(); }), 5017u);
  // PeekPointee returns the object even while the lock belongs to a, whereas Pointee through b
  // throws.
  EXPECT_EQ(b.PeekPointee(), a.Pointee()) << "peeking skips the lock test";

  ASSERT_EQ(a.Unlock(), STATUS_OK);
  // Unlocking an object that is not locked succeeds.
  ASSERT_EQ(a.Unlock(), STATUS_OK) << "unlocking an unlocked object";
  EXPECT_NE(b.Pointee(), nullptr);

  Thing* t = a.RawPointee();
  // The object's own Lock refuses a null owner.
  EXPECT_EQ(t->Lock(nullptr), STATUS_NULL_POINTER);
}

TEST_F(PtrTest, DestroyingAnotherHoldersPointerKeepsTheLockAndReleases) {
  Ptr<Thing> a(PTR_CREATE);
  Thing* t = a.RawPointee();
  ASSERT_EQ(a.Lock(), STATUS_OK);
  {
    Ptr<Thing> b(a);
    EXPECT_EQ(t->GetRefCount(), 2u);
    // The trail is cleared inside the scope, so only b's destruction shows in it.
    ASSERT_EQ(GLog_Clear(), STATUS_OK);
  }
  const std::vector<TrailEntry> expected = {{STATUS_ACCESS_DENIED, "Include/ptr.h"},
                                            {STATUS_ACCESS_DENIED, "Include/ptr.h"}};
  EXPECT_EQ(Trail(), expected);
  // Although b's destructor traces two refusals, it still releases its reference, and the lock
  // stays with a.
  EXPECT_EQ(t->GetRefCount(), 1u);
  EXPECT_EQ(t->GetLockOwner(), &a);

  // The owner's own destruction clears the lock: a pointer left behind can use the object.
  Ptr<Thing> c(a);
  {
    Ptr<Thing> owner;
    owner = c;
    // a must unlock first; otherwise owner.Lock would be denied.
    ASSERT_EQ(a.Unlock(), STATUS_OK);
    ASSERT_EQ(owner.Lock(), STATUS_OK);
  }
  EXPECT_EQ(t->GetLockOwner(), nullptr);
  EXPECT_NO_THROW((void)c.Pointee());
}

// A pointer that leaves an object it had locked takes its lock with it.
TEST_F(PtrTest, LeavingAnObjectDropsOwnLock) {
  Ptr<Thing> a(PTR_CREATE);
  Ptr<Thing> b(a);
  Thing* t = a.RawPointee();

  ASSERT_EQ(a.Lock(), STATUS_OK);
  // Assigning null to the locking pointer removes its lock, so b can dereference again.
  ASSERT_EQ(a.Assign(nullptr), STATUS_OK);
  EXPECT_EQ(t->GetLockOwner(), nullptr);
  EXPECT_NO_THROW((void)b.Pointee());

  ASSERT_EQ(a.Assign(b), STATUS_OK);
  ASSERT_EQ(a.Lock(), STATUS_OK);
  // CreateNew also leaves t and clears a's lock on it before taking the new object.
  ASSERT_EQ(a.CreateNew(), STATUS_OK);
  EXPECT_EQ(t->GetLockOwner(), nullptr);
  EXPECT_NE(a.RawPointee(), t);
  EXPECT_NO_THROW((void)b.Pointee());

  // Another holder's lock stays where it is.
  ASSERT_EQ(b.Lock(), STATUS_OK);
  Ptr<Thing> c(b);
  // Releasing c leaves b's lock in place.
  ASSERT_EQ(c.Assign(nullptr), STATUS_OK);
  EXPECT_EQ(t->GetLockOwner(), &b);
}

TEST_F(PtrTest, NonShareableObjectsAreCopiedByClone) {
  Thing* t = new Thing(5);
  t->MakeUnshareable();
  Ptr<Thing> a;
  // Assign stores a Clone of the non-shareable object, not the object itself.
  ASSERT_EQ(a.Assign(t), STATUS_OK);
  ASSERT_NE(a.RawPointee(), t) << "a pointer holds its own copy of a non-shareable object";
  EXPECT_EQ(t->GetRefCount(), 0u) << "the model still belongs to its maker";
  EXPECT_EQ(a.PointeeRef().value, 5);
  // t never gained a reference, so the caller must delete it explicitly.
  ASSERT_EQ(t->Delete(), STATUS_OK);

  Ptr<Thing> b;
  // Assigning from a pointer also clones, so each pointer holds its own copy with count 1. After
  // t's deletion, live is 2.
  ASSERT_EQ(b.Assign(a), STATUS_OK);
  ASSERT_NE(b.RawPointee(), a.RawPointee());
  EXPECT_EQ(b.PointeeRef().value, 5);
  EXPECT_EQ(a.RawPointee()->GetRefCount(), 1u);
  EXPECT_EQ(Thing::live, 2);

  // A refused copy: the pointer keeps its object.
  a.RawPointee()->refuseClone = true;
  Thing* before = b.RawPointee();
  ASSERT_EQ(GLog_Clear(), STATUS_OK);
  // The trail holds three entries: the refused copy, then Assign of the object, then Assign of the
  // pointer. b keeps its previous object.
  EXPECT_EQ(b.Assign(a), STATUS_NOT_SUPPORTED);
  EXPECT_EQ(b.RawPointee(), before);
  EXPECT_EQ(Trail().size(), 3u) << "the copy, Assign of the object, Assign of the pointer";

  // The copy constructor records the refusal and stays empty.
  Ptr<Thing> c(a);
  EXPECT_TRUE(c.IsEmpty());
}

TEST_F(PtrTest, CreateNewUsesTheFactory) {
  Ptr<Thing> p(PTR_CREATE);
  ASSERT_FALSE(p.IsEmpty());
  EXPECT_EQ(p.PointeeRef().value, 7);
  Thing* first = p.RawPointee();
  first->value = 1;

  ASSERT_EQ(p.CreateNew(), STATUS_OK);
  EXPECT_EQ(Thing::live, 1) << "the previous object was released";
  EXPECT_EQ(p.PointeeRef().value, 7);

  // A failing factory leaves the pointer as it was.
  Thing::factoryStatus = STATUS_NO_MEMORY;
  Thing* held = p.RawPointee();
  // A failing factory leaves the held object untouched.
  EXPECT_EQ(p.CreateNew(), STATUS_NO_MEMORY);
  EXPECT_EQ(p.RawPointee(), held);

  // Constructing with 0: an empty pointer and trail entries, no exception.
  ASSERT_EQ(GLog_Clear(), STATUS_OK);
  // factoryStatus is still STATUS_NO_MEMORY here, so construction leaves q empty and traces
  // instead of throwing.
  Ptr<Thing> q(PTR_CREATE);
  EXPECT_TRUE(q.IsEmpty());
  EXPECT_GE(Trail().size(), 2u);
}

TEST_F(PtrTest, CreateNewOfANonShareableObject) {
  // The factory's non-shareable object is cloned, and only the clone is kept, so live is 1.
  Thing::unshareableFromFactory = true;
  Ptr<Thing> p(PTR_CREATE);
  ASSERT_FALSE(p.IsEmpty());
  EXPECT_EQ(Thing::live, 1) << "the factory's object was copied, and only the copy is kept";

  // When the new object cannot be held (its copy is refused) it is deleted, and the pointer
  // keeps the old one.
  struct Refusing : Thing {
    // Refusing's New and Clone hide Thing's, and its Clone always refuses.
    static Status New(Refusing** out) {
      *out = new Refusing;
      (*out)->MakeUnshareable();
      (*out)->refuseClone = true;
      return STATUS_OK;
    }
    Status Clone(Refusing**) const { return GLOG_TRACE(STATUS_NOT_SUPPORTED); }
  };
  Ptr<Refusing> r;
  // The factory's object cannot be cloned, so CreateNew deletes it and r stays empty; live stays
  // 1, counting only p's object.
  EXPECT_EQ(r.CreateNew(), STATUS_NOT_SUPPORTED);
  EXPECT_TRUE(r.IsEmpty());
  EXPECT_EQ(Thing::live, 1);
}

// --- Pointee shapes: a type without copy or factory, RefObject as a later base and as a virtual
// base, and an element hierarchy whose copies and factories have their own names.

class Plain : public RefObject {};

// Plain has neither Clone nor New. Creation is refused, but a shareable object can still be
// assigned because no copy is needed.
TEST_F(PtrTest, TypeWithoutCopyOrFactoryAnswersNotSupported) {
  Ptr<Plain> p(PTR_CREATE);
  EXPECT_TRUE(p.IsEmpty());
  EXPECT_EQ(p.CreateNew(), STATUS_NOT_SUPPORTED);
  ASSERT_EQ(p.Assign(new Plain), STATUS_OK);
}

// As Wrapper's first base, Surface puts RefObject away from the start of the object.
struct Surface {
  virtual ~Surface() { ++destroyed; }
  std::string name = "surface";
  static inline int destroyed = 0;
};

class Wrapper : public Surface, public RefObject {};

// Component reaches RefObject through a virtual base.
class Component : public virtual RefObject {
 public:
  ~Component() override { ++destroyed; }
  static inline int destroyed = 0;
};

class Region : public Component {
 public:
  ~Region() override { ++destroyed; }
  std::vector<int> points = {1, 2, 3};
  static inline int destroyed = 0;
};

TEST_F(PtrTest, CountPartAnywhereInTheObject) {
  Surface::destroyed = 0;
  {
    Ptr<Wrapper> w;
    ASSERT_EQ(w.Assign(new Wrapper), STATUS_OK);
    Ptr<Wrapper> w2(w);
    EXPECT_EQ(w2.PointeeRef().name, "surface");
    EXPECT_EQ(w.PeekPointee()->GetRefCount(), 2u);
  }
  // The last release destroys the whole Wrapper, which runs Surface's destructor exactly once.
  EXPECT_EQ(Surface::destroyed, 1) << "the whole object was destroyed once";

  Component::destroyed = 0;
  Region::destroyed = 0;
  {
    Region* r = new Region;
    Ptr<Component> asComponent;
    ASSERT_EQ(asComponent.Assign(r), STATUS_OK);
    Ptr<Region> asRegion;
    ASSERT_EQ(asRegion.Assign(r), STATUS_OK);
    // Pointers of different static types share one count: 2.
    EXPECT_EQ(r->GetRefCount(), 2u);
    // Releasing one reference leaves the Region alive.
    ASSERT_EQ(asRegion.Assign(nullptr), STATUS_OK);
    EXPECT_EQ(Region::destroyed, 0);
  }
  // The last release, through Ptr<Component>, still runs Region's destructor.
  EXPECT_EQ(Region::destroyed, 1);
  EXPECT_EQ(Component::destroyed, 1);
}

class Element : public RefObject {
 public:
  explicit Element(bool shareable = true) { SetShareable(shareable); }
  Element(const Element& other) = default;
  ~Element() override = default;
  // The virtual Clone lets a copy made through Element keep the most derived class.
  virtual Status Clone(Element** out) const {
    *out = new Element(*this);
    return STATUS_OK;
  }
  virtual std::string Tag() const { return "element"; }
  std::string text;
};

class Body : public Element {
 public:
  explicit Body(bool shareable = true) : Element(shareable) {}
  Body(const Body& other) = default;
  // Body overrides Clone with a copy that is a Body, and MakeCopy returns the same copy typed as
  // Body.
  Status Clone(Element** out) const override { return MakeCopyAs(out); }
  Status MakeCopy(Body** out) const { return MakeCopyAs(out); }
  std::string Tag() const override { return "body"; }

 private:
  // One template serves both out-pointer types.
  template <class P>
  Status MakeCopyAs(P** out) const {
    *out = new Body(*this);
    return STATUS_OK;
  }
};

Status CreateBody(Body** out) {
  *out = new Body;
  return STATUS_OK;
}

}  // namespace

// This specialisation gives Ptr<Body> MakeCopy as its copy and CreateBody as its factory. It sits
// outside the anonymous namespace, beside the primary PtrTraits template.
template <>
struct PtrTraits<Body> {
  static Status Clone(Body& object, Body** out) { return object.MakeCopy(out); }
  static Status Create(Body** out) { return CreateBody(out); }
};

namespace {

TEST_F(PtrTest, ElementHierarchyWithOwnCopiesAndFactories) {
  // PTR_CREATE reaches CreateBody through PtrTraits<Body>.
  Ptr<Body> body(PTR_CREATE);
  ASSERT_FALSE(body.IsEmpty());
  EXPECT_EQ(body.PointeeRef().Tag(), "body");

  // The base pointer has no factory; copying through it keeps the most derived class.
  Ptr<Element> element(PTR_CREATE);
  EXPECT_TRUE(element.IsEmpty());
  Body* solo = new Body(false);
  solo->text = "hello";
  // solo is non-shareable, so Ptr<Element> copies it through the virtual Clone and gets a Body
  // with its text.
  ASSERT_EQ(element.Assign(solo), STATUS_OK);
  ASSERT_NE(element.RawPointee(), solo);
  EXPECT_EQ(element.PointeeRef().Tag(), "body");
  EXPECT_EQ(element.PointeeRef().text, "hello");

  // The typed pointer copies through MakeCopy.
  Ptr<Body> b1;
  ASSERT_EQ(b1.Assign(static_cast<Body*>(solo)), STATUS_OK);
  ASSERT_NE(b1.RawPointee(), solo);
  EXPECT_EQ(b1.PointeeRef().text, "hello");
  // solo never gained a reference, so it is deleted by hand.
  ASSERT_EQ(solo->Delete(), STATUS_OK);
}

}  // namespace
