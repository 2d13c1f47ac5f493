// The object model: TObject, TPersistent and TComponent with ownership and free notification.
#pragma once
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "host/objects/TypeInfo.h"

namespace kel {

// Declares the reflection hooks of a class; the .cpp defines StaticClass() with KEL_DEFINE_CLASS.
#define KEL_CLASS(Cls)                           \
 public:                                         \
  static const ::kel::TClassInfo& StaticClass(); \
  const ::kel::TClassInfo& ClassType() const override { return Cls::StaticClass(); }

// Defines StaticClass(): the name, the parent, a factory when the class is creatable, and the
// published properties declared in this class (inherited ones come from the parent).
#define KEL_DEFINE_CLASS(Cls, Base, ...)                                                             \
  const ::kel::TClassInfo& Cls::StaticClass() {                                                      \
    static const ::kel::TClassInfo info(#Cls, &Base::StaticClass(), ::kel::detail::FactoryOf<Cls>(), \
                                        std::vector<::kel::TPropInfo>{__VA_ARGS__});                 \
    return info;                                                                                     \
  }

class TObject;
// The event of a change or an action, told to whoever assigned it.
using TNotifyEvent = std::function<void(TObject* Sender)>;

class TObject {
 public:
  virtual ~TObject() = default;
  static const TClassInfo& StaticClass();
  virtual const TClassInfo& ClassType() const { return StaticClass(); }
  const std::string& ClassName() const;
  bool InheritsFrom(const TClassInfo& info) const { return ClassType().InheritsFrom(info); }
};

class TPersistent : public TObject {
  KEL_CLASS(TPersistent)
 public:
  // Copies Source into this object; the base raises EConvertError unless Source can AssignTo.
  virtual void Assign(const TPersistent* Source);

 protected:
  virtual void AssignTo(TPersistent* Dest) const;
};

enum TOperation : uint8_t { opInsert, opRemove };

class TComponent;

// The components linked to one by FreeNotification, in the order of linking. Adding, finding and
// removing take constant time: one table may be referred to by thousands of data sources.
class TFreeNotifyList {
 public:
  bool Empty() const { return FIndex.empty(); }
  void Add(TComponent* c);  // once: a second Add of the same component changes nothing
  void Remove(TComponent* c);
  TComponent* PopBack();  // the newest, taken out of the list

 private:
  std::vector<TComponent*> FItems;                 // nullptr where one was removed
  std::unordered_map<TComponent*, size_t> FIndex;  // where each lives in FItems
};
enum class TComponentStateFlag : uint8_t { csLoading, csReading, csDestroying, csDesigning };

class TComponent : public TPersistent {
  KEL_CLASS(TComponent)
 public:
  explicit TComponent(TComponent* AOwner);
  ~TComponent() override;
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  const std::string& Name() const { return FName; }
  void SetName(const std::string& NewName);  // a valid identifier, unique among the owner's components
  int32_t Tag() const { return FTag; }
  void SetTag(int32_t v) { FTag = v; }

  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int Index) const { return FComponents.at(static_cast<size_t>(Index)); }
  TComponent* FindComponent(const std::string& AName) const;  // case-insensitive
  void InsertComponent(TComponent* AComponent);
  void RemoveComponent(TComponent* AComponent);

  // Asks AComponent to be told (Notification opRemove) when this component is destroyed. A
  // component that keeps a pointer to another must ask: only a linked component's going is
  // announced to its siblings while their owner frees them all (and owned components do not
  // hear of each other's insertion while a form file loads; they hear Loaded instead).
  void FreeNotification(TComponent* AComponent);
  void RemoveFreeNotification(TComponent* AComponent);

  bool Loading() const { return FLoading; }
  bool Destroying() const { return FDestroying; }
  bool Designing() const { return FDesigning; }
  void SetLoading(bool v) { FLoading = v; }
  void SetDesigning(bool v) { FDesigning = v; }
  // Called once after a form file has set every property and resolved every reference.
  virtual void Loaded() { FLoading = false; }

  // Form files write a component that lives inside another (a menu item in its menu) within its
  // parent's block, and the reader hands it to that parent. GetChildren calls Proc for each
  // component written within this one's block when `Root` is written: the root lists the
  // components it owns that have no parent, others list their own children.
  using TGetChildProc = std::function<void(TComponent* Child)>;
  virtual void GetChildren(const TGetChildProc& Proc, const TComponent* Root) const;
  virtual bool HasParent() const { return false; }
  virtual TComponent* GetParentComponent() const { return nullptr; }
  // Called by the reader with the component whose block holds this one's (the root for a
  // top-level block); EComponentError when it cannot live there.
  virtual void SetParentComponent(TComponent* Value);

 protected:
  virtual void Notification(TComponent* AComponent, TOperation Operation);
  void DestroyComponents();

 private:
  TComponent* FOwner = nullptr;
  std::string FName;
  int32_t FTag = 0;
  std::vector<TComponent*> FComponents;
  std::unordered_map<std::string, TComponent*> FNamed;  // owned components by lower-case name
  TFreeNotifyList FFreeNotifies;
  bool FLoading = false, FDestroying = false, FDesigning = false;
  bool FFreeingOwned = false;  // inside DestroyComponents
  bool FWatched = false;       // ever asked to tell another of its going
};

bool IsValidIdent(const std::string& s);

namespace detail {
template <class C>
TClassInfo::Factory FactoryOf() {
  if constexpr (std::is_abstract_v<C>) {
    return nullptr;
  } else if constexpr (std::is_constructible_v<C, TComponent*>) {
    return [](TComponent* owner) -> TObject* { return new C(owner); };
  } else if constexpr (std::is_default_constructible_v<C>) {
    return [](TComponent*) -> TObject* { return new C(); };
  } else {
    return nullptr;
  }
}
}  // namespace detail

}  // namespace kel
