// Printing: the global memory table, the device blocks, the printer object, the printer as a
// text device (recorded headless, a real PDF on Qt) and the print dialog.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "host/base/Utf8.h"
#include "host/controls/ChoiceCtrls.h"
#include "host/printing/PrintDialog.h"
#include "host/printing/Printers.h"
#include "platforms/headless/HeadlessPlatform.h"
#include "scripted_run.h"
#include "temp_files.h"

using namespace kel;

namespace {

HeadlessPlatform* Headless() { return dynamic_cast<HeadlessPlatform*>(&CurrentPlatform()); }

// Every test starts with a fresh printer object on the platform's default printer.
class Printing : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Headless()) Headless()->PrinterList = HeadlessPrinters(), Headless()->Jobs.clear();
    SetPrinterObject(std::make_unique<TPrinter>());
    blocks = LiveGlobalBlocks();
  }
  void TearDown() override {
    SetPrinterObject(std::make_unique<TPrinter>());
    EXPECT_EQ(LiveGlobalBlocks(), blocks) << "a global memory block was left allocated";
  }
  size_t blocks = 0;
};

std::vector<TDrawOp> TextOps(const std::vector<TDrawOp>& page) {
  std::vector<TDrawOp> out;
  for (const auto& op : page)
    if (op.Kind == TDrawOp::Text) out.push_back(op);
  return out;
}

}  // namespace

TEST(GlobalMemory, TheHandleTableRefusesWhatWouldBeUndefined) {
  const size_t live = LiveGlobalBlocks();
  const HGLOBAL h = GlobalAlloc(GHND, 16);
  ASSERT_NE(h, 0u);
  EXPECT_EQ(GlobalSize(h), 16u);
  auto* bytes = static_cast<uint8_t*>(GlobalLock(h));
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::count(bytes, bytes + 16, 0), 16) << "GHND blocks start zeroed";
  EXPECT_EQ(GlobalLock(h), bytes) << "a second lock gives the same bytes";
  EXPECT_EQ(GlobalLockCount(h), 2);
  EXPECT_TRUE(GlobalUnlock(h)) << "still locked once";
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  // A lock count never goes below zero.
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), ERROR_NOT_LOCKED);
  EXPECT_EQ(GlobalLockCount(h), 0);

  EXPECT_EQ(GlobalFree(h), 0u);
  EXPECT_EQ(LiveGlobalBlocks(), live);
  // The freed handle, and handles never given out, name nothing: every call refuses them.
  for (HGLOBAL bad : {h, HGLOBAL{0}, HGLOBAL{12345}}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(GlobalFree(bad), bad) << "a double free is refused";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(GlobalLock(bad), nullptr);
    EXPECT_FALSE(GlobalUnlock(bad));
    EXPECT_EQ(GlobalSize(bad), 0u);
  }
  const HGLOBAL next = GlobalAlloc(GHND, 16);
  EXPECT_NE(next, h) << "handles are never reused";
  GlobalFree(next);
  EXPECT_EQ(GlobalAlloc(GHND, GlobalBlockLimit + 1), 0u);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
  EXPECT_EQ(GlobalAlloc(0x1000, 4), 0u) << "unknown flags";
  EXPECT_EQ(LiveGlobalBlocks(), live);
}

TEST(DeviceBlocks, NamesRoundTripInTheirLayout) {
  const HGLOBAL h = AllocDevNames({"drv", "My Printer", "lpt1:", false});
  ASSERT_NE(h, 0u);
  EXPECT_EQ(GlobalSize(h), 8u + 3 + 10 + 5 + 3);
  {
    TGlobalLock lock(h);
    DEVNAMES header;
    std::memcpy(&header, lock.Data(), sizeof header);
    EXPECT_EQ(header.wDriverOffset, 8);  // driver, device, port, in this order
    EXPECT_EQ(header.wDeviceOffset, 12);
    EXPECT_EQ(header.wOutputOffset, 23);
    EXPECT_STREQ(static_cast<const char*>(lock.Data()) + 12, "My Printer");
  }
  TDeviceNames names;
  ASSERT_TRUE(ReadDevNames(h, names));
  EXPECT_EQ(names.Driver, "drv");
  EXPECT_EQ(names.Device, "My Printer");
  EXPECT_EQ(names.Port, "lpt1:");
  GlobalFree(h);
}

