/*
 * Turns a dotted property name and a parsed value into a change on an object. Resolve walks the
 * name through nested object properties and remembers the holder of the last object reached.
 * ReadValue reads the value and keeps a secret's text out of its errors. Apply checks the value's
 * kind and range against the property, then calls the setter under Guarded. Component names are
 * not set by Apply: it adds them to a list of pending references. Lists and binary data for string
 * lists, graphics and pictures go through ApplySpecial, which builds a new object and hands it
 * over whole. SetPropertyText follows the same steps for a single name and value given as text,
 * and resolves its references at once.
 */
#include "host/formfiles/FormFileProperties.h"

#include <cmath>
#include <memory>

#include "host/base/SysUtils.h"
#include "host/formfiles/FormFiles.h"
#include "host/graphics/Graphics.h"
#include "host/objects/Strings.h"

namespace kel::formfile {

namespace {

// Names that are not properties but the data of a nested object: Strings of a string list, Data of
// a graphic or a picture.
TSpecial SpecialOf(const TObject& obj, const std::string& name) {
  if (SameText(name, "Strings") && dynamic_cast<const TStrings*>(&obj)) return TSpecial::StringsData;
  if (SameText(name, "Data") && dynamic_cast<const TGraphic*>(&obj)) return TSpecial::GraphicData;
  if (SameText(name, "Data") && dynamic_cast<const TPicture*>(&obj)) return TSpecial::PictureData;
  return TSpecial::None;
}

// Creates a graphic by class name: the registered classes and the built-in kinds.
std::unique_ptr<TGraphic> NewGraphic(const std::string& className) {
  // A registered class is tried first; otherwise the name is compared with TBitmap and TIcon. Null
  // means unknown, not a graphic, or not creatable, and the caller reports it as an unknown class.
  const TClassInfo* info = FindClass(className);
  if (!info) {
    for (const TClassInfo* known : {&TBitmap::StaticClass(), &TIcon::StaticClass()})
      if (SameText(known->Name(), className)) info = known;
  }
  if (!info || !info->InheritsFrom(TGraphic::StaticClass()) || !info->CanCreate()) return nullptr;
  return std::unique_ptr<TGraphic>(static_cast<TGraphic*>(info->Create(nullptr)));
}

// Hands a freshly built object to the property that holds the target object: through the
// holder's setter when it has one (it copies), else by assigning in place.
void Deliver(const TTarget& t, TPersistent& fresh) {
  // Without a holder setter, the target object copies the fresh one through Assign, so the fresh
  // local can go out of scope afterwards.
  if (t.Holder && t.HolderProp && t.HolderProp->SetObj)
    t.HolderProp->SetObj(*t.Holder, &fresh);
  else
    static_cast<TPersistent*>(t.Obj)->Assign(&fresh);
}

// Each case checks the kind before Guarded, so a wrong kind gives the "expected" message; only the
// building and the delivery run guarded.
void ApplySpecial(const TTarget& t, const TValue& v, const std::string& what) {
  switch (t.Special) {
    case TSpecial::StringsData: {
      if (v.Kind != TValue::List) Fail("a list of strings ('a' 'b') expected for " + what, v.Pos);
      Guarded(what, v.Pos, [&] {
        TStringList fresh;
        for (auto& [item, pos] : v.Items) fresh.Add(item);
        Deliver(t, fresh);
      });
      return;
    }
    case TSpecial::GraphicData: {
      if (v.Kind != TValue::Binary) Fail("binary data {...} expected for " + what, v.Pos);
      Guarded(what, v.Pos, [&] {
        // A new object of the target's own class, so the bytes load into the same graphic kind
        // that is being replaced.
        std::unique_ptr<TObject> fresh(t.Obj->ClassType().Create(nullptr));
        auto* graphic = dynamic_cast<TGraphic*>(fresh.get());
        if (!graphic) throw EInvalidOperation("not a graphic");
        graphic->LoadFromBytes(v.Bytes);
        Deliver(t, *graphic);
      });
      return;
    }
    case TSpecial::PictureData: {
      if (v.Kind != TValue::Binary) Fail("binary data {...} expected for " + what, v.Pos);
      // The layout is a length byte, that many bytes of class name, then the graphic's own bytes.
      // For 07 'TBitmap' followed by data, length is 7, the name is bytes 1 to 7, and loading
      // starts at 8.
      std::unique_ptr<TGraphic> graphic;
      size_t at = 0;
      // Empty data {} leaves graphic null, so the picture is delivered with no graphic.
      if (!v.Bytes.empty()) {
        const size_t length = v.Bytes[0];
        // For 3 bytes starting with 5, 1 + 5 > 3, so a name running past the end fails, as does a
        // zero length.
        if (length == 0 || 1 + length > v.Bytes.size())
          Fail("picture data must start with the graphic's class name", v.Pos);
        std::string className(v.Bytes.begin() + 1, v.Bytes.begin() + 1 + static_cast<std::ptrdiff_t>(length));
        graphic = NewGraphic(className);
        if (!graphic) Fail("unknown graphic class in picture data", v.Pos);
        at = 1 + length;
      }
      Guarded(what, v.Pos, [&] {
        if (graphic)
          graphic->LoadFromBytes(
              std::vector<uint8_t>(v.Bytes.begin() + static_cast<std::ptrdiff_t>(at), v.Bytes.end()));
        TPicture fresh;
        fresh.SetGraphic(graphic.get());
        Deliver(t, fresh);
      });
      return;
    }
    case TSpecial::None:
      break;
  }
}

std::string ExpectedFor(const TPropInfo& p) {
  switch (p.Kind) {
    case TTypeKind::Integer:
      return p.Idents ? "an integer or a colour name" : "an integer";
    case TTypeKind::Char:
      return "a character ('x' or #N)";
    case TTypeKind::Boolean:
      return "True or False";
    case TTypeKind::Enumeration:
      return "one of " + p.Enum->TypeName + "'s names";
    case TTypeKind::Set:
      return "a set [a, b]";
    case TTypeKind::Float:
      return "a number";
    case TTypeKind::String:
      return "a string";
    case TTypeKind::Class:
      return "a component name";
    case TTypeKind::Method:
      return "an event";
  }
  return "a value";
}

}  // namespace

// Every segment but the last must be an assigned nested object, and stepping into it records the
// current object and property as holder. For Font.Name on a form, Font leads to the font object
// with the form as Holder, and Name becomes Prop. An empty path returns the root with neither Prop
// nor Special set.
TTarget Resolve(TObject& root, const std::vector<TSegment>& path, TUnknownProperty unknown) {
  TTarget t;
  t.Obj = &root;
  for (size_t k = 0; k < path.size(); ++k) {
    const TSegment& seg = path[k];
    const bool last = k + 1 == path.size();
    const TPropInfo* p = t.Obj->ClassType().FindProperty(seg.Name);
    // Only the last segment may be a special name; anywhere else an unknown name goes to
    // `unknown`, and the Fail after it only runs if that returns.
    if (!p) {
      if (last)
        if (TSpecial s = SpecialOf(*t.Obj, seg.Name); s != TSpecial::None) {
          t.Special = s;
          return t;
        }
      unknown(*t.Obj, seg);
      Fail("unknown property " + seg.Name, seg.Pos);
    }
    if (last) {
      t.Prop = p;
      return t;
    }
    // A component reference is not stepped into, so A.Ref.X fails here.
    if (p->Kind != TTypeKind::Class || p->IsComponentRef())
      Fail(p->Name + " is not a nested object, so it has no " + path[k + 1].Name, path[k + 1].Pos);
    TObject* next = p->GetObj(*t.Obj);
    if (!next) Fail(p->Name + " is not assigned, so " + path[k + 1].Name + " cannot be set", path[k + 1].Pos);
    t.Holder = t.Obj, t.HolderProp = p;
    t.Obj = next;
  }
  return t;
}

// A form-file line must end after the value; whole text may only have trailing blanks.
TValue ReadValue(TFormLexer& in, const TTarget& t, bool wholeText) {
  auto read = [&] {
    TValue v = in.Value();
    if (!wholeText) {
      in.ExpectLineEnd("the value");
    } else {
      in.SkipBlanks();
      if (!in.AtEnd()) Fail("unexpected " + Shown(in.Peek()) + " after the value", in.Pos());
    }
    return v;
  };
  // Errors about a non-secret or special target pass through with the lexer's own message.
  if (!t.Prop || !t.Prop->SecretFlag) return read();
  // Taken before reading, so the error can point at the value's start and give its line length.
  const TTextPos at = in.Pos();
  const size_t length = in.RestOfLineLength();
  try {
    return read();
  } catch (const EFormFileError&) {
    // The lexer's message quotes what it found: a piece of the secret.
    Fail(ExpectedFor(*t.Prop) + " expected for " + t.Prop->Name + ", found text that is none (" +
             std::to_string(length) + " characters, not shown)",
         at);
  }
}

void Apply(const TTarget& t, const TValue& v, const std::string& written, std::vector<TPendingRef>& refs) {
  const std::string what = t.Prop ? t.Prop->Name : written;
  if (t.Special != TSpecial::None) return ApplySpecial(t, v, what);
  const TPropInfo& p = *t.Prop;
  // KindName hides a secret's value and gives only its kind and length.
  auto wrong = [&] { Fail(ExpectedFor(p) + " expected for " + p.Name + ", found " + v.KindName(p.SecretFlag), v.Pos); };
  auto needSetter = [&](bool has) {
    if (!has) Fail(p.Name + " is read-only", v.Pos);
  };
  TObject& obj = *t.Obj;
  switch (p.Kind) {
    case TTypeKind::Method:
      Fail("events cannot be set from form files (" + p.Name + ")", v.Pos);
    case TTypeKind::Integer: {
      int64_t value = v.IntValue;
      // An identifier is taken when the property's Idents maps it to a number, such as a colour
      // name.
      if (v.Kind != TValue::Int && !(v.Kind == TValue::Ident && p.Idents && p.Idents->ValueOf(v.Text, value))) wrong();
      // $80000005 is the 32-bit pattern of a negative Integer (a system colour, say).
      if (v.Hex && value > p.MaxOrd && p.MaxOrd == INT32_MAX && value <= int64_t{UINT32_MAX}) value -= int64_t{1} << 32;
      // Checked after the hex adjustment, so the adjusted value is the one compared.
      if (value < p.MinOrd || value > p.MaxOrd)
        Fail(std::to_string(value) + " is out of range for " + p.Name + " (" + std::to_string(p.MinOrd) + " to " +
                 std::to_string(p.MaxOrd) + ")",
             v.Pos);
      // The value is checked before the setter, so a wrong value is reported even for a read-only
      // property.
      needSetter(static_cast<bool>(p.SetOrd));
      return Guarded(what, v.Pos, [&] { p.SetOrd(obj, value); });
    }
    case TTypeKind::Char: {
      // Exactly one byte: a character stored in several bytes, such as 'é' in UTF-8, fails as more
      // than one character.
      if (v.Kind != TValue::String || v.Text.size() != 1) {
        if (v.Kind == TValue::String) Fail("exactly one character expected for " + p.Name, v.Pos);
        wrong();
      }
      needSetter(static_cast<bool>(p.SetOrd));
      return Guarded(what, v.Pos, [&] { p.SetOrd(obj, static_cast<unsigned char>(v.Text[0])); });
    }
    case TTypeKind::Boolean: {
      // Only the words True and False are accepted; 1 and 0 are rejected.
      if (v.Kind != TValue::Ident || !(SameText(v.Text, "True") || SameText(v.Text, "False"))) wrong();
      needSetter(static_cast<bool>(p.SetOrd));
      return Guarded(what, v.Pos, [&] { p.SetOrd(obj, SameText(v.Text, "True") ? 1 : 0); });
    }
    case TTypeKind::Enumeration: {
      int64_t value = -1;
      if (v.Kind == TValue::Ident) {
        value = p.Enum->IndexOf(v.Text);
        if (value < 0) Fail(v.Text + " is not a value of " + p.Enum->TypeName, v.Pos);
      } else if (v.Kind == TValue::Int) {
        value = v.IntValue;
        // A position is accepted as well as a name: 0 up to one less than the count of names.
        if (value < 0 || value >= static_cast<int64_t>(p.Enum->Names.size()))
          Fail(std::to_string(value) + " is out of range for " + p.Enum->TypeName, v.Pos);
      } else {
        wrong();
      }
      needSetter(static_cast<bool>(p.SetOrd));
      return Guarded(what, v.Pos, [&] { p.SetOrd(obj, value); });
    }
    // Each name sets the bit at its position; a name met twice sets the same bit again. With b at
    // 1 and d at 3, [b, d] gives 10. A position of 64 or more cannot fit the mask and is reported
    // as not a value.
    case TTypeKind::Set: {
      if (v.Kind != TValue::Set) wrong();
      uint64_t bits = 0;
      for (auto& [name, pos] : v.Items) {
        int index = p.Enum->IndexOf(name);
        if (index < 0 || index >= 64) Fail(name + " is not a value of " + p.Enum->TypeName, pos);
        bits |= uint64_t{1} << index;
      }
      needSetter(static_cast<bool>(p.SetOrd));
      return Guarded(what, v.Pos, [&] { p.SetOrd(obj, static_cast<int64_t>(bits)); });
    }
    case TTypeKind::Float: {
      double value = 0;
      // An integer is widened; INF and NAN come as identifiers.
      if (v.Kind == TValue::Float)
        value = v.FloatValue;
      else if (v.Kind == TValue::Int)
        value = static_cast<double>(v.IntValue);
      else if (v.Kind == TValue::Ident && SameText(v.Text, "INF"))
        value = HUGE_VAL;
      else if (v.Kind == TValue::Ident && SameText(v.Text, "NAN"))
        value = std::nan("");
      else
        wrong();
      needSetter(static_cast<bool>(p.SetFloat));
      return Guarded(what, v.Pos, [&] { p.SetFloat(obj, value); });
    }
    case TTypeKind::String: {
      if (v.Kind != TValue::String) wrong();
      needSetter(static_cast<bool>(p.SetStr));
      return Guarded(what, v.Pos, [&] { p.SetStr(obj, v.Text); });
    }
    case TTypeKind::Class: {
      // nil is set at once; any other name is queued in `refs` with the object and property, to be
      // set when all components exist.
      if (p.IsComponentRef()) {
        if (v.Kind != TValue::Ident) wrong();
        needSetter(static_cast<bool>(p.SetObj));
        if (SameText(v.Text, "nil")) return Guarded(what, v.Pos, [&] { p.SetObj(obj, nullptr); });
        refs.push_back({&obj, &p, v.Text, v.Pos});
        return;
      }
      // A whole list or image given for the property itself (Tips = ('a' 'b')) is its Strings or Data.
      if (TObject* nested = p.GetObj(obj); nested && (v.Kind == TValue::List || v.Kind == TValue::Binary))
        if (TSpecial s = SpecialOf(*nested, v.Kind == TValue::List ? "Strings" : "Data"); s != TSpecial::None) {
          // Holder is `obj` through `p`, so Deliver hands the new list or image to p's setter.
          TTarget inner;
          inner.Obj = nested, inner.Special = s, inner.Holder = &obj, inner.HolderProp = &p;
          return ApplySpecial(inner, v, p.Name);
        }
      // Any other value given to a nested object is rejected here.
      Fail(p.Name + " is a nested object: set its properties as " + p.Name + ".Name = value", v.Pos);
    }
  }
}

}  // namespace kel::formfile

