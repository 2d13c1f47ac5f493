// Test components shared by the form-file tests and the form-file fuzzer: one published property
// of every kind the reflection knows, and a nested persistent object with its own nested parts.
#pragma once
#include <string>
#include <vector>

#include "host/graphics/Graphics.h"
#include "host/objects/Strings.h"

namespace kel {

// A component with a published property of every kind the reflection knows.
enum TProbeMood : uint8_t { pmCalm, pmBusy, pmAngry };
// The names are listed in the order of the enumerators pmCalm, pmBusy, pmAngry.
KEL_ENUM(TProbeMood, "pmCalm", "pmBusy", "pmAngry");

// Persistent object nested inside TEveryKind, which itself holds a font and a string list. It
// gives the form-file tests an object property whose value has object properties of its own.
class TProbeParts : public TPersistent {
  KEL_CLASS(TProbeParts)
 public:
  // Font and Lines are created here and deleted in the destructor. The pointers never change, so
  // SetFont copies into the existing font with Assign.
  TProbeParts() : FFont(new TFont), FLines(new TStringList) {}
  ~TProbeParts() override {
    delete FFont;
    delete FLines;
  }
  TFont* Font() const { return FFont; }
  void SetFont(const TFont* v) { FFont->Assign(v); }
  TStrings* Lines() const { return FLines; }
  int Depth() const { return FDepth; }
  void SetDepth(int v) { FDepth = v; }

 private:
  TFont* FFont;
  TStrings* FLines;
  // Starts at 1 to agree with Default(1) in the registration, so a fresh object's depth equals its
  // declared default.
  int FDepth = 1;
};

// Lines is registered with a nullptr setter, so the reflection can reach that list only through
// its getter. Font has a setter but no Default.
inline KEL_DEFINE_CLASS(TProbeParts, TPersistent,
                        Property("Depth", &TProbeParts::Depth, &TProbeParts::SetDepth).Default(1),
                        Property("Font", &TProbeParts::Font, &TProbeParts::SetFont),
                        Property("Lines", &TProbeParts::Lines, nullptr))

    class TEveryKind : public TComponent {
  // Every setter that calls Log appends to Calls, which lets tests see which setters ran and
  // whether loading was in progress at the time.
  KEL_CLASS(TEveryKind)
 public:
  // Shared by all instances: the constructor adds one and the destructor removes one, so a test
  // can compare it before and after to see that every instance built was freed.
  static inline int Alive = 0;
  // Allocates the six owned sub-objects. Each setter for them copies the value into the existing
  // object with Assign instead of replacing the pointer.
  explicit TEveryKind(TComponent* AOwner)
      : TComponent(AOwner),
        FFonts(new TFont),
        FTips(new TStringList),
        FGlyph(new TBitmap),
        FIcon(new TIcon),
        FPicture(new TPicture),
        FParts(new TProbeParts) {
    ++Alive;
  }
  ~TEveryKind() override {
    --Alive;
    delete FFonts;
    delete FTips;
    delete FGlyph;
    delete FIcon;
    delete FPicture;
    delete FParts;
  }

  int32_t Count() const { return FCount; }
  // Log adds "!" outside loading, so a set made by the reader records "Count" and a direct call
  // records "Count!".
  void SetCount(int32_t v) { FCount = v, Log("Count"); }
  int32_t Plain() const { return FPlain; }  // an Integer without a declared default
  void SetPlain(int32_t v) { FPlain = v; }
  uint8_t Small() const { return FSmall; }
  void SetSmall(uint8_t v) { FSmall = v; }
  int16_t Short() const { return FShort; }
  void SetShort(int16_t v) { FShort = v; }
  char Letter() const { return FLetter; }
  void SetLetter(char v) { FLetter = v; }
  bool Flag() const { return FFlag; }
  void SetFlag(bool v) { FFlag = v; }
  TProbeMood Mood() const { return FMood; }
  void SetMood(TProbeMood v) { FMood = v; }
  TFontStyles Styles() const { return FStyles; }
  void SetStyles(TFontStyles v) { FStyles = v; }
  double Ratio() const { return FRatio; }
  void SetRatio(double v) { FRatio = v; }
  const std::string& Text() const { return FText; }
  void SetText(const std::string& v) { FText = v, Log("Text"); }
  TColor Shade() const { return FShade; }
  void SetShade(TColor v) { FShade = v; }
  TFont* Fonts() const { return FFonts; }
  void SetFonts(const TFont* v) { FFonts->Assign(v); }
  TStrings* Tips() const { return FTips; }
  void SetTips(const TStrings* v) { FTips->Assign(v), Log("Tips"); }
  TBitmap* Glyph() const { return FGlyph; }
  void SetGlyph(const TBitmap* v) { FGlyph->Assign(v), Log("Glyph"); }
  TIcon* Icon() const { return FIcon; }
  void SetIcon(const TIcon* v) { FIcon->Assign(v); }
  TPicture* Picture() const { return FPicture; }
  void SetPicture(const TPicture* v) { FPicture->Assign(v); }
  // Registered with a nullptr setter, like TProbeParts::Lines.
  TProbeParts* Parts() const { return FParts; }
  TComponent* Buddy() const { return FBuddy; }
  // Moves the free-notification link from the old buddy to the new one, so Notification can clear
  // FBuddy if the buddy is freed. It logs "Buddy:loading" during loading and "Buddy:live!" outside
  // it.
  void SetBuddy(TComponent* v) {
    if (FBuddy) FBuddy->RemoveFreeNotification(this);
    FBuddy = v;
    if (FBuddy) FBuddy->FreeNotification(this);
    Log(std::string("Buddy:") + (Loading() ? "loading" : "live"));
  }
  const TNotifyEvent& OnPing() const { return FOnPing; }
  void SetOnPing(TNotifyEvent e) { FOnPing = std::move(e); }

