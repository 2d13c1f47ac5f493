/*
 * Reads form-file text into a component tree. The text holds a root block "object Name: Class"
 * with property lines, nested object blocks and a closing 'end'. TComponentReader reads the text
 * once. Run reads the header and makes or checks the root; ReadBody then reads properties through
 * Resolve, ReadValue and Apply, and recurses into child blocks. Component references are collected
 * and set only after the whole text is read, so a name may be used before its block. Then each
 * component read gets Loaded in reading order and its loading flag cleared. On any failure, every
 * loading flag is cleared and the components this read created are freed.
 */
#include <memory>
#include <set>

#include "host/base/SysUtils.h"
#include "host/formfiles/FormFileProperties.h"
#include "host/formfiles/FormFiles.h"

namespace kel {

using namespace formfile;

namespace {

// The names, created children, loading list and pending references gather over the whole tree and
// are used at the end of Run.
class TComponentReader {
 public:
  TComponentReader(const std::string& text, TComponent* owner) : FIn(text), FOwner(owner) {}

  // Reads the root block: into `existing` when given, else creating the root.
  TComponent* Run(TComponent* existing) {
    // Owns a newly made root until success, so a failure frees it through this pointer.
    std::unique_ptr<TComponent> createdRoot;
    try {
      FIn.SkipSpace();
      TTextPos headerPos = FIn.Pos();
      Header header = ReadHeader();
      if (existing) {
        // The existing root must be of the header's class or a descendant of it.
        if (!InstanceOf(*existing, header.ClassName))
          Fail(existing->ClassName() + " is not a " + header.ClassName, header.ClassPos);
        FRoot = existing;
      } else {
        createdRoot.reset(Create(header, FOwner));
        FRoot = createdRoot.get();
      }
      Begin(*FRoot, headerPos);
      // The root is renamed only when the header gives a name different from the current one.
      if (!header.Name.empty() && header.Name != FRoot->Name())
        Guarded("the name", header.NamePos, [&] { FRoot->SetName(header.Name); });
      ReadBody(*FRoot, header, 0);
      FIn.SkipSpace();
      if (!FIn.AtEnd()) Fail("unexpected text after the final 'end'", FIn.Pos());
      // References are set before Loaded runs, so Loaded sees them.
      ResolveReferences();
      // Reading order puts the root first and each child after its parent.
      for (const auto& loading : FLoading) {
        TComponent* c = loading.first;
        Guarded(c->Name().empty() ? c->ClassName() : c->Name(), loading.second, [c] { c->Loaded(); });
        c->SetLoading(false);
      }
    } catch (...) {
      for (auto& [component, pos] : FLoading) component->SetLoading(false);
      if (!createdRoot) {
        // Into an existing root: free only what this read created, newest first.
        for (auto it = FCreated.rbegin(); it != FCreated.rend(); ++it) delete *it;
      }
      throw;
    }
    // On success the root is returned, and the unique_ptr no longer frees it.
    createdRoot.release();
    return FRoot;
  }

 private:
  struct Header {
    std::string Name, ClassName;
    TTextPos NamePos, ClassPos;
  };

  // Compares the name of the class and of each ancestor.
  static bool InstanceOf(const TComponent& c, const std::string& className) {
    for (const TClassInfo* info = &c.ClassType(); info; info = info->Parent())
      if (SameText(info->Name(), className)) return true;
    return false;
  }

  Header ReadHeader() {
    TTextPos at = FIn.Pos();
    std::string keyword = FIn.Ident("'object'");
    if (!SameText(keyword, "object")) Fail("'object' expected, found " + keyword, at);
    return ReadHeaderAfterKeyword();
  }

  // "object Button1: TButton" gives name Button1 and class TButton; "object TButton" gives class
  // TButton and an empty name.
  Header ReadHeaderAfterKeyword() {
    Header h;
    FIn.SkipBlanks();
    h.NamePos = FIn.Pos();
    std::string first = FIn.Ident("component name");
    FIn.SkipBlanks();
    if (FIn.Peek() == ':') {
      FIn.Next();
      FIn.SkipBlanks();
      h.Name = first;
      h.ClassPos = FIn.Pos();
      h.ClassName = FIn.Ident("class name");
    } else {
      h.ClassName = first, h.ClassPos = h.NamePos;
    }
    FIn.ExpectLineEnd("the object's class");
    return h;
  }

  TComponent* Create(const Header& h, TComponent* owner) {
    const TClassInfo* info = FindClass(h.ClassName);
    if (!info) Fail("unknown class " + h.ClassName, h.ClassPos);
    if (!info->InheritsFrom(TComponent::StaticClass())) Fail(h.ClassName + " is not a component class", h.ClassPos);
    if (!info->CanCreate()) Fail("cannot create an instance of " + h.ClassName, h.ClassPos);
    TObject* made = nullptr;
    Guarded("a " + h.ClassName, h.ClassPos, [&] { made = info->Create(owner); });
    return static_cast<TComponent*>(made);
  }

  // Marks the component as loading and records it, for Loaded and for cleanup.
  void Begin(TComponent& c, TTextPos at) {
    c.SetLoading(true);
    FLoading.emplace_back(&c, at);
  }

