// Published-property reflection. A class lists its published properties once, in its
// StaticClass() definition; each entry carries accessors, declared default and storage rule.
#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "host/base/Exceptions.h"
#include "host/base/SysUtils.h"
#include "host/base/Types.h"

namespace kel {

class TObject;
class TComponent;
class TClassInfo;

enum class TTypeKind { Integer, Char, Boolean, Enumeration, Set, Float, String, Class, Method };

// One argument of an event, rendered as a JSON value (for tracing tools such as the runner).
struct TEventArg {
  std::string Name;
  std::string Json;
};
using TEventSink = std::function<void(const std::string& event, const std::vector<TEventArg>& args)>;

struct TPropInfo {
  std::string Name;
  TTypeKind Kind = TTypeKind::Integer;
  std::string TypeName;
  const TEnumInfo* Enum = nullptr;        // enumerations, and the element type of sets
  const TClassInfo* PropClass = nullptr;  // class-typed properties
  const TIdentMap* Idents = nullptr;      // integers with named values (colours)
  bool ReadOnly = false;                  // no setter: nested objects are changed in place

  std::function<int64_t(const TObject&)> GetOrd;  // Integer, Char, Boolean, Enumeration, Set
  std::function<void(TObject&, int64_t)> SetOrd;
  std::function<double(const TObject&)> GetFloat;
  std::function<void(TObject&, double)> SetFloat;
  std::function<std::string(const TObject&)> GetStr;
  std::function<void(TObject&, const std::string&)> SetStr;
  std::function<TObject*(const TObject&)> GetObj;
  std::function<void(TObject&, TObject*)> SetObj;
  std::function<bool(const TObject&)> IsAssigned;  // events
  std::function<void(TObject&, const TPropInfo&, TEventSink)> Bind;
  std::vector<std::string> ArgNames;  // events: parameter names, Sender first
  // Events: an assigned handler changes what the component does, not only hears of it, so a
  // tracing tool leaves it unassigned unless asked.
  bool ChangesBehaviourFlag = false;

  std::optional<int64_t> OrdDefault;  // declared default of an ordinal property
  // The range of an Integer property's C++ type, so that a value read from text is never
  // silently truncated by the setter.
  int64_t MinOrd = std::numeric_limits<int64_t>::min();
  int64_t MaxOrd = std::numeric_limits<int64_t>::max();
  std::function<bool(const TObject&)> StoredFn;
  bool StoredFlag = true;
  // A password or the like: tools that print property values (the runner) mask it.
  bool SecretFlag = false;

  // Builder-style modifiers used in the declaration lists.
  template <class T>
  TPropInfo& Default(T value) {
    if constexpr (IsTSet<T>::value)
      OrdDefault = static_cast<int64_t>(value.Bits());
    else
      OrdDefault = static_cast<int64_t>(value);
    return *this;
  }
  TPropInfo& Stored(bool stored) {
    StoredFlag = stored;
    return *this;
  }
  TPropInfo& Secret() {
    SecretFlag = true;
    return *this;
  }
  TPropInfo& StoredIf(std::function<bool(const TObject&)> fn) {
    StoredFn = std::move(fn);
    return *this;
  }
  TPropInfo& Args(std::vector<std::string> names) {
    ArgNames = std::move(names);
    return *this;
  }
  TPropInfo& ChangesBehaviour() {
    ChangesBehaviourFlag = true;
    return *this;
  }
  TPropInfo& Type(std::string typeName) {
    TypeName = std::move(typeName);
    return *this;
  }

  bool IsStored(const TObject& obj) const;   // the stored flag or predicate
  bool IsDefault(const TObject& obj) const;  // equal to the declared default (or the empty value)
  bool IsComponentRef() const;               // a class-typed property that names a TComponent
};

class TClassInfo {
 public:
  using Factory = std::function<TObject*(TComponent* owner)>;
  TClassInfo(std::string name, const TClassInfo* parent, Factory create, std::vector<TPropInfo> props);

  const std::string& Name() const { return FName; }
  const TClassInfo* Parent() const { return FParent; }
  bool InheritsFrom(const TClassInfo& other) const;
  // Published properties, inherited ones first, in declaration order.
  const std::vector<const TPropInfo*>& Properties() const { return FAll; }
  const TPropInfo* FindProperty(const std::string& name) const;  // case-insensitive
  bool CanCreate() const { return static_cast<bool>(FCreate); }
  TObject* Create(TComponent* owner) const;  // throws EComponentError when abstract

