// The file window (TfrmDLFile and its variant TfrmDLFile_M08) against the printer emulator: a
// picture becomes the printer bitmap the emulator stores, the picture errors end before anything
// is sent, and the stored-picture list is read, printed from and deleted.
#include <algorithm>
#include <clocale>
#include <cstdlib>

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include "DownloadFormFixture.h"
#include "device/PrinterSession.h"
#include "download/forms/FormDLFile.h"

namespace tarq {
namespace {

// Adds to the download-window fixture helpers that open the file window in a chosen variant, write
// a one-colour picture and run a download to its result box.
class PictureFormTest : public test::DownloadFormFixture {
 protected:
  // FileFormVariant::M08 gives the window variant that sets a start position before printing.
  // Plain is the default.
  TfrmDLFile* Open(FileFormVariant variant = FileFormVariant::Plain) {
    auto form = std::make_unique<TfrmDLFile>(variant, window_.get());
    TfrmDLFile* raw = form.get();
    form_ = std::move(form);
    form_->show();
    // As an EXPECT, an opening that never ends fails the test but still returns the pointer.
    EXPECT_TRUE(PumpUntil([&] { return raw->OpeningDone(); }));
    return raw;
  }
  // A picture file of one colour.
  std::string Picture(const std::string& name, int width, int height, Qt::GlobalColor colour,
                      const char* format) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    const std::string path = Offered() + name;
    // The format is passed explicitly, so the file's contents do not depend on its extension. For
    // example, "PHOTO.PNG" is still written as a PNG.
    EXPECT_TRUE(image.save(QString::fromStdString(path), format));
    return path;
  }
  void Download(TfrmDLFile* form) {
    Click("btnDLFile");
    // An ASSERT in a void helper only returns from the helper. The test goes on after a timeout,
    // with that failure recorded.
    ASSERT_TRUE(PumpUntil([&] { return !form->TransferRunning() && !prompt_->Entries().empty(); }));
  }
};

TEST_F(PictureFormTest, BlackNineByThreeIsStoredAsThePrinterBitmap) {
  StartOn("M01");
  TfrmDLFile* form = Open();
  form->ChooseFile(QString::fromStdString(Picture("logo.png", 9, 3, Qt::black, "PNG")));
  Download(form);

  // The header gives 2 bytes per row and 1 band. Nine black dots make FF 80, one row of 2 bytes
  // for each of the 3 rows. The band is padded to 8 rows, so 10 zero bytes follow, for 16 data
  // bytes in all.
  const std::string expected = std::string("\x02\x00\x01\x00\xFF\x80\xFF\x80\xFF\x80", 10) +
                               std::string(10, '\0');
  // The hex comparison shows a mismatch as readable bytes.
  EXPECT_EQ(emu::ToHex(Files().at("E_logo.GRF")), emu::ToHex(expected));
  // The stored name takes the "E_" prefix and the extension ".GRF" in place of ".png".
  EXPECT_EQ(Commands("do"), std::vector<std::string>{"download bitmaps E_logo.GRF"});
  EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, std::string>>{
                        {LookupText("FormDLFile_cmbLakeBoart2"), "logo.GRF"}}));
  EXPECT_EQ(Boxes(), std::vector<std::string>{Box("_MSG_Title_Message", "_DownloadSuccess")});
  EXPECT_EQ(Caption("btnDLFile"), LookupText("msgDL"));
  auto* preview = Find<QLabel>("lblPreview");
  EXPECT_FALSE(preview->pixmap().isNull()) << "the converted picture is shown";
  // These properties carry the bitmap's size in dots after magnification.
  EXPECT_EQ(preview->property("bitmapWidth").toInt(), 9);
  EXPECT_EQ(preview->property("bitmapHeight").toInt(), 3);
  EXPECT_FALSE(PrinterSession::Active());
}

