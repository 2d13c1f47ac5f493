// Feeds arbitrary bytes to the form-file reader. Every input must either raise EFormFileError or
// give a component whose written text reads back to the very same text; anything else (a crash,
// a hang, a leak, another exception) is a finding.
//
//   make fuzz                      # builds with clang and runs for a minute on fuzz/corpus
//   build-fuzz/fuzz/form_file_fuzz -max_total_time=600 fuzz/corpus
//
// An input that starts with "set " is "set PATH=VALUE" for SetPropertyText instead.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "KELDialogs.h"
#include "host/FormFiles.h"
#include "host/Strings.h"
#include "platforms/Select.h"

namespace kel {

// One published property of each kind, so that every value reader is reached.
enum TFuzzMood : uint8_t { fmCalm, fmBusy, fmAngry };
KEL_ENUM(TFuzzMood, "fmCalm", "fmBusy", "fmAngry");

class TFuzzProbe : public TComponent {
  KEL_CLASS(TFuzzProbe)
 public:
  explicit TFuzzProbe(TComponent* AOwner)
      : TComponent(AOwner), FFont(new TFont), FLines(new TStringList), FGlyph(new TBitmap), FPicture(new TPicture) {}
  ~TFuzzProbe() override {
    delete FFont;
    delete FLines;
    delete FGlyph;
    delete FPicture;
  }
  int32_t Count() const { return FCount; }
  void SetCount(int32_t v) { FCount = v; }
  uint8_t Small() const { return FSmall; }
  void SetSmall(uint8_t v) { FSmall = v; }
  char Letter() const { return FLetter; }
  void SetLetter(char v) { FLetter = v; }
  bool Flag() const { return FFlag; }
  void SetFlag(bool v) { FFlag = v; }
  TFuzzMood Mood() const { return FMood; }
  void SetMood(TFuzzMood v) { FMood = v; }
  TFontStyles Styles() const { return FStyles; }
  void SetStyles(TFontStyles v) { FStyles = v; }
  double Ratio() const { return FRatio; }
  void SetRatio(double v) { FRatio = v; }
  const std::string& Text() const { return FText; }
  void SetText(const std::string& v) { FText = v; }
  TColor Shade() const { return FShade; }
  void SetShade(TColor v) { FShade = v; }
  TFont* Font() const { return FFont; }
  void SetFont(const TFont* v) { FFont->Assign(v); }
  TStrings* Lines() const { return FLines; }
  void SetLines(const TStrings* v) { FLines->Assign(v); }
  TBitmap* Glyph() const { return FGlyph; }
  void SetGlyph(const TBitmap* v) { FGlyph->Assign(v); }
  TPicture* Picture() const { return FPicture; }
  void SetPicture(const TPicture* v) { FPicture->Assign(v); }
  TComponent* Buddy() const { return FBuddy; }
  void SetBuddy(TComponent* v) {
    if (FBuddy) FBuddy->RemoveFreeNotification(this);
    FBuddy = v;
    if (FBuddy) FBuddy->FreeNotification(this);
  }
  const TNotifyEvent& OnPing() const { return FOnPing; }
  void SetOnPing(TNotifyEvent e) { FOnPing = std::move(e); }

 protected:
  void Notification(TComponent* AComponent, TOperation Operation) override {
    TComponent::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FBuddy) FBuddy = nullptr;
  }

 private:
  int32_t FCount = 0;
  uint8_t FSmall = 0;
  char FLetter = 0;
  bool FFlag = false;
  TFuzzMood FMood = fmCalm;
  TFontStyles FStyles;
  double FRatio = 0;
  std::string FText;
  TColor FShade = clBtnFace;
  TFont* FFont;
  TStrings* FLines;
  TBitmap* FGlyph;
  TPicture* FPicture;
  TComponent* FBuddy = nullptr;
  TNotifyEvent FOnPing;
};

using FP = TFuzzProbe;
KEL_DEFINE_CLASS(TFuzzProbe, TComponent, Property("Count", &FP::Count, &FP::SetCount).Default(0),
                 Property("Small", &FP::Small, &FP::SetSmall), Property("Letter", &FP::Letter, &FP::SetLetter),
                 Property("Flag", &FP::Flag, &FP::SetFlag).Default(false),
                 Property("Mood", &FP::Mood, &FP::SetMood).Default(fmCalm),
                 Property("Styles", &FP::Styles, &FP::SetStyles).Default(TFontStyles{}),
                 Property("Ratio", &FP::Ratio, &FP::SetRatio), Property("Text", &FP::Text, &FP::SetText),
                 Property("Shade", &FP::Shade, &FP::SetShade).Default(clBtnFace),
                 Property("Font", &FP::Font, &FP::SetFont), Property("Lines", &FP::Lines, &FP::SetLines),
                 Property("Glyph", &FP::Glyph, &FP::SetGlyph), Property("Picture", &FP::Picture, &FP::SetPicture),
                 Property("Buddy", &FP::Buddy, &FP::SetBuddy), Property("OnPing", &FP::OnPing, &FP::SetOnPing))

}  // namespace kel

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  kel::platforms::Install("headless");
  kel::RegisterKELClasses();
  for (const kel::TClassInfo* info : {&kel::TComponent::StaticClass(), &kel::TFuzzProbe::StaticClass(),
                                      &kel::TKELDialogComponent::StaticClass(),
                                      &kel::TKELAdvDialogComponent::StaticClass()})
    kel::RegisterClass(*info);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.rfind("set ", 0) == 0) {
    const size_t eq = text.find('=');
    if (eq == std::string::npos) return 0;
    kel::TComponent owner(nullptr);
    auto* probe = new kel::TFuzzProbe(&owner);
    probe->SetName("Probe");
    try {
      kel::SetPropertyText(*probe, text.substr(4, eq - 4), text.substr(eq + 1));
    } catch (const kel::EPropertyError&) {
    } catch (const kel::EFormFileError&) {
    }
    return 0;
  }

  std::unique_ptr<kel::TComponent> first;
  try {
    first.reset(kel::ReadComponent(text, nullptr));
  } catch (const kel::EFormFileError&) {
    return 0;
  }
  // What was read must write and read back unchanged.
  const std::string written = kel::WriteComponent(*first);
  std::unique_ptr<kel::TComponent> second(kel::ReadComponent(written, nullptr));
  if (kel::WriteComponent(*second) != written) std::abort();
  return 0;
}