TEST(DeviceBlocks, CorruptBlocksAreRefusedNotOverRead) {
  // Each block is exactly as long as its bytes, so ASan sees any read past its end.
  struct Case {
    const char* What;
    std::vector<uint8_t> Bytes;
  };
  const std::vector<Case> cases{
      {"shorter than the header", {8, 0, 9}},
      {"an offset past the end", {8, 0, 10, 0, 40, 0, 0, 0, 'a', 0, 'b', 0}},
      {"an offset inside the header", {2, 0, 10, 0, 10, 0, 0, 0, 'a', 0, 'b', 0}},
      {"a name without its NUL", {8, 0, 10, 0, 10, 0, 0, 0, 'a', 0, 'b', 'c'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.What);
    const HGLOBAL h = GlobalAlloc(GHND, c.Bytes.size());
    std::memcpy(TGlobalLock(h).Data(), c.Bytes.data(), c.Bytes.size());
    TDeviceNames names{"keep", "keep", "keep", false};
    EXPECT_FALSE(ReadDevNames(h, names));
    EXPECT_EQ(names.Device, "keep");
    GlobalFree(h);
  }

  // Device modes: a size field out of range, or claiming more than the block holds.
  const DEVMODEA good = MakeDevMode("P", DMPAPER_A4, true, 2);
  struct ModeCase {
    const char* What;
    size_t BlockSize;
    WORD Size, Extra;
    bool Valid;
  };
  for (const auto& c : {ModeCase{"the whole record", sizeof(DEVMODEA), sizeof(DEVMODEA), 0, true},
                        ModeCase{"an older, shorter record", 64, 64, 0, true},
                        ModeCase{"a size field too small", sizeof(DEVMODEA), 20, 0, false},
                        ModeCase{"a size field too large", 400, 400, 0, false},
                        ModeCase{"driver bytes beyond the block", sizeof(DEVMODEA), sizeof(DEVMODEA), 16, false},
                        ModeCase{"a block shorter than its record", 60, sizeof(DEVMODEA), 0, false}}) {
    SCOPED_TRACE(c.What);
    DEVMODEA m = good;
    m.dmSize = c.Size, m.dmDriverExtra = c.Extra;
    const HGLOBAL h = GlobalAlloc(GHND, c.BlockSize);
    std::memcpy(TGlobalLock(h).Data(), &m, std::min(c.BlockSize, sizeof m));
    DEVMODEA read{};
    EXPECT_EQ(ReadDevMode(h, read), c.Valid);
    if (c.Valid) {
      EXPECT_EQ(read.dmPaperSize, DMPAPER_A4);
      EXPECT_EQ(read.dmOrientation, DMORIENT_LANDSCAPE);
    }
    GlobalFree(h);
  }
}

TEST_F(Printing, ThePrinterObjectOwnsItsDeviceModeAndTakesOverAnother) {
  TPrinter& p = *Printer();
  ASSERT_GT(p.Printers()->Count(), 0);
  char device[80], driver[80], port[80];
  HGLOBAL mode = 0;
  p.GetPrinter(device, driver, port, mode);
  EXPECT_EQ(std::string(device), p.Current().Name);
  ASSERT_NE(mode, 0u);
  DEVMODEA m{};
  ASSERT_TRUE(ReadDevMode(mode, m));
  EXPECT_EQ(m.dmPaperSize, p.Current().DefaultPaper);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(m.dmDeviceName)), p.Current().Name.substr(0, 31));

  // A new block for the same printer: landscape A4, two copies. The old block is freed.
  const size_t before = LiveGlobalBlocks();
  const HGLOBAL next = AllocDevMode(MakeDevMode(device, DMPAPER_A4, true, 2));
  p.SetPrinter(device, driver, port, next);
  EXPECT_EQ(LiveGlobalBlocks(), before) << "one block taken over, one freed";
  EXPECT_EQ(GlobalSize(mode), 0u) << "the old block is gone";
  EXPECT_EQ(p.Paper().Code, DMPAPER_A4);
  EXPECT_EQ(p.Orientation(), TPrinterOrientation::Landscape);
  EXPECT_EQ(p.Copies(), 2);
  HGLOBAL again = 0;
  p.GetPrinter(device, driver, port, again);
  EXPECT_EQ(again, next);

  // An unknown printer or an unreadable block is refused, and the block stays the caller's.
  const HGLOBAL bad = GlobalAlloc(GHND, 4);
  EXPECT_THROW(p.SetPrinter("No Such Printer", "", "", 0), EPrinter);
  EXPECT_THROW(p.SetPrinter(device, driver, port, bad), EPrinter);
  EXPECT_EQ(GlobalFree(bad), 0u);
  EXPECT_EQ(p.Paper().Code, DMPAPER_A4) << "a refused switch changes nothing";
}