  // Records the buddy's name, or "-" if none is set, when Loaded runs, showing whether Buddy was
  // already assigned at that point.
  void Loaded() override {
    TComponent::Loaded();
    Log("Loaded:" + std::string(FBuddy ? FBuddy->Name() : "-"));
  }
  std::vector<std::string> Calls;
  bool FailLoaded = false;

 protected:
  // Drops the reference when the buddy announces its removal, so FBuddy never points at a freed
  // component.
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FBuddy) FBuddy = nullptr;
  }

 private:
  // Appends "!" whenever Loading() is false.
  void Log(const std::string& what) { Calls.push_back(what + (Loading() ? "" : "!")); }
  // The initial values match the Default(...) values in the registration: Count 7, Small 0, Short
  // 0, Letter 'a', Flag false, Mood pmCalm, Shade clBtnFace. Plain and Ratio have no declared
  // default.
  int32_t FCount = 7, FPlain = 0;
  uint8_t FSmall = 0;
  int16_t FShort = 0;
  char FLetter = 'a';
  bool FFlag = false;
  TProbeMood FMood = pmCalm;
  TFontStyles FStyles;
  double FRatio = 0;
  std::string FText;
  TColor FShade = clBtnFace;
  TFont* FFonts;
  TStrings* FTips;
  TBitmap* FGlyph;
  TIcon* FIcon;
  TPicture* FPicture;
  TProbeParts* FParts;
  TComponent* FBuddy = nullptr;
  TNotifyEvent FOnPing;
};

using EK = TEveryKind;
// Properties are registered in this order. Parts has no setter, and Plain, Ratio, Text, the object
// properties, Buddy and OnPing carry no Default.
inline KEL_DEFINE_CLASS(TEveryKind, TComponent, Property("Count", &EK::Count, &EK::SetCount).Default(7),
                        Property("Plain", &EK::Plain, &EK::SetPlain),
                        Property("Small", &EK::Small, &EK::SetSmall).Default(0),
                        Property("Short", &EK::Short, &EK::SetShort).Default(0),
                        Property("Letter", &EK::Letter, &EK::SetLetter).Default('a'),
                        Property("Flag", &EK::Flag, &EK::SetFlag).Default(false),
                        Property("Mood", &EK::Mood, &EK::SetMood).Default(pmCalm),
                        Property("Styles", &EK::Styles, &EK::SetStyles).Default(TFontStyles{}),
                        Property("Ratio", &EK::Ratio, &EK::SetRatio), Property("Text", &EK::Text, &EK::SetText),
                        Property("Shade", &EK::Shade, &EK::SetShade).Default(clBtnFace),
                        Property("Fonts", &EK::Fonts, &EK::SetFonts), Property("Tips", &EK::Tips, &EK::SetTips),
                        Property("Glyph", &EK::Glyph, &EK::SetGlyph), Property("Icon", &EK::Icon, &EK::SetIcon),
                        Property("Picture", &EK::Picture, &EK::SetPicture), Property("Parts", &EK::Parts, nullptr),
                        Property("Buddy", &EK::Buddy, &EK::SetBuddy), Property("OnPing", &EK::OnPing, &EK::SetOnPing))

}  // namespace kel
