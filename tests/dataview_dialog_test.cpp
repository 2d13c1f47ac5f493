/*
 * Tests, run once for each database driver, the two dialogs that show one field of the current
 * record in a window of their own: the image viewer and the memo viewer. Each test starts from a
 * fresh users table holding the single row "alice" with notes "Dear diary". That row is reached
 * through a table and data source owned by one component. A scripted run drives each dialog: it
 * checks the open form, types keys and closes it. Pictures are encoded in memory so the image
 * viewer decodes real PNG, JPEG and BMP bytes, and after every test no window may remain in the
 * application.
 */
#include <gtest/gtest.h>

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#if defined(__GNUC__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#endif
#include <stb/stb_image_write.h>

#include <cstdlib>
#if defined(__GNUC__)
#pragma GCC diagnostic pop
#endif

#include "KELDialogs.h"
#include "host/data/DBTables.h"
#include "host/platform/Platform.h"
#include "host/system/SysCalls.h"
#include "tests/data_fixture.h"
#include "tests/scripted_run.h"

#ifdef KEL_HAVE_QT
#include "platforms/qt/QtInspect.h"
#endif

using namespace kel;
using kel::test::TestDatabase;

namespace {

// A small picture in a given format: red on the left half, blue on the right.
std::string EncodePicture(const std::string& format, int w, int h) {
  // Packed RGB, row after row with no padding, so the stride is w * 3; 40 x 20 gives 2400 bytes.
  std::vector<unsigned char> rgb(static_cast<size_t>(w * h * 3));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // For x = 5, y = 10 and w = 40 the pixel starts at byte (10 * 40 + 5) * 3 = 1215.
      unsigned char* p = &rgb[static_cast<size_t>((y * w + x) * 3)];
      // With w = 40, columns 0 to 19 are red and 20 to 39 blue; the tests sample x = 5 and x = 35,
      // well away from the seam where JPEG blurs colours.
      p[0] = x < w / 2 ? 255 : 0, p[1] = 0, p[2] = x < w / 2 ? 0 : 255;
    }
  std::string out;
  // The writers may hand over the encoded bytes in several chunks; each is appended to the string
  // passed as the context.
  auto sink = [](void* ctx, void* data, int size) {
    static_cast<std::string*>(ctx)->append(static_cast<char*>(data), static_cast<size_t>(size));
  };
  // Any other format name leaves the result empty. JPEG quality 95 keeps the colours within the
  // thresholds the tests check.
  if (format == "png") stbi_write_png_to_func(sink, &out, w, h, 3, rgb.data(), w * 3);
  if (format == "jpeg") stbi_write_jpg_to_func(sink, &out, w, h, 3, rgb.data(), 95);
  if (format == "bmp") stbi_write_bmp_to_func(sink, &out, w, h, 3, rgb.data());
  return out;
}

class DataViewDialog : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    // The database and its rows must exist before the table opens db->Name.
    db = std::make_unique<TestDatabase>(GetParam());
    db->CreateUsers();
    db->AddUsers({{"alice", "a", "Dear diary"}});
    owner = std::make_unique<TComponent>(nullptr);
    // The owner frees table and source; the raw pointers are never deleted themselves.
    table = new TTable(owner.get());
    table->SetDatabaseName(db->Name);
    table->SetTableName("users");
    table->SetIndexFieldNames("name");
    source = new TDataSource(owner.get());
    source->SetDataSet(table);
    // Opened only after the data source is linked to it.
    table->Open();
  }
  void TearDown() override {
    // Freeing the owner first removes table and source, so any component still counted belongs to
    // a viewer window that was not freed.
    owner.reset();
    EXPECT_EQ(Application->ComponentCount(), 0) << "a window was left behind";
  }
  // Edits the shared table's current record, which is alice, the only row; the string carries the
  // picture's bytes as they are.
  void SetPhoto(const std::string& bytes) {
    table->Edit();
    table->FieldByName("photo")->SetAsString(bytes);
    table->Post();
  }
  // Reads through a separate table so the check sees what reached the database, not the shared
  // table's record buffer.
  std::string StoredNotes() {
    TTable t(nullptr);
    t.SetDatabaseName(db->Name);
    t.SetTableName("users");
    t.SetIndexFieldNames("name");
    t.Open();
    EXPECT_TRUE(t.FindKey({"alice"}));
    return t.FieldByName("notes")->AsString();
  }
  std::unique_ptr<TestDatabase> db;
  std::unique_ptr<TComponent> owner;
  TTable* table = nullptr;
  TDataSource* source = nullptr;
};