// The same three lines, read back from the platform's output: the headless record, or the PDF
// that the Qt platform's PDF printer writes (read with pdftotext).
TEST_F(Printing, ThreeLinesThroughAssignPrnOnPlatform) {
  const std::string pdf = (std::filesystem::temp_directory_path() / "kel-three-lines.pdf").string();
  std::filesystem::remove(pdf);
  if (!Headless()) {
    const int pdfPrinter = Printer()->Printers()->IndexOf("PDF file");
    ASSERT_GE(pdfPrinter, 0) << "the Qt platform always offers the PDF printer";
    Printer()->SetPrinter("PDF file", "pdf", pdf.c_str(), 0);
  }
  TextFile f;
  AssignPrn(f);
  Rewrite(f);
  Printer()->Canvas()->Font()->SetName("Courier");
  Printer()->Canvas()->Font()->SetSize(12);
  Writeln(f, "First line");
  Writeln(f, "Second line");
  Writeln(f, "Third line");
  CloseFile(f);
  EXPECT_FALSE(Printer()->Printing());

  if (Headless()) {
    ASSERT_EQ(Headless()->Jobs.size(), 1u);
    const auto& job = Headless()->Jobs[0];
    EXPECT_TRUE(job.Ended);
    ASSERT_EQ(job.Pages.size(), 1u);
    const auto lines = TextOps(job.Pages[0]);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].Str, "First line");
    EXPECT_EQ(lines[2].Str, "Third line");
    EXPECT_EQ(lines[1].Font.Name, "Courier");
    EXPECT_EQ(lines[1].Font.Size, 12);
    EXPECT_LT(lines[0].Rect.Top, lines[1].Rect.Top);
    return;
  }
  ASSERT_TRUE(std::filesystem::exists(pdf));
  const std::string txt = pdf + ".txt";
  ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + txt + "'").c_str()), 0) << "pdftotext (poppler-utils)";
  std::ifstream in(txt);
  std::vector<std::string> lines;
  int pages = 1;
  for (std::string line; std::getline(in, line);) {
    pages += static_cast<int>(std::count(line.begin(), line.end(), '\f'));
    std::erase(line, '\f');
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (!line.empty()) lines.push_back(line.substr(line.find_first_not_of(' ')));
  }
  EXPECT_EQ(lines, (std::vector<std::string>{"First line", "Second line", "Third line"}));
  EXPECT_LE(pages, 2) << "one page (pdftotext ends the last page with a form feed)";
  std::filesystem::remove(pdf);
  std::filesystem::remove(txt);
}

// A PDF whose writes fail part-way (a full disk; here a limit on the size of files) is an error
// of the print job, and leaves no half document behind: an earlier file of that name stays as it
// was, byte for byte.
TEST_F(Printing, APdfCutShortIsAnErrorAndLeavesTheEarlierFileOnPlatform) {
  if (Headless()) GTEST_SKIP() << "writes a PDF through the Qt platform";
  const std::string pdf = (std::filesystem::temp_directory_path() / "kel-cut-short.pdf").string();
  const std::string earlier = "%PDF-1.4 the earlier printout\n%%EOF\n";
  std::ofstream(pdf, std::ios::binary) << earlier;
  Printer()->SetPrinter("PDF file", "pdf", pdf.c_str(), 0);
  TextFile f;
  AssignPrn(f);
  Rewrite(f);
  for (int i = 0; i < 40; ++i) Writeln(f, "A line of the document, number " + std::to_string(i));
  struct rlimit old {};
  ::getrlimit(RLIMIT_FSIZE, &old);
  auto oldSignal = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  small.rlim_cur = 2048;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  bool failed = false;
  try {
    CloseFile(f);
  } catch (const EInOutError&) {
    failed = true;
  }
  ::setrlimit(RLIMIT_FSIZE, &old);
  ::signal(SIGXFSZ, oldSignal);
  EXPECT_TRUE(failed) << "a PDF cut short at 2 KiB was reported as printed";
  EXPECT_FALSE(Printer()->Printing());
  std::ifstream in(pdf, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), earlier) << "the earlier printout was changed";
  std::filesystem::remove(pdf);
}