namespace kel {

using namespace formfile;

// Splits on every dot. "Font.Size" gives Font and Size; "Font..Size" or a trailing dot gives an
// empty segment that Resolve reports as unknown. Segment positions are left at their defaults.
void SetPropertyText(TObject& obj, const std::string& path, const std::string& valueText) {
  std::vector<TSegment> segments;
  size_t start = 0;
  for (;;) {
    size_t dot = path.find('.', start);
    segments.push_back({path.substr(start, dot == std::string::npos ? std::string::npos : dot - start), {}});
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  if (static_cast<int>(segments.size()) > kMaxPathDepth)
    throw EPropertyError("property name nested too deeply: " + EscapedText(path));
  TTarget t;
  try {
    // An unknown name becomes a property error naming the class.
    t = Resolve(obj, segments, [](const TObject& o, const TSegment& seg) {
      throw EPropertyError("unknown property " + EscapedText(seg.Name) + " of " + o.ClassName());
    });
  } catch (const EFormFileError& e) {
    // The position means nothing here: keep the reason only.
    std::string why = e.what();
    // Everything up to the first ': ' (the position) is dropped; a message without one is kept
    // whole.
    if (auto colon = why.find(": "); colon != std::string::npos) why = why.substr(colon + 2);
    throw EPropertyError(EscapedText(path) + ": " + why);
  }

  // Bare words are taken as they are for strings and single characters; quoted values are read
  // as in a form file.
  if (t.Prop && t.Prop->Kind == TTypeKind::String) {
    // Empty text takes the literal path and sets an empty string.
    const char first = valueText.empty() ? '\0' : valueText[0];
    bool literal = first != '\'' && first != '#';
    // "#13#10" reads fully as a string and leaves nothing, so it goes on to ReadValue as CR LF.
    // With "#1 choice", 'c' is left after #1, so the text is stored as it is.
    if (first == '#') {
      // "#13#10" is a string of character codes; "#1 choice" is a bare word.
      TFormLexer in(valueText);
      try {
        in.String();
        in.SkipBlanks();
      } catch (const EFormFileError&) {
        literal = true;
      }
      literal = literal || !in.AtEnd();
    }
    if (literal) {
      if (!t.Prop->SetStr) throw EPropertyError(t.Prop->Name + " is read-only");
      return Guarded(t.Prop->Name, {}, [&] { t.Prop->SetStr(*t.Obj, valueText); });
    }
  }
  // A single byte is the character itself, so even a lone ' is accepted.
  if (t.Prop && t.Prop->Kind == TTypeKind::Char && valueText.size() == 1) {
    if (!t.Prop->SetOrd) throw EPropertyError(t.Prop->Name + " is read-only");
    return Guarded(t.Prop->Name, {}, [&] { t.Prop->SetOrd(*t.Obj, static_cast<unsigned char>(valueText[0])); });
  }

  // Every other case is read as a form-file value over the whole text; leading blanks are skipped
  // first.
  TFormLexer in(valueText);
  in.SkipBlanks();
  TValue v = ReadValue(in, t, true);
  std::vector<TPendingRef> refs;
  Apply(t, v, path, refs);
  // References are set at once. The search order is the owner's components, then obj's own, then
  // the owner's name, then obj's name. When obj is not a component, nothing is found.
  for (const TPendingRef& ref : refs) {
    auto* self = dynamic_cast<TComponent*>(&obj);
    TComponent* found = nullptr;
    if (self) {
      if (self->Owner()) found = self->Owner()->FindComponent(ref.Name);
      if (!found) found = self->FindComponent(ref.Name);
      if (!found && self->Owner() && SameText(self->Owner()->Name(), ref.Name)) found = self->Owner();
      if (!found && SameText(self->Name(), ref.Name)) found = self;
    }
    if (!found) Fail("unknown component " + ref.Name + " (for " + ref.Prop->Name + ")", ref.Pos);
    Guarded(ref.Prop->Name, ref.Pos, [&] { ref.Prop->SetObj(*ref.Obj, found); });
  }
}

}  // namespace kel