// The static_cast relies on the form holding a control of that name and type.
TDBImage& ImageOf(TForm& f) { return *static_cast<TDBImage*>(FindControl(f, "FDBImage")); }
TDBMemo& MemoOf(TForm& f) { return *static_cast<TDBMemo*>(FindControl(f, "FDBMemo")); }

}  // namespace

// --- The image viewer -----------------------------------------------------------------------

TEST_P(DataViewDialog, ImageViewerShowsThePictureOfTheField) {
  // Each format replaces alice's photo and gets a viewer of its own.
  for (const std::string format : {"png", "jpeg", "bmp"}) {
    SCOPED_TRACE(format);
    SetPhoto(EncodePicture(format, 40, 20));
    TKELDBImageView view(nullptr);
    view.SetDataSource(source);
    view.SetDataField("photo");
    view.SetBorderStyle(bsSizeable);
    EXPECT_TRUE(RunScripted(TScript()
                                .Call([](TForm& f) {
                                  EXPECT_EQ(f.Caption(), "") << "no title without FormCaption";
                                  TDBImage& image = ImageOf(f);
                                  // The image control fills the whole client area.
                                  EXPECT_EQ(image.BoundsRect(), (TRect{0, 0, f.ClientWidth(), f.ClientHeight()}));
                                  const TGraphic* g = image.Picture()->Graphic();
                                  ASSERT_NE(g, nullptr);
                                  ASSERT_EQ(g->Width(), 40);
                                  ASSERT_EQ(g->Height(), 20);
                                  // Lossy formats come close; colours are red, then blue.
                                  const uint32_t left = g->Pixel(5, 10), right = g->Pixel(35, 10);
                                  // Here a pixel has red in bits 16 to 23 and blue in the low
                                  // byte; the 200 and 60 bounds leave room for JPEG's drift.
                                  EXPECT_GT((left >> 16) & 0xFF, 200u);
                                  EXPECT_LT(left & 0xFF, 60u);
                                  EXPECT_GT(right & 0xFF, 200u);
                                  EXPECT_LT((right >> 16) & 0xFF, 60u);
#ifdef KEL_HAVE_QT
                                  // On screen too: the peer draws the picture (0x00BBGGRR there).
                                  if (CurrentPlatform().Name() == "qt") {
                                    // The grabbed screen pixels are ordered the other way, so the
                                    // red check reads the low byte at x = 5 and the blue check
                                    // bits 16 to 23 at x = 35.
                                    const TQtPixels shown = GrabQtPeer(image);
                                    ASSERT_GE(shown.Width, 40);
                                    EXPECT_GT(shown.At(5, 10) & 0xFF, 200u);
                                    EXPECT_GT((shown.At(35, 10) >> 16) & 0xFF, 200u);
                                  }
#endif
                                })
                                .Close(),
                            [&] { return view.Execute(); }));
    // The viewer only reads the field, so no Edit is left open.
    EXPECT_EQ(table->State(), dsBrowse) << "the image viewer leaves the data set alone";
  }
}