TEST_F(Printing, ALongTextBreaksIntoPagesAtTheLineThatNoLongerFits) {
  if (!Headless()) GTEST_SKIP() << "reads the headless record";
  TextFile f;
  AssignPrn(f);
  Rewrite(f);
  const int lineHeight = Printer()->Canvas()->TextHeight("Wg");
  const TRect area = Printer()->TextArea();
  const int perPage = area.Height() / lineHeight;
  ASSERT_GT(perPage, 10);
  for (int i = 0; i < 2 * perPage + 1; ++i) Writeln(f, "line " + std::to_string(i));
  Write(f, "a last line without its break");
  CloseFile(f);
  const auto& job = Headless()->Jobs.at(0);
  ASSERT_EQ(job.Pages.size(), 3u);
  EXPECT_EQ(TextOps(job.Pages[0]).size(), static_cast<size_t>(perPage));
  EXPECT_EQ(TextOps(job.Pages[1]).front().Str, "line " + std::to_string(perPage));
  EXPECT_EQ(TextOps(job.Pages[1]).front().Rect.Top, area.Top) << "a new page starts at its top margin";
  EXPECT_EQ(TextOps(job.Pages[2]).back().Str, "a last line without its break");
  EXPECT_LE(TextOps(job.Pages[0]).back().Rect.Top + lineHeight, area.Bottom);

  // A form feed starts a page; tabs are expanded.
  Headless()->Jobs.clear();
  Rewrite(f);
  Write(f, "a\tb\fnext page\n");
  CloseFile(f);
  ASSERT_EQ(Headless()->Jobs.at(0).Pages.size(), 2u);
  EXPECT_EQ(TextOps(Headless()->Jobs[0].Pages[0])[0].Str, "a       b");
}

TEST_F(Printing, AFailingPrinterRaisesEInOutErrorAndGivesUpTheJob) {
  if (!Headless()) GTEST_SKIP() << "uses the headless platform's failing printers";
  TextFile f;
  EXPECT_THROW(Rewrite(f), EInOutError) << "not assigned";
  AssignPrn(f);
  EXPECT_THROW(Writeln(f, "x"), EInOutError) << "not open";
  EXPECT_THROW(CloseFile(f), EInOutError) << "not open";

  Printer()->SetPrinterIndex(Printer()->Printers()->IndexOf("Offline Printer"));
  EXPECT_THROW(Rewrite(f), EInOutError);
  EXPECT_FALSE(Printer()->Printing());

  Printer()->SetPrinterIndex(Printer()->Printers()->IndexOf("Jammed Printer"));
  Rewrite(f);
  const int perPage = Printer()->TextArea().Height() / Printer()->Canvas()->TextHeight("Wg");
  for (int i = 0; i < perPage; ++i) Writeln(f, "fits on page one");
  EXPECT_THROW(Writeln(f, "needs page two"), EInOutError);
  EXPECT_FALSE(Printer()->Printing());
  ASSERT_EQ(Headless()->Jobs.size(), 1u);
  EXPECT_TRUE(Headless()->Jobs[0].Aborted);
  EXPECT_THROW(Writeln(f, "after the failure"), EInOutError) << "the file is closed by the failure";

  // The printer object works again afterwards.
  Printer()->SetPrinterIndex(-1);
  Rewrite(f);
  Writeln(f, "fine");
  CloseFile(f);
  EXPECT_TRUE(Headless()->Jobs.back().Ended);
}

