// The desktop's own open, save, font and colour dialogs, for a person at the screen.
#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QStringList>

#include "host/dialogs/DesktopDialogs.h"
#include "platforms/qt/QtInternal.h"

namespace kel::qt {

namespace {

// "Text|*.txt;*.log|All Files|*.*" as Qt writes it: "Text (*.txt *.log)", "All Files (*)".
QStringList NameFilters(const std::string& filter) {
  QStringList out;
  const QStringList parts = ToQ(filter).split('|');
  // Parts are read in caption-then-patterns pairs, so a trailing caption with no patterns is
  // dropped: "Text|*.txt|Odd" yields only "Text (*.txt)", and an empty filter yields an empty
  // list.
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
    QString patterns = parts[i + 1];
    // The model separates patterns with semicolons, Qt with spaces: "*.txt;*.log" becomes "*.txt
    // *.log".
    patterns.replace(';', ' ');
    // "*.*" means every file, also those without a dot in their name.
    if (patterns.trimmed() == "*.*") patterns = "*";
    out << parts[i] + " (" + patterns + ")";
  }
  return out;
}

bool RunFileDialog(TOpenDialog& d, bool save) {
  QFileDialog dialog(nullptr, ToQ(d.Title()), ToQ(d.InitialDir()));
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // Saving, or opening without `ofFileMustExist`, accepts any name; only an open dialog with
  // `ofFileMustExist` restricts the choice to an existing file.
  dialog.setFileMode(save || !d.Options().Contains(ofFileMustExist) ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  const QStringList filters = NameFilters(d.Filter());
  if (!filters.isEmpty()) {
    dialog.setNameFilters(filters);
    // `FilterIndex` counts from 1, and 0 or below is treated as 1; an index past the end falls
    // back to the first filter, so index 5 with two filters selects `filters.front()`.
    dialog.selectNameFilter(filters.value(std::max(d.FilterIndex(), 1) - 1, filters.front()));
  }
  if (!d.FileName().empty()) dialog.selectFile(ToQ(d.FileName()));
  // On cancel or an empty selection, the model's file name stays as it was; otherwise only the
  // first selected file is kept.
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  d.SetFileName(FromQ(dialog.selectedFiles().front()));
  return true;
}

bool RunFontDialog(TFontDialog& d) {
  bool ok = false;
  const QFont chosen = QFontDialog::getFont(&ok, ToQFont(*d.Font()), nullptr);
  if (!ok) return false;
  // The model's style is rebuilt from the four flags the dialog reports, not merged into the old
  // style.
  TFontStyles style;
  if (chosen.bold()) style.Include(fsBold);
  if (chosen.italic()) style.Include(fsItalic);
  if (chosen.underline()) style.Include(fsUnderline);
  if (chosen.strikeOut()) style.Include(fsStrikeOut);
  d.Font()->SetName(FromQ(chosen.family()));
  // `pointSize()` can report -1 for a font sized in pixels, so the size is clamped to at least 1.
  d.Font()->SetSize(std::max(chosen.pointSize(), 1));
  d.Font()->SetStyle(style);
  return true;
}

bool RunColorDialog(TColorDialog& d) {
  const QColor c = QColorDialog::getColor(ToQColor(d.Color()), nullptr);
  // An invalid colour means the dialog was cancelled, and the model's colour is left unchanged.
  if (!c.isValid()) return false;
  // Red goes in the low byte, green in the next and blue in the third: (255, 128, 0) packs to
  // 0x0080FF.
  d.SetColor(static_cast<TColor>(c.red() | c.green() << 8 | c.blue() << 16));
  return true;
}

}  // namespace

bool RunQtCommonDialog(TDesktopDialog& dialog) {
  ShowPendingWindows();
  // A save dialog is tried before an open dialog because `RunFileDialog` takes a `TOpenDialog&`
  // and is also given the save dialog.
  if (auto* save = dynamic_cast<TSaveDialog*>(&dialog)) return RunFileDialog(*save, true);
  if (auto* open = dynamic_cast<TOpenDialog*>(&dialog)) return RunFileDialog(*open, false);
  if (auto* font = dynamic_cast<TFontDialog*>(&dialog)) return RunFontDialog(*font);
  if (auto* color = dynamic_cast<TColorDialog*>(&dialog)) return RunColorDialog(*color);
  // Any other kind of dialog throws `EInvalidOperation` naming its kind; nothing is shown.
  throw EInvalidOperation("the " + dialog.Kind() + " dialog has no desktop dialog on Qt");
}

}  // namespace kel::qt