TEST_P(DataViewDialog, FitPictureShowsTheWholePictureCentredWithItsAspect) {
  // Traced: 400 x 200 into 232 x 170 scales by min(0.58, 0.85) = 0.58 to 232 x 116, top (170 -
  // 116) / 2 = 27. 40 x 20 stays as is at ((232 - 40) / 2, (170 - 20) / 2) = (96, 75). With the
  // default sizes the client takes the picture's size, capped at 1016 x 738, where 2000 x 1000
  // scales by 0.508 to 1016 x 508, top 115.
  struct Case {
    const char* name;
    int pictureW, pictureH;
    int formW, formH;      // the application's size; 500 x 350 are the defaults
    int clientW, clientH;  // the window's client area then
    TRect shown;           // where the picture lands in the image control
  } cases[] = {
      // 400 x 200 into a client of 232 x 170 (240 x 200 less the headless frame).
      {"larger: scaled down", 400, 200, 240, 200, 232, 170, {0, 27, 232, 143}},
      {"smaller: never scaled up", 40, 20, 240, 200, 232, 170, {96, 75, 136, 95}},
      {"no size set: the picture's", 300, 100, 500, 350, 300, 100, {0, 0, 300, 100}},
      {"no size set, larger than the screen", 2000, 1000, 500, 350, 1016, 738, {0, 115, 1016, 623}},
  };
  const bool headless = CurrentPlatform().Name() == "headless";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetPhoto(EncodePicture("png", c.pictureW, c.pictureH));
    TKELDBImageView view(nullptr);
    view.SetDataSource(source);
    view.SetDataField("photo");
    view.SetBorderStyle(bsSizeable);
    view.SetFormWidth(c.formW);
    view.SetFormHeight(c.formH);
    view.SetFitPicture(true);
    // Only the checks inside the script matter here; the return value is not tested.
    RunScripted(TScript()
                    .Call([&](TForm& f) {
                      TDBImage& image = ImageOf(f);
                      const TRect r = image.PictureRect();
                      // The aspect is kept to the pixel and the picture lies within the control.
                      EXPECT_LE(std::abs(r.Width() * c.pictureH - r.Height() * c.pictureW), c.pictureW);
                      EXPECT_GE(r.Left, 0);
                      EXPECT_GE(r.Top, 0);
                      EXPECT_LE(r.Right, image.Width());
                      EXPECT_LE(r.Bottom, image.Height());
                      // Equal margins on both sides mean Left + Right equals the control's width,
                      // give or take one pixel of rounding.
                      EXPECT_LE(std::abs((r.Left + r.Right) - image.Width()), 1) << "centred";
                      EXPECT_LE(std::abs((r.Top + r.Bottom) - image.Height()), 1) << "centred";
                      // Other platforms' frames and screens differ, so exact sizes are checked
                      // only on the headless one.
                      if (headless) {  // the frame and the screen are the headless platform's
                        EXPECT_EQ(f.ClientWidth(), c.clientW);
                        EXPECT_EQ(f.ClientHeight(), c.clientH);
                        EXPECT_EQ(r, c.shown);
                      }
                    })
                    .Close(),
                [&] { return view.Execute(); });
  }
}

TEST_P(DataViewDialog, BytesThatAreNoPictureShowNothingAndReportTheError) {
  const std::string png = EncodePicture("png", 16, 16);
  struct Case {
    std::string Bytes, MessagePart;
  };
  for (const Case& c :
       {Case{"plain text, not a picture", "Unknown picture format"},
        Case{png.substr(0, png.size() / 2), "Damaged picture"}, Case{std::string("\x89PNG\r\n\x1a\n", 8), "picture"}}) {
    SCOPED_TRACE(c.MessagePart);
    SetPhoto(c.Bytes);
    TKELDBImageView view(nullptr);
    view.SetDataSource(source);
    view.SetDataField("photo");
    TScript s;
    // The error box opens first: its message is checked and answered with OK, and then the
    // viewer's image must hold no graphic.
    s.Call([&](TForm& f) { EXPECT_NE(FindControl(f, "Message")->Caption().find(c.MessagePart), std::string::npos); })
        .AnswerMessage("OK")
        .Call([](TForm& f) { EXPECT_EQ(ImageOf(f).Picture()->Graphic(), nullptr); })
        .Close();
    EXPECT_TRUE(RunScripted(std::move(s), [&] { return view.Execute(); }));
  }
}

