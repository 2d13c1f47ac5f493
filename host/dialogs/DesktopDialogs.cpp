/*
 * Runs the desktop dialogs for opening and saving files, choosing a font and choosing a colour,
 * answered either by an input source or by the platform. Execute captures the settings as the
 * dialog opens, runs RunDesktopDialog through TaskModalDialog, then reports the settings and the
 * answer as one JSON object. Each Answer takes the answer as words, checks them against the
 * dialog's options and stores the result only when every check passes. Anything unusable throws
 * EScriptError through Refuse. Platform::RunCommonDialog, defined here, throws, so a dialog can
 * only be answered when an input source is present.
 */
#include "host/dialogs/DesktopDialogs.h"

#include <charconv>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "host/base/Exceptions.h"
#include "host/base/SysUtils.h"
#include "host/controls/Forms.h"
#include "host/dialogs/DialogReport.h"

namespace kel {

namespace {

// Declared noreturn, so code after a failed check can assume the check passed.
[[noreturn]] void Refuse(const TDesktopDialog& d, const std::string& why) {
  throw EScriptError("the " + d.Kind() + " dialog refuses the answer: " + why);
}

// A whole number, decimal or $hex; one that does not fit in 64 bits is refused, never wrapped.
int64_t ParseNumber(const TDesktopDialog& d, const std::string& word) {
  // A leading $ selects base 16 and is skipped. from_chars accepts a leading '-' but not '+' or
  // "0x".
  const bool hex = !word.empty() && word[0] == '$';
  const char* first = word.data() + (hex ? 1 : 0);
  const char* last = word.data() + word.size();
  int64_t v = 0;
  const auto [end, ec] = std::from_chars(first, last, v, hex ? 16 : 10);
  // Refused when there are no digits ("" or "$" alone), when characters remain after the digits
  // such as "12a", or on any error other than overflow, which gets its own message next.
  if (first == last || end != last || (ec != std::errc() && ec != std::errc::result_out_of_range))
    Refuse(d, "'" + BriefText(word) + "' is not a number");
  if (ec == std::errc::result_out_of_range) Refuse(d, "'" + BriefText(word) + "' is out of range");
  return v;
}

}  // namespace

KEL_DEFINE_CLASS(TDesktopDialog, TCommonDialog)

namespace {
// The dialog function of a desktop dialog: the input source's answer, or the platform's dialog.
BOOL RunDesktopDialog(TDesktopDialog* dialog) {
  TInputSource* input = Application->InputSource();
  return input ? input->AnswerDesktopDialog(*dialog) : CurrentPlatform().RunCommonDialog(*dialog);
}
}  // namespace

bool TDesktopDialog::Execute() {
  const std::string settings = SettingsJson();  // as the dialog opened, before the answer
  // A nonzero BOOL from the dialog function means confirmed.
  const bool confirmed = TaskModalDialog(&RunDesktopDialog, *this) != 0;
  // The settings text begins with its own comma, so it follows the kind directly; an unconfirmed
  // dialog reports "answer":null.
  ReportDialog("{\"dialog\":" + JsonQuote(Kind()) + settings +
               ",\"answer\":" + (confirmed ? AnswerJson() : std::string("null")) + "}");
  return confirmed;
}

KEL_DEFINE_CLASS(
    TOpenDialog, TDesktopDialog, Property("DefaultExt", &TOpenDialog::DefaultExt, &TOpenDialog::SetDefaultExt),
    Property("FileName", &TOpenDialog::FileName, &TOpenDialog::SetFileName),
    Property("Filter", &TOpenDialog::Filter, &TOpenDialog::SetFilter),
    Property("FilterIndex", &TOpenDialog::FilterIndex, &TOpenDialog::SetFilterIndex).Default(1),
    Property("InitialDir", &TOpenDialog::InitialDir, &TOpenDialog::SetInitialDir),
    Property("Options", &TOpenDialog::Options, &TOpenDialog::SetOptions).Default(TOpenOptions{ofHideReadOnly}),
    Property("Title", &TOpenDialog::Title, &TOpenDialog::SetTitle))

TOpenDialog::TOpenDialog(TComponent* AOwner) : TDesktopDialog(AOwner) {}

void TOpenDialog::Answer(const std::vector<std::string>& words) {
  if (words.size() != 1) Refuse(*this, "give one file name");
  namespace fs = std::filesystem;
  fs::path path = words[0];
  // A relative name is resolved against InitialDir when one is set.
  if (path.is_relative() && !FInitialDir.empty()) path = fs::path(FInitialDir) / path;
  std::error_code ec;
  // The error_code overload makes an unreadable path count as "not a folder" instead of throwing.
  if (fs::is_directory(path, ec)) Refuse(*this, path.string() + " is a folder");
  // A bare name such as "a.txt" with no InitialDir is checked against the current folder ".".
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if ((FOptions.Contains(ofPathMustExist) || FOptions.Contains(ofFileMustExist)) && !fs::is_directory(folder, ec))
    Refuse(*this, "the folder " + folder.string() + " does not exist");
  // A path that NonFileKind names as some other kind is refused only under ofFileMustExist.
  if (const std::string kind = NonFileKind(path.string()); !kind.empty() && FOptions.Contains(ofFileMustExist))
    Refuse(*this, path.string() + " is " + kind + ", not a file");
  if (FOptions.Contains(ofFileMustExist) && !FileExists(path.string()))
    Refuse(*this, "the file " + path.string() + " does not exist");
  // Stored only after every check passes, so a refused answer keeps the previous FileName.
  FFileName = path.string();
}

std::string TOpenDialog::SettingsJson() const {
  return ",\"Title\":" + JsonQuote(FTitle) + ",\"Filter\":" + JsonQuote(FFilter) + ",\"Options\":" + SetJson(FOptions) +
         ",\"FileName\":" + JsonQuote(FFileName);
}

std::string TOpenDialog::AnswerJson() const { return JsonQuote(FFileName); }

KEL_DEFINE_CLASS(TSaveDialog, TOpenDialog)

KEL_DEFINE_CLASS(
    TFontDialog, TDesktopDialog, Property("Font", &TFontDialog::Font, &TFontDialog::SetFont),
    Property("Device", &TFontDialog::Device, &TFontDialog::SetDevice).Default(fdScreen),
    Property("MinFontSize", &TFontDialog::MinFontSize, &TFontDialog::SetMinFontSize).Default(0),
    Property("MaxFontSize", &TFontDialog::MaxFontSize, &TFontDialog::SetMaxFontSize).Default(0),
    Property("Options", &TFontDialog::Options, &TFontDialog::SetOptions).Default(TFontDialogOptions{fdEffects}))

TFontDialog::TFontDialog(TComponent* AOwner) : TDesktopDialog(AOwner), FFont(std::make_unique<TFont>()) {}
TFontDialog::~TFontDialog() = default;

void TFontDialog::Answer(const std::vector<std::string>& words) {
  // Two to four words: a family, a size, and at most two style words.
  if (words.size() < 2 || words.size() > 4) Refuse(*this, "give a family, a size and optionally bold and italic");
  if (words[0].empty()) Refuse(*this, "the family is empty");
  const int64_t size = ParseNumber(*this, words[1]);
  if (size <= 0) Refuse(*this, "the size must be above 0");
  // The accepted size runs from 1 to kMaxDrawnSize.
  if (size > TFont::kMaxDrawnSize)
    Refuse(*this, "the size " + std::to_string(size) + " is above " + std::to_string(TFont::kMaxDrawnSize) +
                      ", the largest that text is drawn at");
  // Limits apply only with fdLimitSize, and a bound of 0 leaves that side open: with min 8 and max
  // 0, 6 is refused and any size from 8 up to kMaxDrawnSize passes.
  if (FOptions.Contains(fdLimitSize) &&
      ((FMinFontSize > 0 && size < FMinFontSize) || (FMaxFontSize > 0 && size > FMaxFontSize)))
    Refuse(*this, "the size is outside " + std::to_string(FMinFontSize) + " to " + std::to_string(FMaxFontSize));
  TFontStyles style;
  for (size_t i = 2; i < words.size(); ++i) {
    if (SameText(words[i], "bold"))
      style.Include(fsBold);
    else if (SameText(words[i], "italic"))
      style.Include(fsItalic);
    else
      Refuse(*this, "'" + words[i] + "' is neither bold nor italic");
  }
  // The font is changed only after every word has been checked.
  FFont->SetName(words[0]);
  FFont->SetSize(static_cast<int>(size));
  FFont->SetStyle(style);
}

std::string TFontDialog::SettingsJson() const {
  return ",\"Device\":" + JsonQuote(EnumTraits<TFontDialogDevice>::Info().NameOf(FDevice)) +
         ",\"MinFontSize\":" + std::to_string(FMinFontSize) + ",\"MaxFontSize\":" + std::to_string(FMaxFontSize) +
         ",\"Options\":" + SetJson(FOptions);
}

std::string TFontDialog::AnswerJson() const {
  return "{\"Name\":" + JsonQuote(FFont->Name()) + ",\"Size\":" + std::to_string(FFont->Size()) +
         ",\"Style\":" + SetJson(FFont->Style()) + "}";
}

KEL_DEFINE_CLASS(TColorDialog, TDesktopDialog,
                 Property("Color", &TColorDialog::Color, &TColorDialog::SetColor).Default(clBlack),
                 Property("Options", &TColorDialog::Options, &TColorDialog::SetOptions).Default(TColorDialogOptions{}))

void TColorDialog::Answer(const std::vector<std::string>& words) {
  if (words.size() != 1) Refuse(*this, "give one colour");
  const std::string& w = words[0];
  int64_t named = 0;
  // A colour name is tried first, before the # and number forms.
  if (ColorIdents().ValueOf(w, named)) {
    FColor = static_cast<TColor>(named);
  } else if (w.size() == 7 && w[0] == '#') {
    const int64_t rgb = ParseNumber(*this, "$" + w.substr(1));
    // #RRGGBB is read as hex, then red and blue are swapped so red sits in the low byte: "#112233"
    // reads $112233 and stores $332211.
    FColor = static_cast<TColor>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
  } else {
    // A colour is 32 bits: a decimal Integer, or $hex up to $FFFFFFFF (the bit pattern of a
    // negative system colour).
    const int64_t v = ParseNumber(*this, w);
    const bool fits = w[0] == '$' ? v <= int64_t{UINT32_MAX} : v >= INT32_MIN && v <= INT32_MAX;
    if (!fits) Refuse(*this, "'" + BriefText(w) + "' is out of range for a colour");
    // Casting through uint32_t keeps the bit pattern, so $FFFFFFFF becomes -1.
    FColor = static_cast<TColor>(static_cast<int32_t>(static_cast<uint32_t>(v)));
  }
}

std::string TColorDialog::SettingsJson() const { return ",\"Options\":" + SetJson(FOptions); }

std::string TColorDialog::AnswerJson() const {
  const std::string* name = ColorIdents().NameOf(FColor);
  // Named colours are written by name; all others are written as signed decimal, matching what
  // Answer accepts.
  return name ? JsonQuote(*name) : std::to_string(static_cast<int32_t>(FColor));
}

bool Platform::RunCommonDialog(TDesktopDialog& dialog) {
  // The default platform always throws, naming the script step that would have answered the
  // dialog.
  throw EScriptError("no one is there to answer: the " + dialog.Kind() +
                     " dialog waits for an answer and no script runs (a step 'answer " + dialog.Kind() +
                     " ...' answers it)");
}

}  // namespace kel