// Text goes inside the margins: half an inch from the sheet's edges by default, page setup's
// margins when set, never outside what the printer can print.
TEST_F(Printing, TheTextAreaLiesInsideTheMarginsWithinThePrintableArea) {
  const int dpi = Printer()->PixelsPerInch();
  TPrintJobSettings settings;
  settings.Printer = Printer()->Current();
  settings.Paper = Printer()->Paper();
  const TPageGeometry g = PageGeometryOf(settings);
  auto px = [&](int um) { return um * dpi / 25400; };
  struct Case {
    TPrinter::TMargins Margins;
    TRect Want;  // in the printable area's pixels
  };
  const int edge = g.OffsetX;  // the printer's unprintable edge, the same on every side
  const int half = px(12700), inch = px(25400);
  const Case cases[] = {
      {{}, {half - edge, half - edge, g.PageWidth - (half - edge), g.PageHeight - (half - edge)}},
      {{25400, 12700, 25400, 12700},
       {inch - edge, half - edge, g.PageWidth - (inch - edge), g.PageHeight - (half - edge)}},
      {{0, 0, 0, 0}, {0, 0, g.PageWidth, g.PageHeight}},  // the printable area's edge
      {{2000000, -1, 2000000, -1},
       {0, half - edge, g.PageWidth, g.PageHeight - (half - edge)}},  // no room: the whole width
  };
  ASSERT_LT(edge, half) << "the test's printer prints nearer the edge than half an inch";
  for (const Case& c : cases) {
    Printer()->SetMarginsUm(c.Margins);
    EXPECT_EQ(Printer()->TextArea(), c.Want) << c.Margins.Left << " " << c.Margins.Top;
  }
}

// A line wider than the text area goes on on the next printed lines: at spaces where it has
// them, else between characters (a UTF-8 sequence is never split); nothing is lost.
TEST_F(Printing, ALongLineWrapsInsideTheTextAreaAndLosesNothing) {
  if (!Headless()) GTEST_SKIP() << "reads the headless record";
  std::string words;
  for (int i = 0; words.size() < 300; ++i) words += "word" + std::to_string(i) + " ";
  std::string unbroken;
  for (int i = 0; i < 120; ++i) unbroken += "\xC3\xA4x";  // "äx", no space anywhere
  TextFile f;
  AssignPrn(f);
  Rewrite(f);
  const TRect area = Printer()->TextArea();
  Writeln(f, words);
  Writeln(f, unbroken);
  Writeln(f, "short");
  CloseFile(f);
  const auto ops = TextOps(Headless()->Jobs.at(0).Pages.at(0));
  ASSERT_GT(ops.size(), 4u) << "both long lines were wrapped";
  std::string printed;
  int top = -1;
  for (const auto& op : ops) {
    EXPECT_EQ(op.Rect.Left, area.Left) << op.Str;
    EXPECT_GT(op.Rect.Top, top) << "each piece on a line of its own";
    top = op.Rect.Top;
    EXPECT_LE(Printer()->Canvas()->TextWidth(op.Str), area.Width()) << op.Str;
    EXPECT_EQ(Utf8Missing(op.Str), 0u) << "a character was split: " << op.Str;
    printed += op.Str;
  }
  EXPECT_EQ(printed, words + unbroken + "short");
  EXPECT_EQ(ops.back().Str, "short");
}

// On paper: the PDF printer's document read back with pdftotext -bbox (positions in points). A
// 12 point line is about 12 points high, the text starts half an inch in, a long line is wholly
// there, wrapped.
TEST_F(Printing, PrintedTextHasItsSizeAndMarginsOnPaperOnPlatform) {
  if (Headless()) GTEST_SKIP() << "reads a PDF of the Qt platform";
  const std::string pdf = (std::filesystem::temp_directory_path() / "kel-true-size.pdf").string();
  Printer()->SetPrinter("PDF file", "pdf", pdf.c_str(), 0);
  std::string words;
  for (int i = 0; words.size() < 300; ++i) words += "word" + std::to_string(i) + " ";
  TextFile f;
  AssignPrn(f);
  Rewrite(f);
  Printer()->Canvas()->Font()->SetName("DejaVu Sans");
  Printer()->Canvas()->Font()->SetSize(12);
  Writeln(f, "Heading");
  Writeln(f, words);
  CloseFile(f);
  const std::string html = pdf + ".html";
  ASSERT_EQ(std::system(("pdftotext -bbox '" + pdf + "' '" + html + "'").c_str()), 0) << "pdftotext (poppler-utils)";
  std::ifstream in(html);
  struct Word {
    double XMin, YMin, XMax, YMax;
    std::string Text;
  };
  std::vector<Word> found;
  for (std::string line; std::getline(in, line);) {
    Word w{};
    char text[256] = {};
    if (std::sscanf(line.c_str(), " <word xMin=\"%lf\" yMin=\"%lf\" xMax=\"%lf\" yMax=\"%lf\">%255[^<]", &w.XMin,
                    &w.YMin, &w.XMax, &w.YMax, text) == 5)
      found.push_back({w.XMin, w.YMin, w.XMax, w.YMax, text});
  }
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].Text, "Heading");
  const double height = found[0].YMax - found[0].YMin;
  EXPECT_GT(height, 10.5) << "a 12 point line";
  EXPECT_LT(height, 16.0) << "a 12 point line";
  EXPECT_GE(found[0].XMin, 36.0 - 0.5) << "half an inch in from the page's edge";
  EXPECT_GE(found[0].YMin, 36.0 - 0.5) << "half an inch down from the page's top";
  std::string read;
  std::set<double> lines;
  for (size_t i = 1; i < found.size(); ++i) read += found[i].Text + " ", lines.insert(found[i].YMin);
  EXPECT_EQ(read, words) << "the long line, every word of it";
  EXPECT_GT(lines.size(), 1u) << "wrapped onto more than one line";
  std::filesystem::remove(pdf);
  std::filesystem::remove(html);
}