TEST_P(DataViewDialog, ViewersNeedADataSourceAndForgetAFreedOne) {
  TKELDBImageView image(nullptr);
  TKELDBMemoView memo(nullptr);
  // With no data source Execute returns false without showing a window, so no script is needed.
  EXPECT_FALSE(image.Execute());
  EXPECT_FALSE(memo.Execute());
  {
    // A data source on another form, freed with it.
    TComponent otherForm(nullptr);
    // Owned by otherForm, so it is freed when the block ends; the viewers must notice and drop
    // their reference.
    auto* other = new TDataSource(&otherForm);
    other->SetDataSet(table);
    image.SetDataSource(other);
    memo.SetDataSource(other);
  }
  EXPECT_EQ(image.DataSource(), nullptr);
  EXPECT_EQ(memo.DataSource(), nullptr);
  EXPECT_FALSE(image.Execute());
  EXPECT_FALSE(memo.Execute());
}

TEST_P(DataViewDialog, ViewersNeverPlayTheirSound) {
  TKELDBImageView image(nullptr);
  image.SetDataSource(source);
  image.SetSound(bCriticalStop);
  TKELDBMemoView memo(nullptr);
  memo.SetDataSource(source);
  memo.SetSound(bCriticalStop);
  // Recording starts empty here, so only the two Execute calls below are checked for a beep.
  ClearSysCalls();
  EXPECT_TRUE(RunScripted(TScript().Close(), [&] { return image.Execute(); }));
  EXPECT_TRUE(RunScripted(TScript().Close(), [&] { return memo.Execute(); }));
  for (const TSysCall& c : RecordedSysCalls()) EXPECT_NE(c.Name, "MessageBeep");
}

TEST_P(DataViewDialog, AFieldThatDoesNotExistLeavesExecuteWithTheWindowFreed) {
  // Named while the table is closed; the window's own control finds out once it is open.
  table->Close();
  TKELDBImageView image(nullptr);
  image.SetDataSource(source);
  image.SetDataField("nosuch");
  table->Open();
  // The empty script never runs a step; the failure comes before the window is shown.
  EXPECT_THROW(RunScripted(TScript(), [&] { return image.Execute(); }), EDatabaseError);
  table->Close();
  TKELDBMemoView memo(nullptr);
  memo.SetDataSource(source);
  memo.SetDataField("nosuch");
  table->Open();
  EXPECT_THROW(RunScripted(TScript(), [&] { return memo.Execute(); }), EDatabaseError);
}

// --- The memo viewer ------------------------------------------------------------------------

TEST_P(DataViewDialog, MemoTypingReachesTheRecordWhenTheWindowCloses) {
  TKELDBMemoView view(nullptr);
  view.SetDataSource(source);
  view.SetDataField("notes");
  TScript s;
  s.Call([](TForm& f) {
    EXPECT_EQ(f.Caption(), "");
    EXPECT_EQ(MemoOf(f).Text(), "Dear diary");
    EXPECT_EQ(MemoOf(f).BoundsRect(), (TRect{0, 0, f.ClientWidth(), f.ClientHeight()}));
  });
  // Enter is stored as "\n" in this text, while in the next test, whose text already holds "\r\n",
  // it comes back as "\r\n".
  s.Type("FDBMemo", ", today").Key("Enter").Type("it rained.").Close();
  EXPECT_TRUE(RunScripted(std::move(s), [&] { return view.Execute(); }));
  // Closing the window posted the change, leaving the table browsing.
  EXPECT_EQ(table->State(), dsBrowse);
  EXPECT_EQ(StoredNotes(), "Dear diary, today\nit rained.");
}