  // A word followed by '.' is a dotted property name, even 'end' or 'object'. The root's children
  // are read at depth 1, and a block that would reach kMaxObjectDepth fails.
  void ReadBody(TComponent& target, const Header& header, int depth) {
    for (;;) {
      FIn.SkipSpace();
      if (FIn.AtEnd())
        Fail("'end' expected for " + (header.Name.empty() ? header.ClassName : header.Name) + " but the text ends",
             FIn.Pos());
      TTextPos at = FIn.Pos();
      std::string word = FIn.Ident("property name, 'object' or 'end'");
      if (SameText(word, "end") && FIn.Peek() != '.') {
        FIn.ExpectLineEnd("'end'");
        return;
      }
      if (SameText(word, "object") && FIn.Peek() != '.' && !IsAssignmentAhead()) {
        if (depth + 1 >= kMaxObjectDepth) Fail("objects nested too deeply", at);
        ReadChild(target, at, depth + 1);
        continue;
      }
      ReadProperty(target, word, at);
    }
  }

  // `object = ...` would be a property named object; look past blanks for the '='.
  bool IsAssignmentAhead() const {
    size_t k = 0;
    while (FIn.Peek(k) == ' ' || FIn.Peek(k) == '\t') ++k;
    return FIn.Peek(k) == '=';
  }

  // A block within `parent`'s: owned by the root; one that lives inside another component (a
  // menu item) is handed to the component whose block holds it.
  void ReadChild(TComponent& parent, TTextPos headerPos, int depth) {
    Header h = ReadHeaderAfterKeyword();
    TComponent* child = nullptr;
    // Names are unique case-insensitively and may not repeat the root's. An existing component of
    // that name and class is reused, so reading into an existing root updates it.
    if (!h.Name.empty()) {
      if (SameText(h.Name, FRoot->Name())) Fail("a component cannot be named like the root", h.NamePos);
      if (!FNames.insert(LowerCase(h.Name)).second) Fail("duplicate component name " + h.Name, h.NamePos);
      if (TComponent* existing = FRoot->FindComponent(h.Name)) {
        if (!InstanceOf(*existing, h.ClassName))
          Fail("a component named " + h.Name + " already exists as a " + existing->ClassName(), h.NamePos);
        child = existing;
      }
    }
    // Unnamed children are always created. New ones are owned by the root and recorded in FCreated
    // for cleanup.
    if (!child) {
      child = Create(h, FRoot);
      FCreated.push_back(child);
      Guarded("the name", h.NamePos, [&] { child->SetName(h.Name); });
    }
    Begin(*child, headerPos);
    // A component that takes a parent gets the one whose block encloses it.
    if (child->HasParent())
      Guarded("the parent of " + ShownName(h), h.NamePos, [&] { child->SetParentComponent(&parent); });
    ReadBody(*child, h, depth);
  }

  static std::string ShownName(const Header& h) { return h.Name.empty() ? "a " + h.ClassName : h.Name; }

  void ReadProperty(TComponent& target, const std::string& firstName, TTextPos at) {
    std::vector<TSegment> path{{firstName, at}};
    std::string written = firstName;
    while (FIn.Peek() == '.') {
      FIn.Next();
      if (static_cast<int>(path.size()) >= kMaxPathDepth) Fail("property name nested too deeply", FIn.Pos());
      TTextPos segAt = FIn.Pos();
      path.push_back({FIn.Ident("property name"), segAt});
      written += "." + path.back().Name;
    }
    // Resolved before the '=', so an unknown name is reported at the name itself.
    TTarget t = Resolve(target, path, [](const TObject& obj, const TSegment& seg) {
      Fail("unknown property " + seg.Name + " of " + obj.ClassName(), seg.Pos);
    });
    FIn.SkipBlanks();
    if (FIn.Peek() != '=') Fail("'=' expected after " + written + FIn.Found(), FIn.Pos());
    FIn.Next();
    FIn.SkipBlanks();
    TValue v = ReadValue(FIn, t);
    Apply(t, v, written, FRefs);
  }

  // The search order is the root's components, the root itself by name, then the components of the
  // root's owner.
  TComponent* Lookup(const std::string& name) const {
    if (TComponent* c = FRoot->FindComponent(name)) return c;
    if (!FRoot->Name().empty() && SameText(FRoot->Name(), name)) return FRoot;
    if (FRoot->Owner())
      if (TComponent* c = FRoot->Owner()->FindComponent(name)) return c;
    return nullptr;
  }

  void ResolveReferences() {
    for (const TPendingRef& ref : FRefs) {
      TComponent* c = Lookup(ref.Name);
      if (!c) Fail("unknown component " + ref.Name + " (for " + ref.Prop->Name + ")", ref.Pos);
      Guarded(ref.Prop->Name, ref.Pos, [&] { ref.Prop->SetObj(*ref.Obj, c); });
    }
  }

  // Refers to the text given to the constructor, which must outlive the reader.
  TFormLexer FIn;
  TComponent* FOwner;
  TComponent* FRoot = nullptr;
  std::vector<TComponent*> FCreated;                       // children created by this read
  std::vector<std::pair<TComponent*, TTextPos>> FLoading;  // every component read, in order
  std::vector<TPendingRef> FRefs;
  std::set<std::string> FNames;  // child names met so far
};

}  // namespace

// The new root is created with `owner`; on failure it is freed and the error is thrown.
TComponent* ReadComponent(const std::string& text, TComponent* owner) {
  TComponentReader reader(text, owner);
  return reader.Run(nullptr);
}

// Named children already owned by `root` are reused and loaded over, not created again.
void ReadComponentInto(const std::string& text, TComponent& root) {
  TComponentReader reader(text, root.Owner());
  reader.Run(&root);
}

}  // namespace kel