TEST_F(Printing, ATextFileDroppedWhileOpenAbortsItsJob) {
  if (!Headless()) GTEST_SKIP() << "reads the headless record";
  {
    TextFile f;
    AssignPrn(f);
    Rewrite(f);
    Writeln(f, "never finished");
  }
  EXPECT_FALSE(Printer()->Printing());
  EXPECT_TRUE(Headless()->Jobs.at(0).Aborted);
}

TEST_F(Printing, PrintDialogAnsweredLikeAPerson) {
  TPrintDialog dialog(nullptr);
  dialog.SetOptions({poPageNums});
  dialog.SetMinPage(1), dialog.SetMaxPage(9);
  const std::string second = Printer()->Printers()->Strings(Printer()->Printers()->Count() - 1);

  // A range outside MinPage..MaxPage is refused with a message, the window stays open.
  auto answer = [](std::vector<std::string> args) { return [args](TForm& form) { AnswerPrintDialog(form, args); }; };
  EXPECT_TRUE(RunScripted(TScript().Call(answer({second, "3-12"})).AnswerMessage("OK").Call(answer({"2-4"})),
                          [&] { return dialog.Execute(); }));
  EXPECT_EQ(dialog.PrintRange(), prPageNums);
  EXPECT_EQ(dialog.FromPage(), 2);
  EXPECT_EQ(dialog.ToPage(), 4);
  EXPECT_EQ(Printer()->Current().Name, second) << "OK switches the printer object";

  EXPECT_TRUE(RunScripted(TScript().Call(answer({"3", "5"})), [&] { return dialog.Execute(); }));
  EXPECT_EQ(dialog.FromPage(), 3);
  EXPECT_EQ(dialog.ToPage(), 5);
  EXPECT_TRUE(RunScripted(TScript().Call(answer({"all"})), [&] { return dialog.Execute(); }));
  EXPECT_EQ(dialog.PrintRange(), prAllPages);
  EXPECT_FALSE(RunScripted(TScript().Call(answer({"cancel"})), [&] { return dialog.Execute(); }));

  // Without poSelection the selection cannot be chosen, as for a person.
  EXPECT_THROW(RunScripted(TScript().Call(answer({"selection"})).Click("Cancel"), [&] { return dialog.Execute(); }),
               EScriptError);
}