// The memo's text is the field's bytes as they are: line breaks of every kind, a tab and bytes
// that are no UTF-8 come back to the record unchanged around what was typed; typing, Enter and
// Backspace undo with Ctrl+Z and redo with Ctrl+Shift+Z step by step, as they were made.
TEST_P(DataViewDialog, MemoPostsTheFieldsBytesExactlyAndUndoes) {
  // A PostgreSQL text column holds only UTF-8; SQLite keeps any bytes, so there a lone Latin-1
  // byte must come back as it went in too.
  const std::string bytes =
      std::string("one\r\ntwo\rthree\n\tcaf") + (GetParam() == std::string("postgres") ? "" : "\xE9") + " \xC3\xA9\n";
  table->Edit();
  table->FieldByName("notes")->SetAsString(bytes);
  table->Post();
  TKELDBMemoView view(nullptr);
  view.SetDataSource(source);
  view.SetDataField("notes");
  TScript s;
  // Traced: "end", Enter, "more", Backspace gives "end\r\nmor"; two undos take back the Backspace,
  // then the typed "more"; one redo brings "more" back, which is what gets stored.
  s.Type("FDBMemo", "end").Key("Enter").Type("more").Key("Backspace");
  s.Call([&](TForm& f) { EXPECT_EQ(MemoOf(f).Text(), bytes + "end\r\nmor"); });  // Enter types "\r\n" here
  s.Key("Ctrl+Z").Key("Ctrl+Z");
  s.Call([&](TForm& f) { EXPECT_EQ(MemoOf(f).Text(), bytes + "end\r\n"); });
  s.Key("Ctrl+Shift+Z");
  s.Close();
  EXPECT_TRUE(RunScripted(std::move(s), [&] { return view.Execute(); }));
  EXPECT_EQ(StoredNotes(), bytes + "end\r\nmore");
}

// The keys a person moves and pastes with act on the model on every platform: typing lands where
// the caret went, and a pasted text keeps its line breaks.
TEST_P(DataViewDialog, MemoCaretKeysAndPasteGoThroughTheModel) {
  table->Edit();
  table->FieldByName("notes")->SetAsString("first\nsecond\nthird");
  table->Post();
  TKELDBMemoView view(nullptr);
  view.SetDataSource(source);
  view.SetDataField("notes");
  // Set before the run so Ctrl+V pastes two lines.
  CurrentPlatform().SetClipboardText("a\nb");
  TScript s;
  // Traced: Down and End go to the end of "second", "!" is typed there; Up and Home reach the
  // start of "first", where "a\nb" is pasted. Then Shift+Home from the very end selects "third",
  // and Ctrl+X cuts it to the clipboard.
  s.Type("FDBMemo", "").Key("Ctrl+Home").Key("Down").Key("End").Type("!").Key("Up").Key("Home").Key("Ctrl+V");
  s.Key("Ctrl+End").Key("Shift+Home").Key("Ctrl+X").Close();
  EXPECT_TRUE(RunScripted(std::move(s), [&] { return view.Execute(); }));
  EXPECT_EQ(StoredNotes(), "a\nbfirst\nsecond!\n");
  EXPECT_EQ(CurrentPlatform().ClipboardText(), "third");
}

TEST_P(DataViewDialog, DeletingWithTheDeleteKeyIsAChangeLikeTyping) {
  // Delete is a key of its own, not a typed character: it must start editing and reach the
  // record as typing does, and change nothing where typing could not.
  struct Case {
    bool AutoEdit, Readonly;
    std::string Shown, Stored;
  };
  // Five Deletes from the start remove "Dear " only when the data source edits automatically and
  // the memo is writable; otherwise text and record stay unchanged.
  for (const Case& c : {Case{true, false, "diary", "diary"}, Case{false, false, "Dear diary", "Dear diary"},
                        Case{true, true, "Dear diary", "Dear diary"}}) {
    SCOPED_TRACE(std::to_string(c.AutoEdit) + std::to_string(c.Readonly));
    // Reset each round, since an earlier round stores "diary".
    table->Edit();
    table->FieldByName("notes")->SetAsString("Dear diary");
    table->Post();
    source->SetAutoEdit(c.AutoEdit);
    TKELDBMemoView view(nullptr);
    view.SetDataSource(source);
    view.SetDataField("notes");
    view.SetReadonly(c.Readonly);
    TScript s;
    // Typing nothing puts the focus in the memo; Home moves the caret to the start.
    s.Type("FDBMemo", "").Key("Home");
    for (int i = 0; i < 5; ++i) s.Key("Delete");
    s.Call([&](TForm& f) { EXPECT_EQ(MemoOf(f).Text(), c.Shown); }).Close();
    EXPECT_TRUE(RunScripted(std::move(s), [&] { return view.Execute(); }));
    EXPECT_EQ(table->State(), dsBrowse);
    EXPECT_EQ(StoredNotes(), c.Stored);
  }
}

