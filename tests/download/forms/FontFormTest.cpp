// The font window (TfrmDLF) against the printer emulator: download, cancel, failures, deletes,
// the test print and the size boxes. What the emulator received and holds is the assertion.
#include <QCheckBox>
#include <QFocusEvent>
#include <QLocale>
#include <QTextEdit>

#include "DownloadFormFixture.h"
#include "device/PrinterSession.h"
#include "device/mdlCommands.h"
#include "download/forms/FormDLF.h"

namespace tarq {
namespace {

// Adds to the download-window fixture a helper that opens the font window and two helpers that
// compute the expected free-space text and the font content.
class FontFormTest : public test::DownloadFormFixture {
 protected:
  TfrmDLF* Open() {
    // The raw pointer is taken before the move, because `form` is empty once `form_` owns the
    // window.
    auto form = std::make_unique<TfrmDLF>(window_.get());
    TfrmDLF* raw = form.get();
    form_ = std::move(form);
    form_->show();
    // This is an EXPECT, not an ASSERT, so a window whose opening exchange never finishes fails
    // the test but the pointer is still returned.
    EXPECT_TRUE(PumpUntil([&] { return raw->OpeningDone(); }));
    return raw;
  }
  // The free-space line the window should show for these capacities.
  static std::string SpaceLine(long long remaining, long long used) {
    // A default QLocale formats the numbers as the window does under the running locale; under
    // English, 4194304 reads "4,194,304".
    const QLocale locale;
    std::string line = LookupText("FormDLF_SpaceInfo");
    // Each placeholder must be in the looked-up text. Only its first occurrence is replaced, and 3
    // is the length of "{0}" and "{1}".
    line.replace(line.find("{0}"), 3, locale.toString(remaining).toStdString());
    line.replace(line.find("{1}"), 3, locale.toString(used).toStdString());
    return line;
  }
  // Gives deterministic content that differs by seed, so a stored file can be compared byte for
  // byte. With seed 7, byte 0 is 7, byte 1 is 38 and byte 9 is 286 & 0xFF = 30.
  static std::string Bytes(std::size_t n, int seed) {
    std::string bytes(n, '\0');
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 31 + seed) & 0xFF);
    return bytes;
  }
};

TEST_F(FontFormTest, DownloadStoresTheFontListsItAndLowersTheFreeSpace) {
  StartOn("M01");  // flash 4 MiB, nothing stored
  TfrmDLF* form = Open();
  // Before any download the line shows the whole 4194304 bytes remaining and 0 used.
  EXPECT_EQ(Find<QLabel>("lblSpace_Font")->text().toStdString(), SpaceLine(4194304, 0));
  EXPECT_FALSE(Find<QWidget>("proDLFont")->isVisibleTo(form)) << "progress shows only during a transfer";
  EXPECT_EQ(Caption("btnDLFont"), LookupText("msgDL"));

  const std::string font = Bytes(1500, 7);
  // Offer writes the content into the offered-files folder and returns the path that the window is
  // given.
  form->ChooseFile(QString::fromStdString(Offer("ARIAL.TTF", font)));
  Click("btnDLFont");
  // While the transfer runs, the same button carries the cancel caption.
  EXPECT_EQ(Caption("btnDLFont"), LookupText("msgCC"));
  // The transfer's end is marked by its result box, so the wait needs both the transfer stopped
  // and a prompt entry.
  ASSERT_TRUE(PumpUntil([&] { return !form->TransferRunning() && !prompt_->Entries().empty(); }));

  // The printer stores the font under an "E_" prefix, while the list row shows the bare name with
  // the memory label of that prefix.
  EXPECT_EQ(Files().at("E_ARIAL.TTF"), font);
  EXPECT_EQ(Commands("do").front(), "download fonts E_ARIAL.TTF");
  EXPECT_EQ(Received("download-packet").size(), 2u) << "1500 bytes go in two packets";
  EXPECT_EQ(Rows(), (std::vector<std::pair<std::string, std::string>>{
                        {LookupText("FormDLFile_cmbLakeBoart2"), "ARIAL.TTF"}}));
  // The space line is recomputed after the download: 4194304 − 1500 = 4192804 remaining and 1500
  // used.
  EXPECT_EQ(Find<QLabel>("lblSpace_Font")->text().toStdString(), SpaceLine(4194304 - 1500, 1500));
  EXPECT_EQ(Boxes(), std::vector<std::string>{Box("_MSG_Title_Message", "_DownloadSuccess")});
  EXPECT_EQ(Caption("btnDLFont"), LookupText("msgDL"));
  EXPECT_TRUE(Find<QPushButton>("btnDeleteAllFont")->isEnabled());
  EXPECT_FALSE(PrinterSession::Active()) << "the port is closed after the transfer";
}

