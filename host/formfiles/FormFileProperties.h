// Setting properties from parsed form-file values: where a dotted name leads, and how a value
// meets the property there. Internal to the form-file code.
#pragma once
#include <string>
#include <vector>

#include "host/base/Exceptions.h"
#include "host/formfiles/FormFileLexer.h"
#include "host/objects/TypeInfo.h"

namespace kel::formfile {

// Segments of a dotted name, and levels of nested objects written out.
constexpr int kMaxPathDepth = 16;
// Levels of object blocks a reader takes, so hostile input cannot exhaust the stack.
constexpr int kMaxObjectDepth = 32;

struct TSegment {
  std::string Name;
  TTextPos Pos;
};

// The data of a nested object that is not a property of its own.
enum class TSpecial { None, StringsData, GraphicData, PictureData };

struct TTarget {
  TObject* Obj = nullptr;
  const TPropInfo* Prop = nullptr;  // null for the special data of a nested object
  TSpecial Special = TSpecial::None;
  // The property through which Obj was reached, so that whole values go through its setter.
  TObject* Holder = nullptr;
  const TPropInfo* HolderProp = nullptr;
};

// Reports a name that is not a property (form files and the command line say it differently);
// it must throw.
using TUnknownProperty = void (*)(const TObject& obj, const TSegment& seg);

TTarget Resolve(TObject& root, const std::vector<TSegment>& path, TUnknownProperty unknown);

// A value that names another component, set once the name can be looked up.
struct TPendingRef {
  TObject* Obj;
  const TPropInfo* Prop;
  std::string Name;
  TTextPos Pos;
};

// Reads the value for the property `t` leads to, up to the end of the line (of the text when
// `wholeText`). The value of a secret property never shows in an error: one that cannot be
// read is told by its length only.
TValue ReadValue(TFormLexer& in, const TTarget& t, bool wholeText = false);

// Sets the property `t` leads to from `v` (`written` is the name as given, for messages).
// A component name other than nil is appended to `refs` instead of being set.
void Apply(const TTarget& t, const TValue& v, const std::string& written, std::vector<TPendingRef>& refs);

// Runs a setter; anything it throws becomes a form-file error at the value.
template <class F>
void Guarded(const std::string& what, TTextPos at, F&& f) {
  try {
    f();
  } catch (const EFormFileError&) {
    throw;
  } catch (const std::exception& e) {
    Fail("cannot set " + what + ": " + e.what(), at);
  }
}

}  // namespace kel::formfile
