// The object model: ownership, free notification, names, and published-property reflection.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "KELDialogs.h"

namespace kel {

// Records what it is told, and when it dies, in a journal shared by a test. Its label is its
// name, so that it can still be named while the base destructor tells the others.
class TWatcher : public TComponent {
  KEL_CLASS(TWatcher)
 public:
  TWatcher(TComponent* AOwner, const std::string& label, std::vector<std::string>& journal)
      : TComponent(AOwner), FJournal(&journal) {
    SetName(label);
  }
  explicit TWatcher(TComponent* AOwner) : TComponent(AOwner) {}
  ~TWatcher() override {
    // Owned components go while this one can still hear about them (as forms do).
    DestroyComponents();
    if (FJournal) FJournal->push_back("~" + Name());
  }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    if (FJournal && AComponent != this)
      FJournal->push_back(Name() + (Operation == opInsert ? " +" : " -") + AComponent->Name());
    TComponent::Notification(AComponent, Operation);  // passes the news on to owned components
  }

 private:
  std::vector<std::string>* FJournal = nullptr;
};
KEL_DEFINE_CLASS(TWatcher, TComponent)

// Redeclares an inherited property (Tag with another default) and adds one of its own.
class TRedeclared : public TComponent {
  KEL_CLASS(TRedeclared)
 public:
  using TComponent::TComponent;
  bool Ready() const { return FReady; }
  void SetReady(bool v) { FReady = v; }

 private:
  bool FReady = true;
};
KEL_DEFINE_CLASS(TRedeclared, TComponent, Property("Tag", &TComponent::Tag, &TComponent::SetTag).Default(5),
                 Property("Ready", &TRedeclared::Ready, &TRedeclared::SetReady).Default(true))

// Known by name before it is described: counts the descriptions built.
class TLazilyKnown : public TComponent {
  KEL_CLASS(TLazilyKnown)
 public:
  using TComponent::TComponent;
  static inline int Described = 0;
};
KEL_DEFINE_CLASS(TLazilyKnown, TComponent)
const TClassInfo& DescribeLazilyKnown() {
  ++TLazilyKnown::Described;
  return TLazilyKnown::StaticClass();
}

}  // namespace kel

using namespace kel;