// The window's download on printers of the families with a library of their own: the handshake
// and its answer, the packets and their acknowledgements all on the printer's one connection.
class FontDownloadFamilies : public FontFormTest, public ::testing::WithParamInterface<const char*> {};

// These are the same end checks as the M01 download, but the packet count is not asserted for
// these families. The stored name keeps the "E_" prefix here too.
TEST_P(FontDownloadFamilies, StoreTheFontOverTheOneConnection) {
  StartOn(GetParam());
  TfrmDLF* form = Open();
  const std::string font = Bytes(1500, 5);
  form->ChooseFile(QString::fromStdString(Offer("ARIAL.TTF", font)));
  Click("btnDLFont");
  ASSERT_TRUE(PumpUntil([&] { return !form->TransferRunning() && !prompt_->Entries().empty(); }));
  EXPECT_EQ(Boxes(), std::vector<std::string>{Box("_MSG_Title_Message", "_DownloadSuccess")});
  EXPECT_EQ(Files().at("E_ARIAL.TTF"), font);
  EXPECT_FALSE(PrinterSession::Active());
}

// The name generator makes each instance's test name the model id, for example
// "EscAndCpcl/FontDownloadFamilies.StoreTheFontOverTheOneConnection/M07".
INSTANTIATE_TEST_SUITE_P(EscAndCpcl, FontDownloadFamilies, ::testing::Values("M07", "M14"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(FontFormTest, CancelStopsBeforeTheNextPacketAndClosesThePort) {
  StartOn("M01");
  TfrmDLF* form = Open();
  // 300 × 1024 = 307200 bytes, enough packets that the cancel lands well before the end.
  const std::string font = Bytes(300 * 1024, 3);
  form->ChooseFile(QString::fromStdString(Offer("BIG.TTF", font)));
  Click("btnDLFont");
  // The current-font delete stays disabled while the transfer holds the connection, and it is
  // enabled again at the end of the test.
  EXPECT_FALSE(Find<QPushButton>("btnDeleteCurFont")->isEnabled()) << "no second exchange meanwhile";
  ASSERT_TRUE(PumpUntil([&] { return CountOf("download-packet") >= 2; }));
  // A second press on the same button, which now reads cancel, stops the transfer.
  Click("btnDLFont");
  EXPECT_EQ(Caption("btnDLFont"), LookupText("msgDL"));
  ASSERT_TRUE(PumpUntil([&] { return !form->TransferRunning(); }));
  // Runs queued events once more, so that a packet sent late would show in the last count.
  QApplication::processEvents();

  const std::size_t sent = CountOf("download-packet");
  EXPECT_LT(sent, 300u);
  // The emulator keeps the part that arrived, so the stored file exists but is shorter than the
  // font.
  EXPECT_LT(Files().at("E_BIG.TTF").size(), font.size());
  EXPECT_TRUE(prompt_->Entries().empty()) << "a cancel shows no box";
  EXPECT_FALSE(PrinterSession::Active());
  EXPECT_TRUE(Find<QPushButton>("btnDeleteCurFont")->isEnabled());
  EXPECT_EQ(CountOf("download-packet"), sent) << "nothing goes out after the cancel";
}

struct ClosingCase {
  const char* name;
  // Chooses between the two ways of ending the dialog under test.
  bool escape;  // Escape (the dialog's reject) instead of the window's close
};

class FontClosing : public FontFormTest, public ::testing::WithParamInterface<ClosingCase> {};

// The checks come straight after close or reject with no event pumping. So ending the window must
// itself stop the transfer and close the port before it returns.
TEST_P(FontClosing, DuringATransferCancelsItFirst) {
  StartOn("M01");
  TfrmDLF* form = Open();
  form->ChooseFile(QString::fromStdString(Offer("BIG.TTF", Bytes(300 * 1024, 9))));
  Click("btnDLFont");
  ASSERT_TRUE(PumpUntil([&] { return CountOf("download-packet") >= 2; }));
  if (GetParam().escape) {
    form->reject();
  } else {
    form->close();
  }
  EXPECT_FALSE(form->TransferRunning()) << "the window ends only after its transfer";
  EXPECT_FALSE(form->isVisible());
  EXPECT_FALSE(PrinterSession::Active());
  EXPECT_LT(CountOf("download-packet"), 300u);
  EXPECT_TRUE(prompt_->Entries().empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, FontClosing,
                         ::testing::Values(ClosingCase{"Close", false}, ClosingCase{"Escape", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
  const char* name;
  // This is the emulator fault description handed to Fault as it stands. captionKey and textKey
  // are the language keys of the single expected box.
  const char* fault;
  const char* captionKey;
  const char* textKey;
  // Tells whether any "do" command should reach the emulator before the failure.
  bool handshakeSent;
};

class FontFailureTest : public FontFormTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FontFailureTest, EndsWithItsBoxThePortClosedAndTheButtonsUsable) {
  StartOn("M01");
  // The fault is set before Open, so faults on the opening reads, such as the free-space reading,
  // apply too.
  Fault(GetParam().fault);
  TfrmDLF* form = Open();
  form->ChooseFile(QString::fromStdString(Offer("F.TTF", Bytes(3000, 1))));
  Click("btnDLFont");
  ASSERT_TRUE(PumpUntil([&] { return !form->TransferRunning() && !prompt_->Entries().empty(); }));

  EXPECT_EQ(Boxes(), std::vector<std::string>{Box(GetParam().captionKey, GetParam().textKey)});
  // Only the NoFreeSpaceKnown row expects no "do" command at all.
  EXPECT_EQ(CountOf("do") > 0, GetParam().handshakeSent);
  EXPECT_FALSE(PrinterSession::Active());
  EXPECT_TRUE(Find<QPushButton>("btnDeleteAllFont")->isEnabled());
  // After a failure the button keeps its cancel caption until pressed; the press only resets it.
  EXPECT_EQ(Caption("btnDLFont"), LookupText("msgCC"));
  EXPECT_FALSE(Find<QWidget>("proDLFont")->isVisibleTo(form));
  // The journal length is recorded so that the reset press can be shown to send nothing.
  const std::size_t commands = emulator_->JournalEntries().size();
  Click("btnDLFont");
  EXPECT_EQ(Caption("btnDLFont"), LookupText("msgDL"));
  QApplication::processEvents();
  EXPECT_EQ(emulator_->JournalEntries().size(), commands);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FontFailureTest,
    ::testing::Values(
        FailureCase{"RefusedAck", "refuse=1@download-packet*1", "_MSG_Title_Error", "FormGDL_ErrIO", true},
        FailureCase{"MissingAck", "no-reply@download-packet*1", "_MSG_Title_Error", "FormGDL_ErrIO", true},
        FailureCase{"BadAckChecksum", "bad-checksum@download-packet*1", "_MSG_Title_Error", "_Err_CheckSum", true},
        FailureCase{"HandshakeRefused", "no-reply@do:download", "_MSG_Title_Error", "FormGDL_ErrIO", true},
        // Without a free-space reading the known remaining space is 0: nothing is sent.
        FailureCase{"NoFreeSpaceKnown", "no-reply@getval:remain_capacity", "_MSG_Title_Warn", "mNoSP", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The three stored fonts hold 4 + 2 + 1 = 7 bytes. After E_B.TTF goes, 5 are used and 4194304 − 5
// remain.
TEST_F(FontFormTest, DeleteOneAndDeleteAllSendOneCommandPerRowInListOrder) {
  StartOn("M01");
  // Each entry is the stored name, its kind and its content. The rows follow this order, so row 1
  // is E_B.TTF.
  Store({{"E_A.TTF", "fonts", "aaaa"}, {"E_B.TTF", "fonts", "bb"}, {"E_C.TTF", "fonts", "c"}});
  Open();
  ASSERT_EQ(Rows().size(), 3u);
  SelectRow(1);
  Click("btnDeleteCurFont");
  EXPECT_EQ(Commands("do"), std::vector<std::string>{"delete fonts E_B.TTF"});
  EXPECT_EQ(Rows().size(), 2u);
  EXPECT_EQ(Files().count("E_B.TTF"), 0u);
  EXPECT_EQ(Find<QLabel>("lblSpace_Font")->text().toStdString(), SpaceLine(4194304 - 5, 5));

  Click("btnDeleteAllFont");
  // The commands accumulate: the earlier single delete comes first, then one delete for each
  // remaining row in list order, A before C.
  EXPECT_EQ(Commands("do"), (std::vector<std::string>{"delete fonts E_B.TTF", "delete fonts E_A.TTF",
                                                      "delete fonts E_C.TTF"}));
  EXPECT_TRUE(Rows().empty());
  EXPECT_TRUE(Files().empty());
  EXPECT_FALSE(PrinterSession::Active());
}

TEST_F(FontFormTest, DeleteAllEmptiesTheListEvenWhenADeleteIsNotConfirmed) {
  StartOn("M01");
  Store({{"E_A.TTF", "fonts", "a"}, {"E_B.TTF", "fonts", "b"}});
  Open();
  // The fault is armed after Open, so it hits the deletes and not the opening reads.
  Fault("no-reply@do:delete*1");
  Click("btnDeleteAllFont");
  // Both deletes are still sent after the first goes unanswered.
  EXPECT_EQ(Commands("do"), (std::vector<std::string>{"delete fonts E_A.TTF", "delete fonts E_B.TTF"}));
  EXPECT_TRUE(Rows().empty());
}

TEST_F(FontFormTest, TestPrintSendsTheFourTsplLines) {
  StartOn("M01");
  Store({{"E_ARIAL.TTF", "fonts", "f"}});
  Open();
  SelectRow(0);
  // The width box value becomes the SIZE width. The 30 mm height is the box's value as opened.
  Find<QLineEdit>("txtPrintableWidth")->setText("40");
  Find<QTextEdit>("rtTestText")->setPlainText("Hi");
  // Everything journalled after this point is decoded and joined, so the comparison also shows
  // that nothing else was sent.
  const std::size_t before = emulator_->JournalEntries().size();
  Click("btnTestFont");
  // Waits for at least four "print" journal entries before decoding.
  ASSERT_TRUE(PumpUntil([&] { return CountOf("print") >= 4; }));
  std::string received;
  const auto entries = emulator_->JournalEntries();
  for (std::size_t i = before; i < entries.size(); ++i) {
    std::string bytes;
    // FromHex reports failure through its return value, which stops the test here.
    ASSERT_TRUE(emu::FromHex(entries[i].hex, bytes));
    received += bytes;
  }
  // The TEXT line names the font without its "E_" prefix.
  EXPECT_EQ(received, "SIZE 40 mm,30 mm\r\nCLS\r\nTEXT 10,10,\"ARIAL.TTF\",0,48,48,\"Hi\"\r\nPRINT 1,1\r\n");
  EXPECT_TRUE(prompt_->Entries().empty());
  EXPECT_FALSE(PrinterSession::Active());
}

struct EncodingCase {
  const char* name;
  // When true, the cbxLanguage box is ticked before the print.
  bool utf8;
  std::string expectedText;
};

class TestPrintEncoding : public FontFormTest, public ::testing::WithParamInterface<EncodingCase> {};

TEST_P(TestPrintEncoding, TextGoesOutInTheChosenCodePage) {
  StartOn("M01");
  Store({{"E_F.TTF", "fonts", "f"}});
  Open();
  SelectRow(0);
  // "Grüße" is UTF-8 bytes C3 BC C3 9F for ü and ß, and Latin-1 bytes FC and DF.
  Find<QTextEdit>("rtTestText")->setPlainText(QString::fromUtf8("Grüße"));
  Find<QCheckBox>("cbxLanguage")->setChecked(GetParam().utf8);
  Click("btnTestFont");
  ASSERT_TRUE(PumpUntil([&] { return CountOf("print") >= 4; }));
  std::string received;
  for (const auto& entry : emulator_->JournalEntries()) {
    if (entry.kind != "print") continue;
    std::string bytes;
    ASSERT_TRUE(emu::FromHex(entry.hex, bytes));
    received += bytes;
  }
  // Only the tail of the TEXT line is searched. On failure the message prints the received bytes
  // in hex.
  EXPECT_NE(received.find(",0,48,48,\"" + GetParam().expectedText + "\"\r\n"), std::string::npos)
      << emu::ToHex(received);
}

INSTANTIATE_TEST_SUITE_P(Pages, TestPrintEncoding,
                         ::testing::Values(EncodingCase{"Utf8", true, "Gr\xC3\xBC\xC3\x9F" "e"},
                                           EncodingCase{"Latin1", false, "Gr\xFC\xDF" "e"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FontFormTest, TestPrintWithoutASelectedFontSendsNothing) {
  StartOn("M01");
  Store({{"E_F.TTF", "fonts", "f"}});
  Open();
  // Row −1 clears the selection. The press then sends nothing and shows no box.
  SelectRow(-1);
  const std::size_t before = emulator_->JournalEntries().size();
  Click("btnTestFont");
  QApplication::processEvents();
  EXPECT_EQ(emulator_->JournalEntries().size(), before);
  EXPECT_TRUE(prompt_->Entries().empty());
}

TEST_F(FontFormTest, ZplAndPrintFontTextModelsUseTheirCommandForms) {
  StartOn("M01");
  Store({{"E_F.TTF", "fonts", "f"}});
  // The family is set before Open. TestPrintText builds the command text without sending it and
  // reports a refused text through its pointer.
  Module().ProtocolCode = 4;  // a ZPL printer
  TfrmDLF* form = Open();
  SelectRow(0);
  Find<QTextEdit>("rtTestText")->setPlainText("Hi");
  EXPECT_FALSE(Find<QWidget>("txtPrintableWidth")->isVisibleTo(form)) << "the size boxes are TSPL's";
  std::string refusal;
  // This first ZPL form names the stored font in full, "E_F.TTF", at size 50.
  EXPECT_EQ(form->TestPrintText(&refusal), "^XA\r\n^A@N,50,50,E_F.TTF\r\n^FO100,100\r\n^FDHi^FS\r\n^XZ\r\n");
  // Changing the model name on the open window changes the next text. That form adds ^CI28, uses
  // the drive form "E:F.TTF" and uses size 40.
  Module().PrinterBasName = "M11";
  EXPECT_EQ(form->TestPrintText(&refusal),
            "^XA\r\n^CI28\r\n^FO50,50\r\n^A@N,40,40,E:F.TTF\r\n^FDHi^FS\r\n^XZ\r\n");
  EXPECT_EQ(refusal, "");
}

// A test text that would leave its quotes (TSPL) or its field (ZPL, where "^" starts a command)
// is refused with a box that names it, and nothing goes to the printer.
TEST_F(FontFormTest, TestPrintRefusesTextThatWouldLeaveItsField) {
  struct Case {
    // Families 1 and 4 stand for TSPL and ZPL, as the test's own comment names them.
    int family;
    QString text;
  };
  // There is a TSPL quote, a TSPL line end before another line, a ZPL "^" command, and a ZPL line
  // end before a "~" command.
  const Case cases[] = {{1, "say \"hi\""},
                        {1, "Hi\nZZZDFUMODE"},
                        {4, "x^XA^IDE:*.*^FS"},
                        {4, "Hi\n~JR"}};
  StartOn("M01");
  Store({{"E_F.TTF", "fonts", "f"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.toStdString());
    Module().ProtocolCode = c.family;
    // A new window is opened for each case, after its family is set.
    Open();
    SelectRow(0);
    Find<QTextEdit>("rtTestText")->setPlainText(c.text);
    // The prompt log is cleared so that Boxes holds only this case's box.
    prompt_->Clear();
    const std::size_t before = emulator_->JournalEntries().size();
    Click("btnTestFont");
    QApplication::processEvents();
    EXPECT_EQ(emulator_->JournalEntries().size(), before);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    // rfind with position 0 works as a starts-with test. Boxes are "title|text", so the box must
    // open with the error title.
    EXPECT_EQ(boxes[0].rfind(LookupText("_MSG_Title_Error") + "|", 0), 0u) << boxes[0];
    // The box must quote the refused text the way ShownValue renders it.
    EXPECT_NE(boxes[0].find(ShownValue(c.text.toStdString())), std::string::npos) << boxes[0];
  }
}

struct CorrectionCase {
  const char* edit;
  const char* typed;
  // The text the box must hold once focus leaves it.
  const char* shown;
};

class SizeBoxCorrection : public FontFormTest, public ::testing::WithParamInterface<CorrectionCase> {};

TEST_P(SizeBoxCorrection, LeavingTheBoxHoldsTheValueInRange) {
  StartOn("M01");  // paper width 48 mm
  Open();
  auto* edit = Find<QLineEdit>(GetParam().edit);
  edit->selectAll();
  edit->insert(GetParam().typed);
  // A FocusOut event is sent directly, because the correction runs when the box loses focus, not
  // while typing.
  QFocusEvent leave(QEvent::FocusOut);
  QApplication::sendEvent(edit, &leave);
  EXPECT_EQ(edit->text().toStdString(), GetParam().shown);
}

// Width runs from 10 up to the 48 mm paper width, so 0 becomes 10, 250 becomes 48 and 40 stays.
// Height runs from 10 to 210.
INSTANTIATE_TEST_SUITE_P(Boxes, SizeBoxCorrection,
                         ::testing::Values(CorrectionCase{"txtPrintableWidth", "0", "10"},
                                           CorrectionCase{"txtPrintableWidth", "250", "48"},
                                           CorrectionCase{"txtPrintableWidth", "40", "40"},
                                           CorrectionCase{"txtPrintableHeigh", "250", "210"},
                                           CorrectionCase{"txtPrintableHeigh", "5", "10"}));

TEST_F(FontFormTest, SizeBoxesTakeOnlyDigits) {
  StartOn("M01");
  Open();
  auto* edit = Find<QLineEdit>("txtPrintableHeigh");
  edit->clear();
  edit->setFocus();
  for (const char* key : {"1", "a", "-", "2"}) {
    // Each key carries only its text (key code 0), so the box filters by the typed character. "a"
    // and "-" are dropped, leaving "12".
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString::fromLatin1(key));
    QApplication::sendEvent(edit, &press);
  }
  EXPECT_EQ(edit->text().toStdString(), "12");
  // The range label reads the width limits, 10 to the 48 mm paper width.
  EXPECT_EQ(Find<QLabel>("lblMultiple1")->text().toStdString(), "(10-48)mm");
}

TEST_F(FontFormTest, BrowseRefusesNamesTheStorageRuleForbids) {
  StartOn("M01");
  TfrmDLF* form = Open();
  // The length box names 33, the number of characters before ".TTF".
  form->ChooseFile(QString::fromStdString(Offer(std::string(33, 'a') + ".TTF", "x")));
  // The space gives the ASCII-name box, not the characters box.
  form->ChooseFile(QString::fromStdString(Offer("MY FONT.TTF", "x")));
  // Names that would break out of the download command's quotes: a factory reset after a line
  // end, the update mode, a second quoted value.
  for (const char* hostile : {"a\r\n\x1B!R.TTF", "b\r\nZZZDFUMODE\r\n.TTF", "q\"x.TTF"}) {
    form->ChooseFile(QString::fromStdString(Offer(hostile, "x")));
  }
  // After all five refusals no path has been taken into the box.
  EXPECT_EQ(Find<QLineEdit>("txtFilePath_F")->text().toStdString(), "");
  std::string length = LookupText("_Err_FileNameLength");
  length.replace(length.find("{0}"), 3, "33");
  const std::string characters = Box("_MSG_Title_Error", "msgFileNameCharacters");
  EXPECT_EQ(Boxes(), (std::vector<std::string>{LookupText("_MSG_Title_Error") + "|" + length,
                                               Box("_MSG_Title_Error", "msgASCIIFileName"),
                                               characters, characters, characters}));
  // A refused name never reaches the printer.
  EXPECT_TRUE(Commands("do").empty());
  const std::string ok = Offer(std::string(28, 'b') + ".TTF", "x");  // 32 characters
  // At 32 characters the name is accepted and shown as the chosen path.
  form->ChooseFile(QString::fromStdString(ok));
  EXPECT_EQ(Find<QLineEdit>("txtFilePath_F")->text().toStdString(), ok);
}

}  // namespace
}  // namespace tarq