// Under a decimal-comma desktop (German) the magnification "1.5" is still one and a half: a
// 10 × 4 black picture becomes 15 × 6 dots (it used to be read as 1 and stored 10 × 4).
TEST_F(PictureFormTest, MagnificationHoldsUnderADecimalCommaLocale) {
  // The locale is saved so it can be restored after the download.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
    GTEST_FAIL() << "the de_DE.UTF-8 locale is missing (scripts/setup.sh generates it)";
  }
  // This checks that the C library now stops at the "." and reads "1.5" as 1.0, so a
  // locale-dependent parse in the window would show.
  ASSERT_EQ(std::strtod("1.5", nullptr), 1.0) << "the locale reads a decimal comma";
  StartOn("M01");
  TfrmDLFile* form = Open();
  form->ChooseFile(QString::fromStdString(Picture("half.png", 10, 4, Qt::black, "PNG")));
  Find<QComboBox>("cmbImageTimes")->setCurrentIndex(1);  // "1.5"
  Download(form);
  std::setlocale(LC_ALL, previous.c_str());
  EXPECT_EQ(Boxes(), std::vector<std::string>{Box("_MSG_Title_Message", "_DownloadSuccess")});
  auto* preview = Find<QLabel>("lblPreview");
  // At 1.5, 10 × 4 dots become 15 × 6.
  EXPECT_EQ(preview->property("bitmapWidth").toInt(), 15);
  EXPECT_EQ(preview->property("bitmapHeight").toInt(), 6);
}

struct PictureErrorCase {
  const char* name;
  const char* file;
  int width;
  int height;
  // An index into cmbImageTimes, where 0 is the item used as 1 in these tests and 1 is 1.5.
  int magnification;  // item of cmbImageTimes
  std::vector<const char*> boxKeys;
};

class PictureErrorTest : public PictureFormTest,
                         public ::testing::WithParamInterface<PictureErrorCase> {};

