/*
 * Turns a stop's "paint" lines into items and makes a page setup dialog draw them through its two
 * paint events. ParsePaintItem checks the element name, kind and colour when the stop is read, so
 * the handlers that AssignSamplePage installs can draw without checking. The OnPaintPage handler
 * keeps its own copy of the items but only a reference to `out`, so `out` must outlive the
 * dialog's painting.
 */
#include "apps/keldialogs/TourPaint.h"

#include <algorithm>
#include <ostream>

#include "shell/KELTPSDialog.h"

namespace kel::app {

namespace {
// Colour identifiers are tried first, then a number in any base std::stoll accepts with base 0
// (for example "0x80" as hex); anything else becomes EConvertError.
TColor ColorOf(const std::string& name) {
  int64_t value = 0;
  if (ColorIdents().ValueOf(name, value)) return static_cast<TColor>(value);
  try {
    return static_cast<TColor>(std::stoll(name, nullptr, 0));
  } catch (const std::exception&) {
    throw EConvertError("unknown colour " + name);
  }
}
}  // namespace

TPaintItem ParsePaintItem(const std::string& line) {
  const size_t a = line.find(' ');
  // With no first space, b stays npos, so one check covers both missing separators; "pwMargins
  // frame" has one space and fails.
  const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
  if (b == std::string::npos) throw EConvertError("paint needs WHAT KIND VALUE");
  // Value keeps everything after the second space, so quoted text may itself contain spaces.
  TPaintItem item{line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)};
  if (EnumTraits<TKELPaintWhat>::Info().IndexOf(item.What) < 0)
    throw EConvertError("unknown part of the sample page " + item.What);
  if (item.Kind == "text") {
    if (item.Value.size() < 2 || item.Value.front() != '"' || item.Value.back() != '"')
      throw EConvertError("paint ... text needs its text in double quotes");
    item.Value = item.Value.substr(1, item.Value.size() - 2);
  } else if (item.Kind == "frame" || item.Kind == "fill") {
    // The colour is converted only so a bad one throws while the stop is read, not while the page
    // paints.
    ColorOf(item.Value);
  } else {
    throw EConvertError("paint draws text, frame or fill, not " + item.Kind);
  }
  return item;
}

void AssignSamplePage(TComponent& component, const std::vector<TPaintItem>& items, std::ostream& out) {
  auto* dialog = dynamic_cast<TKELPageSetupDialog*>(&component);
  if (!dialog) throw EInvalidOperation("paint lines need a page setup dialog, not " + component.ClassName());
  // This handler only traces the event; its result is always false.
  dialog->SetOnInitPaintPage([&out](TObject*, int16_t paper, TKELPaperType type, TKELPaperOrientation orientation,
                                    TKELPrinterType, PKELDlgData) {
    out << "   event OnInitPaintPage(PaperSize=" << paper
        << ", PaperType=" << EnumTraits<TKELPaperType>::Info().NameOf(type)
        << ", PaperOrientation=" << EnumTraits<TKELPaperOrientation>::Info().NameOf(orientation)
        << "): the application paints its own page\n";
    return false;
  });
  dialog->SetOnPaintPage([items, &out](TObject*, TKELPaintWhat what, TCanvas* canvas, TRect rect) {
    const std::string name = EnumTraits<TKELPaintWhat>::Info().NameOf(what);
    bool drawn = false;
    // Text starts one pixel below the element's top and moves down one line per text item; line is
    // at least 1, so y always advances.
    int y = rect.Top + 1;
    canvas->Font()->SetSize(5);
    const int line = std::max(canvas->TextHeight("Wg"), 1);
    for (const auto& item : items) {
      if (item.What != name) continue;
      drawn = true;
      if (item.Kind == "fill") {
        canvas->Brush()->SetStyle(bsSolid), canvas->Brush()->SetColor(ColorOf(item.Value));
        canvas->FillRect(rect);
      } else if (item.Kind == "frame") {
        canvas->Brush()->SetStyle(bsClear), canvas->Pen()->SetColor(ColorOf(item.Value));
        canvas->Rectangle(rect);
      } else if (y + line <= rect.Bottom) {
        canvas->TextOut(rect.Left + 1, y, item.Value);
        y += line;
      }
    }
    if (drawn) out << "   event OnPaintPage(PaintWhat=" << name << "): painted by the application\n";
    // True only when at least one item named this element, so elements without items keep the
    // dialog's own drawing.
    return drawn;
  });
}

}  // namespace kel::app