// The PDF printer's file is asked in the print dialog: proposed from the document's name (or the
// file the application chose), changed by typing or Browse, refused when empty; another printer
// shows no file.
TEST_F(Printing, ThePrintDialogAsksForThePdfPrintersFileOnPlatform) {
  if (Headless()) {
    TPrinterInfo pdf;
    pdf.Name = "PDF file", pdf.Driver = "pdf", pdf.Port = "kel-printout.pdf";
    pdf.Papers = StandardPapers(), pdf.DefaultPaper = DMPAPER_A4, pdf.Dpi = 300;
    Headless()->PrinterList.push_back({pdf, 0});
    SetPrinterObject(std::make_unique<TPrinter>());
  }
  const int pdfIndex = Printer()->Printers()->IndexOf("PDF file");
  ASSERT_GE(pdfIndex, 0);
  Printer()->SetPrinterIndex(pdfIndex);
  Printer()->SetTitle("/home/someone/Notes.txt");
  const std::string here = std::filesystem::current_path().string();
  const std::string target = (std::filesystem::temp_directory_path() / "kel-asked.pdf").string();
  auto edit = [](TForm& f, const char* name) -> TEdit& { return *dynamic_cast<TEdit*>(FindControl(f, name)); };
  TPrintDialog dialog(nullptr);
  TScript s;
  s.Call([&](TForm& f) {
    EXPECT_TRUE(edit(f, "OutputFile").Visible());
    EXPECT_EQ(edit(f, "OutputFile").Text(), here + "/Notes.pdf") << "proposed from the document's name";
    edit(f, "OutputFile").SetText("");
  });
  s.Click("OK").AnswerMessage("OK");  // no file: refused, the window stays
  s.Type("OutputFile", target).Click("OK");
  ASSERT_TRUE(RunScripted(std::move(s), [&] { return dialog.Execute(); }));
  EXPECT_EQ(Printer()->Port(), target);

  // Next time the file chosen is proposed; a printer that prints on paper shows none.
  TScript again;
  again.Call([&](TForm& f) { EXPECT_EQ(edit(f, "OutputFile").Text(), target); });
  if (Headless()) {
    again.Add({"select", {"Printer", "Headless Printer"}, {}, 0});
    again.Call([&](TForm& f) { EXPECT_FALSE(edit(f, "OutputFile").Visible()); });
  }
  again.Click("OK");
  ASSERT_TRUE(RunScripted(std::move(again), [&] { return dialog.Execute(); }));
  if (Headless()) {
    EXPECT_EQ(Printer()->Port(), "record:");
    Printer()->SetPrinterIndex(pdfIndex);
    EXPECT_EQ(Printer()->Port(), target) << "switching back keeps the file";
  }
}

// "Print to file" sends a job of any printer to the file asked in the same dialog.
TEST_F(Printing, PrintToFileSendsAnyPrintersJobToTheFileAsked) {
  if (!Headless()) GTEST_SKIP() << "needs a printer that prints on paper";
  const std::string target = (std::filesystem::temp_directory_path() / "kel-to-file.pdf").string();
  TPrintDialog dialog(nullptr);
  dialog.SetOptions({poPrintToFile});
  auto edit = [](TForm& f) -> TEdit& { return *dynamic_cast<TEdit*>(FindControl(f, "OutputFile")); };
  TScript s;
  s.Call([&](TForm& f) { EXPECT_FALSE(edit(f).Visible()) << "a paper printer asks for no file"; });
  s.Check("PrintToFile");
  s.Call([&](TForm& f) {
    EXPECT_TRUE(edit(f).Visible());
    edit(f).SetText("");
  });
  s.Type("OutputFile", target).Click("OK");
  ASSERT_TRUE(RunScripted(std::move(s), [&] { return dialog.Execute(); }));
  EXPECT_TRUE(dialog.PrintToFile());
  EXPECT_EQ(Printer()->PrintToFile(), target);
  TextFile f;
  AssignPrn(f);
  Rewrite(f);
  Writeln(f, "to a file");
  CloseFile(f);
  const TPrintJobSettings& job = Headless()->Jobs.at(0).Settings;
  EXPECT_TRUE(job.ToFile);
  EXPECT_EQ(job.OutputFile, target);
  EXPECT_EQ(job.Printer.Name, "Headless Printer");

  // Unticked again: the printer prints on paper.
  ASSERT_TRUE(
      RunScripted(TScript().Add({"uncheck", {"PrintToFile"}, {}, 0}).Click("OK"), [&] { return dialog.Execute(); }));
  EXPECT_EQ(Printer()->PrintToFile(), "");
}