TEST_P(PictureErrorTest, EndsWithTheBoxAndSendsNothing) {
  StartOn("M01");  // 203 dpi: at most 864 dots wide
  TfrmDLFile* form = Open();
  const PictureErrorCase& c = GetParam();
  if (c.width > 0) {
    // A width of 0 means no picture is written. Text that no decoder can read is offered under the
    // name instead.
    Picture(c.file, c.width, c.height, Qt::white, "PNG");
  } else {
    Offer(c.file, "this is not a picture");
  }
  form->ChooseFile(QString::fromStdString(Offered() + c.file));
  Find<QComboBox>("cmbImageTimes")->setCurrentIndex(c.magnification);
  Download(form);
  // The helper stops at the first box, but a case may expect a second.
  ASSERT_TRUE(PumpUntil([&] { return prompt_->Entries().size() >= c.boxKeys.size(); }));

  std::vector<std::string> expected;
  for (const char* key : c.boxKeys) expected.push_back(Box("_MSG_Title_Error", key));
  // The undecodable case's second box carries the decoder's own text, so only its kind is
  // compared.
  if (c.width <= 0 && c.boxKeys.size() == 2) {
    // The decoder's own text follows _E_IC: whatever it says, it is a second error box.
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0], expected[0]);
    EXPECT_EQ(prompt_->Entries()[1].kind, PromptKind::Error);
  } else {
    EXPECT_EQ(Boxes(), expected);
  }
  EXPECT_EQ(CountOf("do"), 0u) << "no handshake";
  EXPECT_EQ(CountOf("download-packet"), 0u);
  // Without a transfer the caption never changes, and it reads download again at the end.
  EXPECT_EQ(Caption("btnDLFile"), LookupText("msgDL")) << "the form resets itself";
  EXPECT_TRUE(Find<QPushButton>("btnGetAllImage")->isEnabled());
  EXPECT_FALSE(PrinterSession::Active());
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PictureErrorTest,
    ::testing::Values(
        // 640 × 100 at 1.5 is 960 dots wide: too wide at 203 dpi.
        PictureErrorCase{"TooWide", "wide.png", 640, 100, 1, {"_E_ITW"}},
        PictureErrorCase{"UpperCaseExtension", "PHOTO.PNG", 10, 10, 0, {"_E_IC"}},
        PictureErrorCase{"Undecodable", "broken.png", 0, 0, 0, {"_E_IC", "decoder"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PictureFormTest, WideAtOneAndAHalfIsTakenAtThreeHundredDpi) {
  StartOn("M01");
  // The emulator is set to report 300 dpi before the window opens.
  emulator_->WithEngine([](emu::PrinterEngine& e) { e.SetValue("dpi", "300"); });
  TfrmDLFile* form = Open();
  form->ChooseFile(QString::fromStdString(Picture("wide.png", 640, 100, Qt::white, "PNG")));
  Find<QComboBox>("cmbImageTimes")->setCurrentIndex(1);
  Download(form);
  EXPECT_EQ(Boxes(), std::vector<std::string>{Box("_MSG_Title_Message", "_DownloadSuccess")});
  const std::string stored = Files().at("E_wide.GRF");
  // 640 × 1.5 = 960 dots, which is 120 bytes per row. The 150 rows in bands of 8 round up to 19
  // bands.
  EXPECT_EQ(stored.substr(0, 4), std::string("\x78\x00\x13\x00", 4)) << "120 bytes × 19 bands";
}

TEST_F(PictureFormTest, ResolutionNotReportedEndsBeforeTheHandshake) {
  StartOn("M01");
  TfrmDLFile* form = Open();
  // The fault is set after Open, so only the reading taken at download time goes unanswered.
  Fault("no-reply@getval:dpi");
  form->ChooseFile(QString::fromStdString(Picture("logo.png", 16, 8, Qt::black, "PNG")));
  Download(form);
  EXPECT_EQ(Boxes(), std::vector<std::string>{Box("_MSG_Title_Error", "FormDLFile_ErrDpi")});
  EXPECT_EQ(CountOf("do"), 0u);
  EXPECT_EQ(Caption("btnDLFile"), LookupText("msgDL"));
  EXPECT_FALSE(PrinterSession::Active());
}

TEST_F(PictureFormTest, MissingFileIsReportedBeforeThePortOpens) {
  StartOn("M01");
  TfrmDLFile* form = Open();
  const std::string path = Picture("gone.png", 4, 4, Qt::black, "PNG");
  form->ChooseFile(QString::fromStdString(path));
  // The file is removed after it was chosen, so the check happens at the press.
  std::filesystem::remove(path);
  const std::size_t before = emulator_->JournalEntries().size();
  Click("btnDLFile");
  // The box is already there without any event pumping, and the journal is unchanged, so nothing
  // reached the printer.
  EXPECT_EQ(Boxes(), std::vector<std::string>{Box("_MSG_Title_Error", "_Err_FileNotExist")});
  EXPECT_EQ(emulator_->JournalEntries().size(), before);
  EXPECT_EQ(Caption("btnDLFile"), LookupText("msgDL"));
}

class StoredPictures : public PictureFormTest {
 protected:
  void StartWithTwoPictures(const std::string& model) {
    StartOn(model);
    // There is one picture under each prefix: "E_" and "R_".
    Store({{"E_logo.GRF", "bitmaps", "L"}, {"R_tmp.GRF", "bitmaps", "T"}});
  }
};

TEST_F(StoredPictures, ListShowsMemoryAndNameAndDeleteUsesTheStoredName) {
  StartWithTwoPictures("M01");
  Open();
  Click("btnGetAllImage");
  // The "E_" prefix shows the FormDLFile_cmbLakeBoart2 label and "R_" shows
  // FormDLFile_cmbLakeBoart1. Names are shown without their prefix.
  EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, std::string>>{
                        {LookupText("FormDLFile_cmbLakeBoart2"), "logo.GRF"},
                        {LookupText("FormDLFile_cmbLakeBoart1"), "tmp.GRF"}}));
  SelectRow(1);
  Click("btnDelCurImage");
  // The delete uses the full stored name, prefix included.
  EXPECT_EQ(Commands("do"), std::vector<std::string>{"delete bitmaps R_tmp.GRF"});
  EXPECT_EQ(Files().count("R_tmp.GRF"), 0u);
  EXPECT_EQ(Rows().size(), 1u);
  EXPECT_FALSE(PrinterSession::Active());
}

TEST_F(StoredPictures, PrintSendsTheNameWithoutPrefix) {
  StartWithTwoPictures("M01");
  Open();
  Click("btnGetAllImage");
  SelectRow(0);
  Click("btnPrintImage");
  // The print is not answered: wait (bounded) until the printer has taken it.
  emulator_->WaitForCommand("do", "print");
  // The plain window prints by the bare name and sends no start position.
  EXPECT_EQ(Commands("do"), std::vector<std::string>{"print bitmaps logo.GRF"});
  EXPECT_TRUE(Commands("setval").empty());
}