 private:
  std::string FName;
  const TClassInfo* FParent;
  Factory FCreate;
  std::vector<TPropInfo> FOwn;
  std::vector<const TPropInfo*> FAll;
};

// Classes known by name, for form files and tools.
void RegisterClass(const TClassInfo& info);
// A class known by name whose description (its property table, and its ancestors') is built the
// first time it is looked up or the classes are listed, so that a program that uses a few of
// many registered classes builds only those. `name` is the one its StaticClass() gives.
void RegisterClass(const std::string& name, const TClassInfo& (*describe)());
const TClassInfo* FindClass(const std::string& name);
std::vector<const TClassInfo*> RegisteredClasses();

// A JSON string of UTF-8 bytes: valid UTF-8 as it is, a byte that is not UTF-8 as \uDC80 + (byte - 0x80).
std::string JsonQuote(const std::string& bytes);

namespace detail {

template <class T>
struct FunctionArgs;
template <class... A>
struct FunctionArgs<std::function<void(A...)>> {
  template <class F>
  static std::function<void(A...)> Make(F&& f) {
    return std::function<void(A...)>(std::forward<F>(f));
  }
};

std::string EventArgJson(const TObject* value);
inline std::string EventArgJson(bool value) { return value ? "true" : "false"; }
inline std::string EventArgJson(const std::string& value) { return JsonQuote(value); }
inline std::string EventArgJson(char value) { return JsonQuote(std::string(1, value)); }
template <class T>
requires std::is_arithmetic_v<T> std::string EventArgJson(T value) { return std::to_string(value); }
template <class T>
requires std::is_enum_v<T> std::string EventArgJson(T value) {
  if constexpr (HasEnumTraits<T>::value) return JsonQuote(EnumTraits<T>::Info().NameOf(static_cast<int64_t>(value)));
  return std::to_string(static_cast<int64_t>(value));
}

inline std::string EventArgJson(const TRect& r) {
  return "{\"Left\":" + std::to_string(r.Left) + ",\"Top\":" + std::to_string(r.Top) +
         ",\"Right\":" + std::to_string(r.Right) + ",\"Bottom\":" + std::to_string(r.Bottom) + "}";
}

// A handler that reports its arguments; one that returns a value returns the type's default.
template <class R, class... A>
std::function<R(A...)> MakeTracer(const std::string& event, const std::vector<std::string>& names, TEventSink sink,
                                  std::function<R(A...)>*) {
  return [event, names, sink](A... args) -> R {
    std::vector<TEventArg> out;
    size_t i = 0;
    ((out.push_back({i < names.size() ? names[i] : "Arg" + std::to_string(i), EventArgJson(args)}), ++i), ...);
    sink(event, out);
    if constexpr (!std::is_void_v<R>) return R{};
  };
}

}  // namespace detail

// Declares one published property from its getter and setter (setter may be null for
// read-only nested objects). The kind is derived from the value type.
template <class C, class R, class V>
TPropInfo Property(const char* name, R (C::*get)() const, void (C::*set)(V)) {
  using T = std::remove_cvref_t<R>;
  TPropInfo p;
  p.Name = name;
  p.ReadOnly = set == nullptr;
  auto self = [](const TObject& o) -> const C& { return static_cast<const C&>(o); };
  auto mut = [](TObject& o) -> C& { return static_cast<C&>(o); };
  if constexpr (std::is_same_v<T, bool>) {
    p.Kind = TTypeKind::Boolean, p.TypeName = "Boolean";
    p.GetOrd = [=](const TObject& o) { return int64_t{(self(o).*get)()}; };
    p.SetOrd = [=](TObject& o, int64_t v) { (mut(o).*set)(v != 0); };
  } else if constexpr (std::is_same_v<T, char>) {
    p.Kind = TTypeKind::Char, p.TypeName = "Char";
    p.GetOrd = [=](const TObject& o) { return int64_t{static_cast<unsigned char>((self(o).*get)())}; };
    p.SetOrd = [=](TObject& o, int64_t v) { (mut(o).*set)(static_cast<char>(v)); };
  } else if constexpr (std::is_integral_v<T>) {
    p.Kind = TTypeKind::Integer;
    p.TypeName = std::is_same_v<T, uint8_t> ? "Byte" : "Integer";
    p.MinOrd = static_cast<int64_t>(std::numeric_limits<T>::min());
    if constexpr (sizeof(T) < sizeof(int64_t) || std::is_signed_v<T>)
      p.MaxOrd = static_cast<int64_t>(std::numeric_limits<T>::max());
    p.GetOrd = [=](const TObject& o) { return static_cast<int64_t>((self(o).*get)()); };
    p.SetOrd = [=](TObject& o, int64_t v) { (mut(o).*set)(static_cast<T>(v)); };
  } else if constexpr (std::is_same_v<T, TColor>) {
    p.Kind = TTypeKind::Integer, p.TypeName = "TColor", p.Idents = &ColorIdents();
    p.MinOrd = std::numeric_limits<int32_t>::min(), p.MaxOrd = std::numeric_limits<int32_t>::max();
    p.GetOrd = [=](const TObject& o) { return static_cast<int64_t>((self(o).*get)()); };
    p.SetOrd = [=](TObject& o, int64_t v) { (mut(o).*set)(static_cast<TColor>(v)); };
  } else if constexpr (std::is_enum_v<T>) {
    static_assert(HasEnumTraits<T>::value, "declare the enumeration with KEL_ENUM");
    p.Kind = TTypeKind::Enumeration;
    p.Enum = &EnumTraits<T>::Info();
    p.TypeName = p.Enum->TypeName;
    p.GetOrd = [=](const TObject& o) { return static_cast<int64_t>((self(o).*get)()); };
    p.SetOrd = [=](TObject& o, int64_t v) { (mut(o).*set)(static_cast<T>(v)); };
  } else if constexpr (IsTSet<T>::value) {
    p.Kind = TTypeKind::Set;
    p.Enum = &EnumTraits<typename T::Element>::Info();
    p.TypeName = "set of " + p.Enum->TypeName;
    p.GetOrd = [=](const TObject& o) { return static_cast<int64_t>((self(o).*get)().Bits()); };
    p.SetOrd = [=](TObject& o, int64_t v) { (mut(o).*set)(T::FromBits(static_cast<uint64_t>(v))); };
  } else if constexpr (std::is_floating_point_v<T>) {
    p.Kind = TTypeKind::Float, p.TypeName = "Double";
    p.GetFloat = [=](const TObject& o) { return static_cast<double>((self(o).*get)()); };
    p.SetFloat = [=](TObject& o, double v) { (mut(o).*set)(static_cast<T>(v)); };
  } else if constexpr (std::is_same_v<T, std::string>) {
    p.Kind = TTypeKind::String, p.TypeName = "string";
    p.GetStr = [=](const TObject& o) { return std::string((self(o).*get)()); };
    p.SetStr = [=](TObject& o, const std::string& v) { (mut(o).*set)(v); };
  } else if constexpr (std::is_pointer_v<T>) {
    using Obj = std::remove_cv_t<std::remove_pointer_t<T>>;
    p.Kind = TTypeKind::Class;
    p.PropClass = &Obj::StaticClass();
    p.TypeName = p.PropClass->Name();
    p.GetObj = [=](const TObject& o) -> TObject* { return const_cast<Obj*>((self(o).*get)()); };
    if (set)
      p.SetObj = [=](TObject& o, TObject* v) {
        Obj* typed = v ? dynamic_cast<Obj*>(v) : nullptr;
        if (v && !typed) throw EInvalidCast("invalid class typecast");
        (mut(o).*set)(typed);
      };
  } else {
    // An event: a std::function property.
    p.Kind = TTypeKind::Method, p.TypeName = "TNotifyEvent";
    p.ArgNames = {"Sender"};
    p.IsAssigned = [=](const TObject& o) { return static_cast<bool>((self(o).*get)()); };
    p.Bind = [=](TObject& o, const TPropInfo& info, TEventSink sink) {
      if (!sink) return (mut(o).*set)(T{});
      (mut(o).*set)(detail::MakeTracer(info.Name, info.ArgNames, std::move(sink), static_cast<T*>(nullptr)));
    };
  }
  return p;
}

// A read-only nested object (its own properties are set in place).
template <class C, class R>
TPropInfo Property(const char* name, R (C::*get)() const, std::nullptr_t) {
  return Property(name, get, static_cast<void (C::*)(R)>(nullptr));
}

}  // namespace kel
