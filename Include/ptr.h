// Reference-counted objects and the smart pointer that shares them.
//
// RefObject is the root of every object that more than one owner may hold. It carries a
// shareable flag, the PtrBase that holds its exclusive lock (only ever compared, never
// dereferenced) and an unsigned 32-bit reference count. A new object has count 0 and belongs to
// whoever made it until a smart pointer (or an owner calling AddRef) takes it; the Release that
// brings the count back to 0 deletes it through its virtual destructor, wherever the RefObject
// part sits in the object (first base, later base or virtual base).
//
// Ptr<T> holds one counted reference. Copying a Ptr copies the reference, never the object,
// unless the object is not shareable: then the new holder gets a copy made by the pointee
// type's Clone. CreateNew makes a fresh object through the pointee type's factory. Both are
// found through PtrTraits<T>:
//   - Clone: by default the pointee's own `Status Clone(T** out)` (virtual or not, const or not);
//   - factory: by default a static `Status T::New(T** out)`;
//   - a type without them answers 5012 (not supported) for the missing one.
// A pointee whose copy or factory has another name or form specialises PtrTraits next to its
// class, before any Ptr of it is used, for instance:
//
//   template <> struct PtrTraits<GHtmlBody> {
//     static Status Clone(GHtmlBody& object, GHtmlBody** out) { return object.MakeCopy(out); }
//     static Status Create(GHtmlBody** out) { return GHdoc_CreateBody(out); }
//   };
//
// Failures are recorded in the trail at every level they cross (the object-level check, then
// the pointer-level operation) and returned; only the dereferences (Pointee, PointeeRef,
// PeekPointee, PeekPointeeRef) throw, as a ThrownStatus, after recording: 5008 for an empty
// pointer, 5017 when another pointer holds the object's lock. The caller catches with
// GLOG_CATCH_ALL.
//
// The lock is a guard between holders on the one user-interface thread, not between threads.
// While an object is locked by one pointer, Lock through any pointer and Unlock, Pointee and
// PointeeRef through any other pointer fail with 5017; PeekPointee, Assign and the counting go on.
// A pointer that leaves an object (destroyed, re-assigned, CreateNew) drops its own lock on it.
#pragma once

#include <concepts>
#include <cstdint>

#include "Log/log.h"

class PtrBase;
template <class T>
class Ptr;

class RefObject {
 public:
  RefObject() noexcept = default;
  // A copy is a new object: count 0, unlocked; it keeps the shareable flag of its model.
  RefObject(const RefObject& other) noexcept : shareable_(other.shareable_) {}
  RefObject& operator=(const RefObject&) noexcept { return *this; }
  virtual ~RefObject() = 0;

  // 8821 when the object is not shareable and already has a reference.
  [[nodiscard]] Status AddRef();
  // 8820 when the count is already 0; at 0 the object deletes itself.
  [[nodiscard]] Status Release();
  // Deletes the object through its virtual destructor; always 0.
  [[nodiscard]] Status Delete();
  // 5017 when the object is locked (by anyone, owner included: not re-entrant); 5008 for a null
  // owner.
  [[nodiscard]] Status Lock(const PtrBase* owner);
  // 0 when unlocked; 5017 when another owner holds the lock.
  [[nodiscard]] Status Unlock(const PtrBase* owner);
  // *out: the object is unlocked or owner holds its lock. Always 0 (5008 for a null out).
  [[nodiscard]] Status IsAccessibleBy(const PtrBase* owner, bool* out) const;

  bool IsShareable() const noexcept { return shareable_; }
  std::uint32_t GetRefCount() const noexcept { return refCount_; }
  const PtrBase* GetLockOwner() const noexcept { return lockOwner_; }

 protected:
  // A class whose objects must never be shared clears the flag in its constructor.
  void SetShareable(bool shareable) noexcept { shareable_ = shareable; }

 private:
  template <class>
  friend class Ptr;

  bool shareable_ = true;
  const PtrBase* lockOwner_ = nullptr;
  std::uint32_t refCount_ = 0;
};

inline RefObject::~RefObject() = default;

inline Status RefObject::AddRef() {
  if (!shareable_ && refCount_ != 0) return GLOG_TRACE(STATUS_REFCOUNT_ADD);
  ++refCount_;
  return STATUS_OK;
}

inline Status RefObject::Release() {
  if (refCount_ == 0) return GLOG_TRACE(STATUS_REFCOUNT_RELEASE);
  if (--refCount_ == 0) {
    const Status st = Delete();
    if (st != STATUS_OK) return GLOG_TRACE(st);
  }
  return STATUS_OK;
}

inline Status RefObject::Delete() {
  delete this;
  return STATUS_OK;
}