TEST_F(StoredPictures, TheM08VariantSetsTheStartPositionFirst) {
  StartWithTwoPictures("M08");
  Open(FileFormVariant::M08);
  Click("btnGetAllImage");
  SelectRow(0);
  Find<QLineEdit>("edtPrintImagePosition")->setText("120");
  const std::size_t before = emulator_->JournalEntries().size();
  Click("btnPrintImage");
  emulator_->WaitForCommand("do", "print");
  std::vector<std::string> sent;
  const auto entries = emulator_->JournalEntries();
  // Only setval and do entries are kept, each written as kind, key and values, so their order can
  // be compared.
  for (std::size_t i = before; i < entries.size(); ++i) {
    if (entries[i].kind != "setval" && entries[i].kind != "do") continue;
    std::string line = entries[i].kind + " " + entries[i].key;
    for (const auto& value : entries[i].values) line += " " + value;
    sent.push_back(line);
  }
  // The position box value goes out as pic_start_pos before the print.
  EXPECT_EQ(sent, (std::vector<std::string>{"setval pic_start_pos 120", "do print bitmaps logo.GRF"}));
}

TEST_F(StoredPictures, DeleteAllSendsOneDeletePerRowAndEmptiesTheList) {
  StartWithTwoPictures("M01");
  Open();
  Click("btnGetAllImage");
  Click("btnDelAllImage");
  EXPECT_EQ(Commands("do"), (std::vector<std::string>{"delete bitmaps E_logo.GRF",
                                                      "delete bitmaps R_tmp.GRF"}));
  EXPECT_TRUE(Rows().empty());
  // The second press finds no rows, and the count stays at 2.
  Click("btnDelAllImage");
  EXPECT_EQ(Commands("do").size(), 2u) << "an empty list sends nothing";
}

// After a delete the window reads the printer again: the free space shows the room the delete
// gave back, and a picture the printer still holds (here one stored behind the window's back)
// is listed.
TEST_F(StoredPictures, ADeleteRefreshesTheListAndTheFreeSpace) {
  StartWithTwoPictures("M01");
  Open();
  Click("btnGetAllImage");
  auto* space = Find<QLabel>("lblSpace_File");
  const std::string before = space->text().toStdString();
  // This picture is stored on the emulator after the list was read.
  Store({{"E_new.GRF", "bitmaps", "NNNNNNNN"}});
  SelectRow(0);
  Click("btnDelCurImage");
  EXPECT_EQ(Files().count("E_logo.GRF"), 0u);
  EXPECT_NE(space->text().toStdString(), before) << "the free space after the delete";
  EXPECT_TRUE(space->isVisible());
  std::vector<std::string> names;
  for (const auto& row : Rows()) names.push_back(row.second);
  // The rows are sorted because their order after the refresh is not part of the check.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"new.GRF", "tmp.GRF"}));
}

struct NoSelectionCase {
  const char* button;
};

class NoSelection : public StoredPictures, public ::testing::WithParamInterface<NoSelectionCase> {};

TEST_P(NoSelection, AsksForARowAndSendsNothing) {
  StartWithTwoPictures("M01");
  Open();
  Click("btnGetAllImage");
  SelectRow(-1);
  Click(GetParam().button);
  // The box uses the warning title but is logged with the Information kind.
  EXPECT_EQ(Boxes(), std::vector<std::string>{Box("_MSG_Title_Warn", "msgsi")});
  EXPECT_EQ(prompt_->Entries().front().kind, PromptKind::Information);
  EXPECT_TRUE(Commands("do").empty());
  // With nothing selected the list keeps both rows.
  EXPECT_EQ(Rows().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Buttons, NoSelection,
                         ::testing::Values(NoSelectionCase{"btnPrintImage"},
                                           NoSelectionCase{"btnDelCurImage"}),
                         [](const auto& info) { return std::string(info.param.button); });

TEST_F(StoredPictures, AnEmptyListReplyLeavesTheListAsItWas) {
  StartWithTwoPictures("M01");
  Open();
  Click("btnGetAllImage");
  // The fault hits the next bitmap listing. The rows from the first read stay.
  Fault("no-reply@getval:bitmaps*1");
  Click("btnGetAllImage");
  EXPECT_EQ(Rows().size(), 2u);
}

}  // namespace
}  // namespace tarq