TEST_P(DataViewDialog, AReadOnlyMemoTakesNoTypingAndPostsTheRecordUnchanged) {
  TKELDBMemoView view(nullptr);
  view.SetDataSource(source);
  view.SetDataField("notes");
  view.SetReadonly(true);
  EXPECT_TRUE(RunScripted(
      TScript().Type("FDBMemo", "xyz").Call([](TForm& f) { EXPECT_EQ(MemoOf(f).Text(), "Dear diary"); }).Close(),
      [&] { return view.Execute(); }));
  EXPECT_EQ(table->State(), dsBrowse);
  EXPECT_EQ(StoredNotes(), "Dear diary");
}

TEST_P(DataViewDialog, WithoutAutomaticEditingTheRecordIsCancelled) {
  // Without automatic editing typing cannot put the table into edit, so the record stays as it
  // was.
  source->SetAutoEdit(false);
  TKELDBMemoView view(nullptr);
  view.SetDataSource(source);
  view.SetDataField("notes");
  EXPECT_TRUE(RunScripted(TScript().Type("FDBMemo", "xyz").Close(), [&] { return view.Execute(); }));
  EXPECT_EQ(table->State(), dsBrowse);
  EXPECT_EQ(StoredNotes(), "Dear diary");
}

TEST_P(DataViewDialog, ARecordBeingInsertedIsPostedOnClose) {
  // The record is in insert state, so closing the memo posts a new row rather than editing alice.
  table->Insert();
  table->FieldByName("name")->SetAsString("zoe");
  TKELDBMemoView view(nullptr);
  view.SetDataSource(source);
  view.SetDataField("notes");
  EXPECT_TRUE(RunScripted(TScript().Type("FDBMemo", "new here").Close(), [&] { return view.Execute(); }));
  EXPECT_EQ(table->State(), dsBrowse);
  TTable t(nullptr);
  t.SetDatabaseName(db->Name);
  t.SetTableName("users");
  t.SetIndexFieldNames("name");
  t.Open();
  ASSERT_TRUE(t.FindKey({"zoe"}));
  EXPECT_EQ(t.FieldByName("notes")->AsString(), "new here");
}

TEST_P(DataViewDialog, AnErrorWhilePostingLeavesExecuteWithTheWindowFreed) {
  // Name is NOT NULL, so Post fails and the error passes out of Execute.
  table->Insert();  // no name: the table refuses the row
  TKELDBMemoView view(nullptr);
  view.SetDataSource(source);
  view.SetDataField("notes");
  EXPECT_THROW(RunScripted(TScript().Type("FDBMemo", "orphan").Close(), [&] { return view.Execute(); }),
               EDatabaseError);
  EXPECT_EQ(table->State(), dsInsert) << "the record stays for the application to mend";
  // Cancelled so the refused row is not left in insert state when the fixture tears down.
  table->Cancel();
}

// One instance per driver found in the environment, named after the driver, as in
// Drivers/DataViewDialog.X/sqlite.
INSTANTIATE_TEST_SUITE_P(Drivers, DataViewDialog, ::testing::ValuesIn(kel::test::DriversUnderTest()),
                         kel::test::DriverTestName);