inline Status RefObject::Lock(const PtrBase* owner) {
  if (lockOwner_ != nullptr) return GLOG_TRACE(STATUS_ACCESS_DENIED);
  if (owner == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  lockOwner_ = owner;
  return STATUS_OK;
}

inline Status RefObject::Unlock(const PtrBase* owner) {
  if (lockOwner_ == nullptr) return STATUS_OK;
  if (lockOwner_ != owner) return GLOG_TRACE(STATUS_ACCESS_DENIED);
  lockOwner_ = nullptr;
  return STATUS_OK;
}

inline Status RefObject::IsAccessibleBy(const PtrBase* owner, bool* out) const {
  if (out == nullptr) return GLOG_TRACE(STATUS_NULL_POINTER);
  *out = lockOwner_ == nullptr || lockOwner_ == owner;
  return STATUS_OK;
}

// The untyped face of every Ptr<T>: lock, unlock and test without knowing the pointee type.
class PtrBase {
 public:
  [[nodiscard]] virtual Status Lock() = 0;
  [[nodiscard]] virtual Status Unlock() = 0;
  [[nodiscard]] virtual Status IsMineOrFree(bool* out) const = 0;

 protected:
  PtrBase() noexcept = default;
  PtrBase(const PtrBase&) noexcept = default;
  PtrBase& operator=(const PtrBase&) noexcept = default;
  ~PtrBase() = default;
};

// How Ptr<T> copies a non-shareable pointee and makes a new one. See the header comment.
template <class T>
struct PtrTraits {
  static Status Clone(T& object, T** out) {
    if constexpr (requires {
                    { object.Clone(out) } -> std::convertible_to<Status>;
                  }) {
      return object.Clone(out);
    } else {
      return STATUS_NOT_SUPPORTED;
    }
  }
  static Status Create(T** out) {
    if constexpr (requires {
                    { T::New(out) } -> std::convertible_to<Status>;
                  }) {
      return T::New(out);
    } else {
      return STATUS_NOT_SUPPORTED;
    }
  }
};

// Values of the constructor's doNotCreate argument.
inline constexpr int PTR_CREATE = 0;
inline constexpr int PTR_EMPTY = 1;

template <class T>
class Ptr : public PtrBase {
 public:
  // An empty pointer. Members and array elements use this form.
  Ptr() noexcept = default;
  // With doNotCreate 0, runs CreateNew; a failure is recorded and leaves the pointer empty
  // (nothing is thrown: a later dereference throws 5008).
  explicit Ptr(int doNotCreate);
  Ptr(const Ptr& other);
  virtual ~Ptr();
  // Assign from other; a failure is recorded and not passed on.
  Ptr& operator=(const Ptr& other);

  // 5007 when empty; otherwise the object's Lock or Unlock with this pointer as owner.
  [[nodiscard]] Status Lock() override;
  [[nodiscard]] Status Unlock() override;
  // 5007 when empty; otherwise *out: unlocked or locked by this pointer.
  [[nodiscard]] Status IsMineOrFree(bool* out) const override;

  // Refers to object (null empties the pointer). A non-shareable object is copied by its
  // Clone. On failure the pointer keeps its previous object and nothing else changes.
  [[nodiscard]] Status Assign(T* object);
  [[nodiscard]] Status Assign(const Ptr& other);
  // Holds a new object made by the pointee type's factory; the previous one is released. On
  // failure the pointer keeps its previous object and the new one is deleted.
  [[nodiscard]] Status CreateNew();

  // The object. Throw ThrownStatus 5008 when empty, 5017 when another pointer holds its lock.
  T* Pointee() const;
  T& PointeeRef() const { return *Pointee(); }
  // The object without the lock test. Throw 5008 when empty.
  T* PeekPointee() const;
  T& PeekPointeeRef() const { return *PeekPointee(); }

  // The pointee field itself: null when empty. No test, no throw.
  T* RawPointee() const noexcept { return pointee_; }
  bool IsEmpty() const noexcept { return pointee_ == nullptr; }

 private:
  static RefObject* Base(T* object) noexcept { return static_cast<RefObject*>(object); }
  [[noreturn]] static void ThrowEmpty();

  T* pointee_ = nullptr;
};

template <class T>
Ptr<T>::Ptr(int doNotCreate) {
  if (doNotCreate != PTR_CREATE) return;
  const Status st = CreateNew();
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
}

template <class T>
Ptr<T>::Ptr(const Ptr& other) : PtrBase() {
  const Status st = Assign(other);
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
}

template <class T>
Ptr<T>::~Ptr() {
  if (pointee_ == nullptr) return;
  RefObject* object = Base(pointee_);
  if (object->lockOwner_ != nullptr) {
    if (object->lockOwner_ == this) {
      object->lockOwner_ = nullptr;
    } else {
      const Status st = object->Unlock(this);
      if (st != STATUS_OK) (void)GLOG_TRACE(st);
    }
  }
  const Status st = object->Release();
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
  pointee_ = nullptr;
}

template <class T>
Ptr<T>& Ptr<T>::operator=(const Ptr& other) {
  const Status st = Assign(other);
  if (st != STATUS_OK) (void)GLOG_TRACE(st);
  return *this;
}

template <class T>
Status Ptr<T>::Lock() {
  if (pointee_ == nullptr) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  const Status st = Base(pointee_)->Lock(this);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

template <class T>
Status Ptr<T>::Unlock() {
  if (pointee_ == nullptr) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  const Status st = Base(pointee_)->Unlock(this);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

template <class T>
Status Ptr<T>::IsMineOrFree(bool* out) const {
  if (pointee_ == nullptr) return GLOG_TRACE(STATUS_NOT_INITIALISED);
  const Status st = Base(pointee_)->IsAccessibleBy(this, out);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

template <class T>
Status Ptr<T>::Assign(T* object) {
  if (object == pointee_) return STATUS_OK;

  T* toHold = nullptr;
  bool cloned = false;
  if (object != nullptr) {
    if (Base(object)->IsShareable()) {
      toHold = object;
    } else {
      Status st = STATUS_OK;
      try {
        st = PtrTraits<T>::Clone(*object, &toHold);
      } catch (...) {
        st = GLog_CaughtToStatus(__FILE__, __LINE__);
      }
      if (st == STATUS_OK && toHold == nullptr) st = STATUS_NO_MEMORY;
      if (st != STATUS_OK) return GLOG_TRACE(st);
      cloned = true;
    }
    const Status st = Base(toHold)->AddRef();
    if (st != STATUS_OK) {
      if (cloned) (void)Base(toHold)->Delete();
      return GLOG_TRACE(st);
    }
  }

  if (pointee_ != nullptr) {
    RefObject* old = Base(pointee_);
    // Leaving the object: our own lock on it goes with us.
    const bool ownLock = old->lockOwner_ == this;
    if (ownLock) old->lockOwner_ = nullptr;
    const Status st = old->Release();
    if (st != STATUS_OK) {
      // Nothing changed: the old object keeps our lock, and the reference just taken on the
      // new object is given back (a copy made here is deleted; a caller's object goes back to
      // its previous count, and so to its maker when that was 0).
      if (ownLock) old->lockOwner_ = this;
      if (toHold != nullptr) {
        --Base(toHold)->refCount_;
        if (cloned) (void)Base(toHold)->Delete();
      }
      return GLOG_TRACE(st);
    }
  }
  pointee_ = toHold;
  return STATUS_OK;
}

template <class T>
Status Ptr<T>::Assign(const Ptr& other) {
  const Status st = Assign(other.pointee_);
  if (st != STATUS_OK) return GLOG_TRACE(st);
  return STATUS_OK;
}

template <class T>
Status Ptr<T>::CreateNew() {
  T* made = nullptr;
  Status st = STATUS_OK;
  try {
    st = PtrTraits<T>::Create(&made);
  } catch (...) {
    st = GLog_CaughtToStatus(__FILE__, __LINE__);
  }
  if (st == STATUS_OK && made == nullptr) st = STATUS_NO_MEMORY;
  if (st != STATUS_OK) return GLOG_TRACE(st);

  st = Assign(made);
  if (st != STATUS_OK) {
    (void)GLOG_TRACE(st);
    (void)Base(made)->Delete();
    return st;
  }
  // A factory that made a non-shareable object: Assign held a copy of it.
  if (pointee_ != made) (void)Base(made)->Delete();
  return STATUS_OK;
}

template <class T>
void Ptr<T>::ThrowEmpty() {
  (void)GLOG_TRACE(STATUS_NULL_POINTER);
  throw ThrownStatus{static_cast<std::uint32_t>(GLOG_TRACE(STATUS_NULL_POINTER))};
}

template <class T>
T* Ptr<T>::Pointee() const {
  if (pointee_ == nullptr) ThrowEmpty();
  bool accessible = false;
  (void)Base(pointee_)->IsAccessibleBy(this, &accessible);
  if (!accessible) {
    throw ThrownStatus{static_cast<std::uint32_t>(GLOG_TRACE(STATUS_ACCESS_DENIED))};
  }
  return pointee_;
}

template <class T>
T* Ptr<T>::PeekPointee() const {
  if (pointee_ == nullptr) ThrowEmpty();
  return pointee_;
}
