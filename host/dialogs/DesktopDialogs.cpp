#include "host/dialogs/DesktopDialogs.h"

#include <filesystem>
#include <utility>

#include "host/base/Exceptions.h"
#include "host/base/SysUtils.h"
#include "host/controls/Forms.h"
#include "host/dialogs/DialogReport.h"

namespace kel {

namespace {

[[noreturn]] void Refuse(const TDesktopDialog& d, const std::string& why) {
  throw EScriptError("the " + d.Kind() + " dialog refuses the answer: " + why);
}

int ParseNumber(const TDesktopDialog& d, const std::string& word) {
  try {
    size_t used = 0;
    int base = 10;
    std::string digits = word;
    if (!digits.empty() && digits[0] == '$') digits.erase(0, 1), base = 16;
    const long long v = std::stoll(digits, &used, base);
    if (used != digits.size()) throw std::invalid_argument(word);
    return static_cast<int>(v);
  } catch (const std::logic_error&) {
    Refuse(d, "'" + word + "' is not a number");
  }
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
  const bool confirmed = TaskModalDialog(&RunDesktopDialog, *this) != 0;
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
  if (path.is_relative() && !FInitialDir.empty()) path = fs::path(FInitialDir) / path;
  std::error_code ec;
  if (fs::is_directory(path, ec)) Refuse(*this, path.string() + " is a folder");
  const fs::path folder = path.has_parent_path() ? path.parent_path() : fs::path(".");
  if ((FOptions.Contains(ofPathMustExist) || FOptions.Contains(ofFileMustExist)) && !fs::is_directory(folder, ec))
    Refuse(*this, "the folder " + folder.string() + " does not exist");
  if (FOptions.Contains(ofFileMustExist) && !FileExists(path.string()))
    Refuse(*this, "the file " + path.string() + " does not exist");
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
  if (words.size() < 2 || words.size() > 4) Refuse(*this, "give a family, a size and optionally bold and italic");
  if (words[0].empty()) Refuse(*this, "the family is empty");
  const int size = ParseNumber(*this, words[1]);
  if (size <= 0) Refuse(*this, "the size must be above 0");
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
  FFont->SetName(words[0]);
  FFont->SetSize(size);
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
  if (ColorIdents().ValueOf(w, named)) {
    FColor = static_cast<TColor>(named);
  } else if (w.size() == 7 && w[0] == '#') {
    const int rgb = ParseNumber(*this, "$" + w.substr(1));
    FColor = static_cast<TColor>(((rgb & 0xFF) << 16) | (rgb & 0xFF00) | ((rgb >> 16) & 0xFF));
  } else {
    FColor = static_cast<TColor>(ParseNumber(*this, w));
  }
}

std::string TColorDialog::SettingsJson() const { return ",\"Options\":" + SetJson(FOptions); }

std::string TColorDialog::AnswerJson() const {
  const std::string* name = ColorIdents().NameOf(FColor);
  return name ? JsonQuote(*name) : std::to_string(static_cast<int32_t>(FColor));
}

bool Platform::RunCommonDialog(TDesktopDialog& dialog) {
  throw EScriptError("no one is there to answer: the " + dialog.Kind() +
                     " dialog waits for an answer and no script runs (a step 'answer " + dialog.Kind() +
                     " ...' answers it)");
}

}  // namespace kel