// A character the chosen font lacks is printed in a font that has it, as on screen: the text
// reads back whole and the document carries the second font.
TEST_F(Printing, CharactersTheFontLacksFallBackToAnotherFontOnPaperOnPlatform) {
  if (Headless()) GTEST_SKIP() << "reads a PDF of the Qt platform";
  if (std::system("fc-list ':charset=2600' family | grep -q 'DejaVu Sans'") != 0 ||
      std::system("fc-list ':family=Nimbus Mono PS' | grep -q .") != 0)
    GTEST_SKIP() << "needs Nimbus Mono PS (without U+2600) and a font with it";
  const std::string pdf = (std::filesystem::temp_directory_path() / "kel-fallback.pdf").string();
  Printer()->SetPrinter("PDF file", "pdf", pdf.c_str(), 0);
  TextFile f;
  AssignPrn(f);
  Rewrite(f);
  Printer()->Canvas()->Font()->SetName("Nimbus Mono PS");
  Writeln(f, "sun \u2600 king \u2654 \u0645\u0631\u062d\u0628\u0627");
  CloseFile(f);
  const std::string txt = pdf + ".txt", fonts = pdf + ".fonts";
  ASSERT_EQ(std::system(("pdftotext '" + pdf + "' '" + txt + "' && pdffonts '" + pdf + "' >'" + fonts + "'").c_str()),
            0);
  const std::string read = test::Read(txt), used = test::Read(fonts);
  EXPECT_NE(read.find("sun \u2600 king \u2654"), std::string::npos) << read;
  // The Arabic word reads back shaped (its letters in their joined forms) and in order.
  EXPECT_NE(read.find("\uFEE3\uFEAE\uFEA3\uFE92\uFE8E"), std::string::npos) << read;
  EXPECT_NE(used.find("Nimbus"), std::string::npos) << used;
  EXPECT_GE(std::count(used.begin(), used.end(), '\n'), 2 + 2) << "a second font beside the chosen one:\n" << used;
  for (const auto& file : {pdf, txt, fonts}) std::filesystem::remove(file);
}

// A long job shows its progress in a window with Cancel (here at once); Cancel ends the job
// cleanly with EPrintCancelled, and the window goes. Without Cancel the job ends as usual.
TEST_F(Printing, ALongJobShowsItsProgressAndCancelEndsItOnPlatform) {
  const std::string pdf = (std::filesystem::temp_directory_path() / "kel-cancelled.pdf").string();
  std::filesystem::remove(pdf);
  if (!Headless()) Printer()->SetPrinter("PDF file", "pdf", pdf.c_str(), 0);
  Printer()->SetProgressDelay(std::chrono::milliseconds(0));
  Printer()->SetTitle("notes.txt");
  const int forms = Application->ComponentCount();
  int printed = 0;
  TextFile f;
  AssignPrn(f);
  auto print = [&] {
    Rewrite(f);
    for (printed = 0; printed < 400; ++printed) Writeln(f, "line " + std::to_string(printed));
    CloseFile(f);
    return true;
  };
  bool cancelled = false;
  try {
    RunScripted(TScript().Click("Cancel"), print);
  } catch (const EPrintCancelled& e) {
    cancelled = true;
    EXPECT_NE(std::string(e.what()).find("cancelled at page 1"), std::string::npos) << e.what();
  }
  EXPECT_TRUE(cancelled);
  EXPECT_LT(printed, 400) << "the job ended when Cancel was pressed";
  EXPECT_FALSE(Printer()->Printing());
  if (Headless()) {
    EXPECT_TRUE(Headless()->Jobs.at(0).Aborted);
  } else {
    EXPECT_FALSE(std::filesystem::exists(pdf)) << "a cancelled job leaves no document";
  }
  EXPECT_EQ(Application->ComponentCount(), forms) << "the progress window is freed";
  EXPECT_THROW(Writeln(f, "after"), EInOutError) << "the file is closed by the cancel";

  // Nobody cancels: the whole document prints, the window comes and goes.
  EXPECT_TRUE(RunScripted(TScript(), print));
  EXPECT_EQ(printed, 400);
  EXPECT_EQ(Application->ComponentCount(), forms);
  if (!Headless()) {
    EXPECT_TRUE(std::filesystem::exists(pdf));
  }
  std::filesystem::remove(pdf);
}

// Glyphs larger than any page would leave the pages blank while the job "succeeds".
TEST_F(Printing, AFontTooLargeToDrawIsRefusedAndTheJobGivenUp) {
  TextFile f;
  AssignPrn(f);
  Rewrite(f);
  Printer()->Canvas()->Font()->SetSize(TFont::kMaxDrawnSize + 1);
  try {
    Writeln(f, "invisible");
    CloseFile(f);
    ADD_FAILURE() << "printed";
  } catch (const EInOutError& e) {
    EXPECT_NE(std::string(e.what()).find("font size 1639 is above 1638"), std::string::npos) << e.what();
  }
  EXPECT_FALSE(Printer()->Printing());
  Printer()->Canvas()->Font()->SetSize(TFont::kMaxDrawnSize);
  Rewrite(f);
  Writeln(f, "large");
  CloseFile(f);
}