namespace {

std::vector<std::string> Names(const TClassInfo& info) {
  std::vector<std::string> out;
  for (const TPropInfo* p : info.Properties()) out.push_back(p->Name);
  return out;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Ownership.

TEST(ObjectModelOwnership, AnOwnerFreesWhatItOwns) {
  std::vector<std::string> journal;
  auto* owner = new TWatcher(nullptr, "owner", journal);
  auto* a = new TWatcher(owner, "a", journal);
  new TWatcher(owner, "b", journal);
  new TWatcher(a, "a1", journal);
  EXPECT_EQ(owner->ComponentCount(), 2);
  EXPECT_EQ(a->Owner(), owner);
  journal.clear();
  delete owner;
  // Every owned component is destroyed, the last inserted first, and the owner is told of each.
  // Those going with it are not told of each other (that would take N² steps for N of them).
  EXPECT_EQ(journal, (std::vector<std::string>{"owner -b", "~b", "owner -a", "a -a1", "~a1", "~a", "~owner"}));
}

TEST(ObjectModelOwnership, ALinkedComponentFreedWithItsOwnerIsAnnouncedToTheOthers) {
  std::vector<std::string> journal;
  auto* owner = new TWatcher(nullptr, "owner", journal);
  new TWatcher(owner, "a", journal);
  auto* b = new TWatcher(owner, "b", journal);
  auto* outside = new TWatcher(nullptr, "outside", journal);
  b->FreeNotification(outside);
  journal.clear();
  delete owner;
  EXPECT_EQ(journal, (std::vector<std::string>{"owner -b", "a -b", "~b", "outside -b", "owner -a", "~a", "~owner"}));
  delete outside;
}

TEST(ObjectModelOwnership, NamesAreFoundAfterRenamesAndMoves) {
  TComponent owner(nullptr), other(nullptr);
  auto* c = new TComponent(&owner);
  c->SetName("First");
  c->SetName("Second");
  EXPECT_EQ(owner.FindComponent("first"), nullptr);
  EXPECT_EQ(owner.FindComponent("SECOND"), c);
  auto* d = new TComponent(&owner);
  EXPECT_THROW(d->SetName("second"), EComponentError);
  d->SetName("First");  // the old name is free again
  other.InsertComponent(c);
  EXPECT_EQ(owner.FindComponent("Second"), nullptr);
  EXPECT_EQ(other.FindComponent("Second"), c);
  delete d;
  EXPECT_EQ(owner.FindComponent("First"), nullptr);
}

TEST(ObjectModelOwnership, AnOwnedComponentFreedAloneLeavesItsOwner) {
  std::vector<std::string> journal;
  TWatcher owner(nullptr, "owner", journal);
  auto* a = new TWatcher(nullptr, "a", journal);
  auto* b = new TWatcher(nullptr, "b", journal);
  owner.InsertComponent(a);
  owner.InsertComponent(b);
  EXPECT_EQ(journal, (std::vector<std::string>{"owner +a", "owner +b", "a +b"}));
  journal.clear();
  delete a;
  EXPECT_EQ(journal, (std::vector<std::string>{"~a", "owner -a", "b -a"}));
  ASSERT_EQ(owner.ComponentCount(), 1);
  EXPECT_EQ(owner.Components(0), b);
}

TEST(ObjectModelOwnership, InsertingMovesAComponentBetweenOwners) {
  TComponent first(nullptr), second(nullptr);
  auto* c = new TComponent(&first);
  c->SetName("Moved");
  second.InsertComponent(c);
  EXPECT_EQ(c->Owner(), &second);
  EXPECT_EQ(first.ComponentCount(), 0);
  EXPECT_EQ(second.FindComponent("moved"), c);
  first.InsertComponent(c);
  EXPECT_EQ(second.ComponentCount(), 0);
}

// ---------------------------------------------------------------------------------------------
// Free notification.

TEST(ObjectModelFreeNotification, TellsTheWatcherWhenTheWatchedDies) {
  std::vector<std::string> journal;
  auto* watcher = new TWatcher(nullptr, "watcher", journal);
  auto* watched = new TWatcher(nullptr, "watched", journal);
  watched->FreeNotification(watcher);
  delete watched;
  // "~x" comes from the watcher class's own destructor body, which runs before the base destructor
  // tells the others.
  EXPECT_EQ(journal, (std::vector<std::string>{"~watched", "watcher -watched"}));
  journal.clear();
  delete watcher;  // nothing left to tell anyone
  EXPECT_EQ(journal, (std::vector<std::string>{"~watcher"}));
}

TEST(ObjectModelFreeNotification, TellsTheOtherSideWhicheverDiesFirst) {
  std::vector<std::string> journal;
  auto* watcher = new TWatcher(nullptr, "watcher", journal);
  auto* watched = new TWatcher(nullptr, "watched", journal);
  watched->FreeNotification(watcher);
  delete watcher;
  EXPECT_EQ(journal, (std::vector<std::string>{"~watcher", "watched -watcher"}));
  journal.clear();
  delete watched;  // the dead watcher is not told
  EXPECT_EQ(journal, (std::vector<std::string>{"~watched"}));
}

TEST(ObjectModelFreeNotification, RemovedNotificationIsNotSent) {
  std::vector<std::string> journal;
  TWatcher watcher(nullptr, "watcher", journal);
  auto* watched = new TWatcher(nullptr, "watched", journal);
  watched->FreeNotification(&watcher);
  watched->FreeNotification(&watcher);  // asking twice still tells once
  watched->RemoveFreeNotification(&watcher);
  delete watched;
  EXPECT_EQ(journal, (std::vector<std::string>{"~watched"}));

  auto* again = new TWatcher(nullptr, "again", journal);
  again->FreeNotification(&watcher);
  again->FreeNotification(&watcher);
  journal.clear();
  delete again;
  EXPECT_EQ(journal, (std::vector<std::string>{"~again", "watcher -again"}));
}

TEST(ObjectModelFreeNotification, AcrossOwnersTheWatchersOwnedComponentsHearToo) {
  std::vector<std::string> journal;
  TWatcher form(nullptr, "form", journal);
  new TWatcher(&form, "child", journal);
  auto* elsewhere = new TWatcher(nullptr, "source", journal);
  elsewhere->FreeNotification(&form);
  journal.clear();
  delete elsewhere;
  EXPECT_EQ(journal, (std::vector<std::string>{"~source", "form -source", "child -source"}));
}

// Thousands of components may refer to one (data sources naming a table): links come and go in
// any order, and the watched one's going is told to exactly those still linked, newest first.
TEST(ObjectModelFreeNotification, ManyWatchersComeAndGoInAnyOrder) {
  std::vector<std::string> journal;
  auto* watched = new TWatcher(nullptr, "watched", journal);
  std::vector<std::unique_ptr<TWatcher>> watchers;
  for (int i = 0; i < 1000; ++i) {
    watchers.push_back(std::make_unique<TWatcher>(nullptr, "w" + std::to_string(i), journal));
    watched->FreeNotification(watchers.back().get());
  }
  // Every third leaves by asking, every third but one dies; the rest stay linked.
  std::vector<std::string> expected;
  for (int i = 0; i < 1000; ++i)
    if (i % 3 == 0)
      watched->RemoveFreeNotification(watchers[i].get());
    else if (i % 3 == 1)
      watchers[i].reset();
  watched->FreeNotification(watchers[2].get());  // asking again changes nothing
  for (int i = 999; i >= 0; --i)
    if (i % 3 == 2) expected.push_back("w" + std::to_string(i) + " -watched");
  journal.clear();
  delete watched;
  journal.erase(journal.begin());  // ~watched
  EXPECT_EQ(journal, expected);
}

// ---------------------------------------------------------------------------------------------
// Names.

TEST(ObjectModelNames, NamesAreIdentifiers) {
  TComponent c(nullptr);
  c.SetName("Good_Name1");
  EXPECT_EQ(c.Name(), "Good_Name1");
  for (const char* bad : {"1st", "with space", "dash-ed", "dot.ted", "\xC3\xA9t\xC3\xA9"})
    EXPECT_THROW(c.SetName(bad), EComponentError) << bad;
  EXPECT_EQ(c.Name(), "Good_Name1");
  c.SetName("");  // unnamed again
  EXPECT_EQ(c.Name(), "");
}

TEST(ObjectModelNames, NamesAreUniqueAmongAnOwnersComponentsIgnoringCase) {
  TComponent owner(nullptr);
  auto* a = new TComponent(&owner);
  auto* b = new TComponent(&owner);
  a->SetName("Button1");
  try {
    b->SetName("BUTTON1");
    FAIL() << "no error";
  } catch (const EComponentError& e) {
    EXPECT_NE(std::string(e.what()).find("BUTTON1"), std::string::npos) << e.what();
  }
  EXPECT_EQ(b->Name(), "");
  a->SetName("button1");  // renaming itself is fine
  b->SetName("Button2");
  // Components without an owner, or with different owners, may share a name.
  TComponent loose1(nullptr), loose2(nullptr);
  loose1.SetName("Button1");
  loose2.SetName("Button1");
  // Inserting a component whose name is taken is refused, and it stays where it was.
  TComponent other(nullptr);
  auto* clash = new TComponent(&other);
  clash->SetName("Button2");
  EXPECT_THROW(owner.InsertComponent(clash), EComponentError);
  EXPECT_EQ(clash->Owner(), &other);
  EXPECT_EQ(owner.FindComponent("button2"), b);
  EXPECT_EQ(owner.FindComponent(""), nullptr);
  EXPECT_EQ(owner.FindComponent("Nobody"), nullptr);
}

// ---------------------------------------------------------------------------------------------
// Reflection.

TEST(ObjectModelReflection, InheritedPropertiesComeFirstInDeclarationOrder) {
  EXPECT_EQ(Names(TComponent::StaticClass()), (std::vector<std::string>{"Name", "Tag"}));
  EXPECT_EQ(Names(TKELDialogComponent::StaticClass()), (std::vector<std::string>{"Name", "Tag", "About", "Sound"}));
  EXPECT_EQ(Names(TKELAdvDialogComponent::StaticClass()),
            (std::vector<std::string>{"Name", "Tag", "About", "Sound", "FormCaption", "FormWidth", "FormHeight",
                                      "Position", "FormTop", "FormLeft", "HelpContext", "Helpfile", "BorderStyle"}));
  EXPECT_EQ(Names(TKELShellAbout::StaticClass()),
            (std::vector<std::string>{"Name", "Tag", "About", "Sound", "TitleLine", "InfoLine", "FirstLine"}));
}

TEST(ObjectModelReflection, KindsTypesAndDeclaredDefaults) {
  struct Row {
    const char* Name;
    TTypeKind Kind;
    const char* Type;
    std::optional<int64_t> Default;
    bool Stored;
  };
  const Row rows[] = {
      {"Name", TTypeKind::String, "string", std::nullopt, false},
      {"Tag", TTypeKind::Integer, "Integer", 0, true},
      {"About", TTypeKind::String, "TKELAboutDlgsStr", std::nullopt, false},
      {"Sound", TTypeKind::Enumeration, "TKELBeeptype", 0, true},
      {"FormCaption", TTypeKind::String, "string", std::nullopt, true},
      {"FormWidth", TTypeKind::Integer, "Integer", 500, true},
      {"FormHeight", TTypeKind::Integer, "Integer", 350, true},
      {"Position", TTypeKind::Enumeration, "TPosition", 4, true},
      {"FormTop", TTypeKind::Integer, "Integer", 0, true},
      {"FormLeft", TTypeKind::Integer, "Integer", 0, true},
      {"HelpContext", TTypeKind::Integer, "Integer", 0, true},
      {"Helpfile", TTypeKind::String, "string", std::nullopt, true},
      {"BorderStyle", TTypeKind::Enumeration, "TFormBorderStyle", 3, true},
  };
  const TClassInfo& info = TKELAdvDialogComponent::StaticClass();
  TKELAdvDialogComponent c(nullptr);
  for (const Row& r : rows) {
    SCOPED_TRACE(r.Name);
    const TPropInfo* p = info.FindProperty(r.Name);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->Kind, r.Kind);
    EXPECT_EQ(p->TypeName, r.Type);
    EXPECT_EQ(p->OrdDefault, r.Default);
    EXPECT_EQ(p->IsStored(c), r.Stored);
    EXPECT_FALSE(p->ReadOnly);
    // A fresh component holds its declared defaults.
    if (r.Default) {
      EXPECT_TRUE(p->IsDefault(c));
    }
  }
  EXPECT_EQ(info.FindProperty("Sound")->Enum->Names,
            (std::vector<std::string>{"bNone", "bDefault", "bAsterix", "bExclamation", "bQuestion", "bCriticalStop"}));
  EXPECT_EQ(info.FindProperty("formwidth"), info.FindProperty("FormWidth"));  // case-insensitive
  EXPECT_EQ(info.FindProperty("NoSuch"), nullptr);
  EXPECT_EQ(info.FindProperty("FormWidth")->MaxOrd, INT32_MAX);
}

TEST(ObjectModelReflection, AccessorsReachTheValues) {
  TKELAdvDialogComponent c(nullptr);
  const TClassInfo& info = c.ClassType();
  info.FindProperty("FormWidth")->SetOrd(c, 640);
  EXPECT_EQ(c.FormWidth(), 640);
  EXPECT_FALSE(info.FindProperty("FormWidth")->IsDefault(c));
  info.FindProperty("Position")->SetOrd(c, poDesigned);
  EXPECT_EQ(c.Position(), poDesigned);
  info.FindProperty("FormCaption")->SetStr(c, "Caption");
  EXPECT_EQ(info.FindProperty("FormCaption")->GetStr(c), "Caption");
  EXPECT_EQ(c.ClassName(), "TKELAdvDialogComponent");
  EXPECT_TRUE(c.InheritsFrom(TKELDialogComponent::StaticClass()));
  EXPECT_TRUE(c.InheritsFrom(TComponent::StaticClass()));
  EXPECT_FALSE(c.InheritsFrom(TKELShellAbout::StaticClass()));
}

TEST(ObjectModelReflection, ARedeclarationReplacesTheInheritedEntryInPlace) {
  const TClassInfo& info = TRedeclared::StaticClass();
  EXPECT_EQ(Names(info), (std::vector<std::string>{"Name", "Tag", "Ready"}));
  EXPECT_EQ(info.FindProperty("Tag")->OrdDefault, 5);
  EXPECT_EQ(TComponent::StaticClass().FindProperty("Tag")->OrdDefault, 0);
  EXPECT_EQ(info.FindProperty("Ready")->Kind, TTypeKind::Boolean);
}

TEST(ObjectModelReflection, ClassesAreFoundByNameOnceRegistered) {
  EXPECT_EQ(FindClass("TKELShellAbout"), &TKELShellAbout::StaticClass());
  EXPECT_EQ(FindClass("tkelshellabout"), &TKELShellAbout::StaticClass());
  EXPECT_EQ(FindClass("TNoSuchThing"), nullptr);
  RegisterClass(TRedeclared::StaticClass());
  ASSERT_EQ(FindClass("TRedeclared"), &TRedeclared::StaticClass());
  std::unique_ptr<TObject> made(FindClass("TRedeclared")->Create(nullptr));
  EXPECT_EQ(made->ClassName(), "TRedeclared");
  EXPECT_THROW(TObject::StaticClass().Create(nullptr), EComponentError);  // no factory
}

TEST(ObjectModelReflection, AClassKnownByNameIsDescribedAtItsFirstLookUpOnly) {
  RegisterClass("TLazilyKnown", &DescribeLazilyKnown);
  EXPECT_EQ(TLazilyKnown::Described, 0);
  EXPECT_EQ(FindClass("tlazilyknown"), &TLazilyKnown::StaticClass());
  EXPECT_EQ(FindClass("TLazilyKnown"), &TLazilyKnown::StaticClass());
  const auto all = RegisteredClasses();
  EXPECT_NE(std::find(all.begin(), all.end(), &TLazilyKnown::StaticClass()), all.end());
  EXPECT_EQ(TLazilyKnown::Described, 1);
  // Every class of the library, known by name, is described under that name.
  for (const TClassInfo* info : all) EXPECT_EQ(FindClass(info->Name()), info) << info->Name();
}
