#include "host/objects/Classes.h"

#include <algorithm>
#include <cctype>

#include "host/base/Assert.h"
#include "host/base/SysUtils.h"

namespace kel {

const TClassInfo& TObject::StaticClass() {
  static const TClassInfo info("TObject", nullptr, nullptr, {});
  return info;
}

const std::string& TObject::ClassName() const { return ClassType().Name(); }

KEL_DEFINE_CLASS(TPersistent, TObject)

void TPersistent::Assign(const TPersistent* Source) {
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
  while (!FFreeNotifies.Empty()) {
    TComponent* other = FFreeNotifies.PopBack();
    other->RemoveFreeNotification(this);
    other->Notification(this, opRemove);
  }
  DestroyComponents();
  if (FOwner) FOwner->RemoveComponent(this);
}

// Components freed with their owner are not told of each other's going (one loss told to every
// survivor would make freeing N components take N² steps); the owner still hears of each, and a
// component that others asked to hear about is announced to everyone as before. Those that asked
// are told by it directly; a watcher's own going is told to what it watches the same way.
void TComponent::DestroyComponents() {
  const bool outer = FFreeingOwned;
  FFreeingOwned = true;
  while (!FComponents.empty()) {
    TComponent* last = FComponents.back();
    RemoveComponent(last);
    delete last;
  }
  KEL_ASSERT(FNamed.empty());
  FFreeingOwned = outer;
}

namespace {
// Names are identifiers (ASCII), compared without regard to case.
std::string NameKey(const std::string& name) { return LowerCase(name); }
}  // namespace

void TComponent::SetName(const std::string& NewName) {
  if (NewName == FName) return;
  if (!NewName.empty() && !IsValidIdent(NewName))
    throw EComponentError("'" + EscapedText(NewName) + "' is not a valid component name");
  if (FOwner && !NewName.empty()) {
    TComponent* clash = FOwner->FindComponent(NewName);
    if (clash && clash != this) throw EComponentError("a component named " + NewName + " already exists");
  }
  if (FOwner) {
    if (!FName.empty()) FOwner->FNamed.erase(NameKey(FName));
    if (!NewName.empty()) FOwner->FNamed[NameKey(NewName)] = this;
  }
  FName = NewName;
}

TComponent* TComponent::FindComponent(const std::string& AName) const {
  if (AName.empty()) return nullptr;
  const auto it = FNamed.find(NameKey(AName));
  return it == FNamed.end() ? nullptr : it->second;
}

void TComponent::InsertComponent(TComponent* AComponent) {
  KEL_ASSERT(AComponent && AComponent != this);
  // Refuse a clashing name before leaving the old owner, so that a refused component stays owned.
  if (!AComponent->FName.empty() && FindComponent(AComponent->FName))
    throw EComponentError("a component named " + AComponent->FName + " already exists");
  if (AComponent->FOwner) AComponent->FOwner->RemoveComponent(AComponent);
  FComponents.push_back(AComponent);
  if (!AComponent->FName.empty()) FNamed[NameKey(AComponent->FName)] = AComponent;
  AComponent->FOwner = this;
  Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent) {
  // From the back: the newest component is the one most often freed first.
  const auto it = std::find(FComponents.rbegin(), FComponents.rend(), AComponent);
  if (it == FComponents.rend()) return;
  Notification(AComponent, opRemove);
  FComponents.erase(std::find(FComponents.rbegin(), FComponents.rend(), AComponent).base() - 1);
  if (!AComponent->FName.empty()) FNamed.erase(NameKey(AComponent->FName));
  AComponent->FOwner = nullptr;
  KEL_ASSERT(FNamed.size() <= FComponents.size());
}

void TFreeNotifyList::Add(TComponent* c) {
  if (!FIndex.emplace(c, FItems.size()).second) return;
  FItems.push_back(c);
}

void TFreeNotifyList::Remove(TComponent* c) {
  const auto it = FIndex.find(c);
  if (it == FIndex.end()) return;
  FItems[it->second] = nullptr;
  FIndex.erase(it);
  while (!FItems.empty() && !FItems.back()) FItems.pop_back();
  // Close the gaps once they outnumber the living, so the list stays within twice its size.
  if (FItems.size() > 2 * FIndex.size() + 16) {
    std::erase(FItems, nullptr);
    for (size_t i = 0; i < FItems.size(); ++i) FIndex[FItems[i]] = i;
  }
}

TComponent* TFreeNotifyList::PopBack() {
  KEL_ASSERT(!FItems.empty() && FItems.back());
  TComponent* c = FItems.back();
  Remove(c);
  return c;
}

void TComponent::FreeNotification(TComponent* AComponent) {
  if (!AComponent || AComponent == this) return;
  FFreeNotifies.Add(AComponent);
  // Both sides hold the link so that whichever dies first tells the other.
  AComponent->FFreeNotifies.Add(this);
  FWatched = true;
}

void TComponent::RemoveFreeNotification(TComponent* AComponent) {
  FFreeNotifies.Remove(AComponent);
  AComponent->FFreeNotifies.Remove(this);
}

void TComponent::GetChildren(const TGetChildProc& Proc, const TComponent* Root) const {
  if (Root != this) return;
  for (TComponent* c : FComponents)
    if (!c->GetParentComponent()) Proc(c);
}

void TComponent::SetParentComponent(TComponent*) {}

void TComponent::Notification(TComponent* AComponent, TOperation Operation) {
  if (Operation == opRemove) FFreeNotifies.Remove(AComponent);
  // Pass the news down to owned components, as they may hold references too; but not while a
  // form file is read into this one (they all hear Loaded at the end instead), nor while it frees
  // them all (see DestroyComponents): both would take N² steps for N components.
  if (Operation == opInsert && FLoading) return;
  if (Operation == opRemove && FFreeingOwned && !AComponent->FWatched) return;
  for (size_t i = 0; i < FComponents.size(); ++i) FComponents[i]->Notification(AComponent, Operation);
}

}  // namespace kel
