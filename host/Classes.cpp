/*
 * Provides the runtime object model: class identity, the Assign/AssignTo copy protocol, an
 * ownership tree with unique child names, and two-way free notifications. An owner keeps its
 * children in FComponents and deletes them when it is destroyed. A free-notification link is
 * stored on both components, so whichever is destroyed first tells the other.
 */
#include "host/Classes.h"

#include <algorithm>
#include <cctype>

namespace kel {

// This is the root of the class chain, with no parent class.
const TClassInfo& TObject::StaticClass() {
  static const TClassInfo info("TObject", nullptr, nullptr, {});
  return info;
}

const std::string& TObject::ClassName() const { return ClassType().Name(); }

KEL_DEFINE_CLASS(TPersistent, TObject)

void TPersistent::Assign(const TPersistent* Source) {
  // Assign hands the work to the source's AssignTo. Because the base AssignTo throws, some class
  // on one side must override to make a pair assignable.
  if (Source) return Source->AssignTo(this);
  throw EConvertError("cannot assign nil to a " + ClassName());
}

void TPersistent::AssignTo(TPersistent* Dest) const {
  throw EConvertError("cannot assign a " + ClassName() + " to a " + Dest->ClassName());
}

KEL_DEFINE_CLASS(TComponent, TPersistent, Property("Name", &TComponent::Name, &TComponent::SetName).Stored(false),
                 Property("Tag", &TComponent::Tag, &TComponent::SetTag).Default(0))

bool IsValidIdent(const std::string& s) {
  if (s.empty()) return false;
  auto first = static_cast<unsigned char>(s[0]);
  // The first character must be a letter or underscore. Every byte must be ASCII: "_a1" passes,
  // while "1a" and any name with a 0xC3 byte fail.
  if (!(std::isalpha(first) || s[0] == '_')) return false;
  return std::all_of(s.begin(), s.end(), [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u < 0x80 && (std::isalnum(u) || c == '_');
  });
}

TComponent::TComponent(TComponent* AOwner) {
  if (AOwner) AOwner->InsertComponent(this);
}

TComponent::~TComponent() {
  FDestroying = true;
  // Tell everyone who asked; they drop their references to this component.
  while (!FFreeNotifies.empty()) {
    TComponent* other = FFreeNotifies.back();
    FFreeNotifies.pop_back();
    other->RemoveFreeNotification(this);
    other->Notification(this, opRemove);
  }
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

void TComponent::DestroyComponents() {
  // Children are deleted last-inserted first. Removing each one first clears its FOwner, so its
  // own destructor does not try to leave this owner again.
  while (!FComponents.empty()) {
    TComponent* last = FComponents.back();
    RemoveComponent(last);
    delete last;
  }
}

void TComponent::SetName(const std::string& NewName) {
  if (NewName == FName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError("'" + NewName + "' is not a valid component name");
  // Empty names skip the clash check, so any number of unnamed siblings may exist. A case-only
  // rename finds itself and is allowed.
  if (FOwner && !NewName.empty()) {
    TComponent* clash = FOwner->FindComponent(NewName);
    if (clash && clash != this) throw EComponentError("a component named " + NewName + " already exists");
  }
  FName = NewName;
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  if (AName.empty()) return nullptr;
  // Returns the first name match in insertion order. Matching goes through SameText.
  for (TComponent* c : FComponents)
    if (SameText(c->FName, AName)) return c;
  return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  // Refuse a clashing name before leaving the old owner, so that a refused component stays owned.
  if (!AComponent->FName.empty() && FindComponent(AComponent->FName))
    throw EComponentError("a component named " + AComponent->FName + " already exists");
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  AComponent->FOwner = this;
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  auto it = std::find(FComponents.begin(), FComponents.end(), AComponent);
  // A component that is not owned here is ignored without notification.
  if (it == FComponents.end()) return;
  Notification(AComponent, opRemove);
  FComponents.erase(std::find(FComponents.begin(), FComponents.end(), AComponent));
  AComponent->FOwner = nullptr;
}

void TComponent::FreeNotification(TComponent* AComponent) {
  // Null, self and repeated requests add nothing.
  if (!AComponent || AComponent == this) return;
  if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end())
    FFreeNotifies.push_back(AComponent);
  // Both sides hold the link so that whichever dies first tells the other.
  if (std::find(AComponent->FFreeNotifies.begin(), AComponent->FFreeNotifies.end(), this) ==
      AComponent->FFreeNotifies.end())
    AComponent->FFreeNotifies.push_back(this);
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  std::erase(FFreeNotifies, AComponent);
  std::erase(AComponent->FFreeNotifies, this);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  // Removal also drops any free-notification link to the departing component, so no pointer to it
  // stays behind.
  if (Operation == opRemove) std::erase(FFreeNotifies, AComponent);
  // Pass the news down to owned components, as they may hold references too.
  for (size_t i = 0; i < FComponents.size(); ++i) FComponents[i]->Notification(AComponent, Operation);
}

}  // namespace kel
