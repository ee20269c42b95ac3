// The firmware windows against the printer emulator: the BIN window (TfrmDFU_M01P) and the
// update package window (TfrmGDL) send what the printer then holds, show the printer's answers
// in their boxes, refuse a damaged package before anything is sent, and stop a running update
// on cancel and on close without freezing; the method dialog (TfrmDownFirmwareSelType) with its
// lock rule.
#include <QComboBox>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTimer>

#include "../../e2e/WindowStall.h"
#include "DownloadFormFixture.h"
#include "device/PrinterSession.h"
#include "download/forms/DownloadFormKit.h"
#include "download/forms/FormDFU_M01P.h"
#include "download/forms/FormDownFirmwareSelType.h"
#include "download/forms/FormGDL.h"

namespace tarq {
namespace {

// Writes v as four bytes, lowest first, the way the section header stores its length L; for
// example 1000 (0x3E8) becomes E8 03 00 00.
std::string Le32(std::uint32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// A 76-byte section header: L at 4, type at 8, name at 12 and version at 44 (blank-padded).
std::string SectionHeader(std::uint32_t length, int type, const std::string& name,
                          const std::string& version) {
  // Bytes 0 to 3 and 9 to 11 stay zero. Name and version are padded with blanks and then cut to
  // 32, so a longer name is truncated and "MAIN" becomes MAIN plus 28 blanks.
  std::string header(76, '\0');
  header.replace(4, 4, Le32(length));
  header[8] = static_cast<char>(type);
  header.replace(12, 32, (name + std::string(32, ' ')).substr(0, 32));
  header.replace(44, 32, (version + std::string(32, ' ')).substr(0, 32));
  return header;
}

// Byte i is (i * 31 + seed) mod 251, so each value lies in 0..250 and the sequence shifts with the
// seed. Seed 7 starts 7, 38, 69, so two sections or images never hold the same bytes, and a byte
// sent to the wrong place fails the comparison.
std::string Pattern(std::size_t n, int seed) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 31 + seed) % 251);
  return bytes;
}

// The package of the examples: two sections of 1000 and 3000 data bytes (6 steps).
std::string TwoSectionPackage() {
  // The whole file is 2 * 76 + 1000 + 3000 = 4152 bytes, the byte count the printer reports at
  // package-end.
  return SectionHeader(1000, 1, "MAIN", "V1.0") + Pattern(1000, 1) +
         SectionHeader(3000, 2, "FONT", "V2.0") + Pattern(3000, 2);
}

// Adds helpers that read the emulator's journal and the forms' widgets. Each one works on form_,
// the single form opened by Open.
class FirmwareFormsTest : public test::DownloadFormFixture {
 protected:
  template <class Form>
  Form* Open() {
    // The form is parented to the main window and owned by form_, which releases any form opened
    // before. The typed raw pointer is returned because form_ does not keep the form's own type.
    auto form = std::make_unique<Form>(window_.get());
    Form* raw = form.get();
    form_ = std::move(form);
    form_->show();
    QApplication::processEvents();
    return raw;
  }
  // Every connection the program opened is closed again.
  bool PortClosed() {
    // Keeps a running balance over the journal, +1 per connect and -1 per disconnect, and waits
    // until it returns to zero. The program must also hold no active PrinterSession.
    return emulator_->WaitForJournal([](const std::vector<emu::JournalEntry>& entries) {
      int open = 0;
      for (const auto& e : entries) open += e.kind == "connect" ? 1 : e.kind == "disconnect" ? -1 : 0;
      return open == 0;
    }) && !PrinterSession::Active();
  }
  // Collects the values of every journal entry of this kind, in the order the emulator logged
  // them, one inner vector per entry.
  std::vector<std::vector<std::string>> Values(const std::string& kind) {
    std::vector<std::vector<std::string>> out;
    for (const auto& entry : emulator_->JournalEntries()) {
      if (entry.kind == kind) out.push_back(entry.values);
    }
    return out;
  }
  std::string Label(const char* name) { return Find<QLabel>(name)->text().toStdString(); }
  // A progress text: "{1}" the total, "{2}" what is done.
  static std::string Counted(const char* key, int total, int done) {
    // Only the first "{1}" and "{2}" are replaced. With total 10 and done 4, the label text shows
    // 10 and 4 in their places. The EXPECTs name the key whose text lacks a placeholder.
    std::string text = LookupText(key);
    EXPECT_NE(text.find("{1}"), std::string::npos) << key;
    EXPECT_NE(text.find("{2}"), std::string::npos) << key;
    text.replace(text.find("{1}"), 3, std::to_string(total));
    text.replace(text.find("{2}"), 3, std::to_string(done));
    return text;
  }
  // Uses the same "title|text" form in which Boxes() records each message box.
  std::string ErrorBoxText(const std::string& text) { return LookupText("_MSG_Title_Error") + "|" + text; }
};

// ---- BIN window --------------------------------------------------------------------------------

TEST_F(FirmwareFormsTest, BinWindowSendsTheFileInPacketsOfThePrintersSize) {
  StartOn("M01P");  // "FTN_Dfu_Head_BinType1": update mode by do "enter_ota"; packets of 4096
  // Each ota-packet journal entry carries offset, length, CRC and status, and the checks below
  // read those fields.
  auto* form = Open<TfrmDFU_M01P>();
  const std::string image = Pattern(10000, 7);
  form->ChooseFile(QString::fromStdString(Offer("printer.bin", image)));
  Click("btnDownload");
  // While the run goes on, the button shows its cancel text.
  EXPECT_EQ(Caption("btnDownload"), LookupText("FormDownloadFont_btnDownload1"));
  // Waits until the run has ended and a box has been shown, whether the update succeeded or
  // failed.
  ASSERT_TRUE(PumpUntil([&] { return !form->UpdateRunning() && !Boxes().empty(); }));

  EXPECT_EQ(Boxes(), std::vector<std::string>{Box("_MSG_Title_Message", "_DownloadSuccess")});
  // The image the printer stored must equal the file byte for byte.
  EXPECT_EQ(emulator_->WithEngine([](emu::PrinterEngine& e) { return e.FirmwareImage(); }), image);
  EXPECT_EQ(Commands("do"), std::vector<std::string>{"enter_ota"});
  // offset, length, CRC, status of each packet.
  const auto packets = Values("ota-packet");
  // 10000 bytes in packets of 4096 give 4096 + 4096 + 1808. That makes three packets, at offsets
  // 0, 4096 and 8192.
  ASSERT_EQ(packets.size(), 3u);
  EXPECT_EQ(packets[0][0], "0");
  EXPECT_EQ(packets[0][1], "4096");
  EXPECT_EQ(packets[1][0], "4096");
  EXPECT_EQ(packets[2][0], "8192");
  EXPECT_EQ(packets[2][1], "1808");
  // A status of "0" means the printer accepted that packet.
  for (const auto& p : packets) EXPECT_EQ(p.back(), "0");
  // The bar counts packets (3 here), while the label below counts kilobytes (10 of 10).
  EXPECT_EQ(Find<QProgressBar>("proDL")->maximum(), 3);
  EXPECT_EQ(Find<QProgressBar>("proDL")->value(), 3);
  EXPECT_EQ(Label("lblProgressInfo"), Counted("FormDownloadFont_lblProgressInfo", 10, 10));
  EXPECT_EQ(Caption("btnDownload"), LookupText("FormDownloadFont_btnDownload"));
  EXPECT_TRUE(PortClosed());
}

TEST_F(FirmwareFormsTest, BinWindowCountsKilobytesPacketByPacket) {
  StartOn("M01P");
  // Each acknowledgement keeps the printer's answer a while: every count stays on screen long
  // enough to be seen.
  Fault("late=400@ota-packet");
  auto* form = Open<TfrmDFU_M01P>();
  form->ChooseFile(QString::fromStdString(Offer("printer.bin", Pattern(10000, 7))));
  Click("btnDownload");
  std::vector<std::string> seen;
  ASSERT_TRUE(PumpUntil([&] {
    const std::string text = Label("lblProgressInfo");
    // Records only changes of the text, so each count appears once however often the loop samples
    // it.
    if (seen.empty() || seen.back() != text) seen.push_back(text);
    return !form->UpdateRunning() && !Boxes().empty();
  }));
  // The count starts at 0, reads 4 and 8 after the first two packets, and ends at 10.
  EXPECT_EQ(seen, (std::vector<std::string>{Counted("FormDownloadFont_lblProgressInfo", 10, 0),
                                            Counted("FormDownloadFont_lblProgressInfo", 10, 4),
                                            Counted("FormDownloadFont_lblProgressInfo", 10, 8),
                                            Counted("FormDownloadFont_lblProgressInfo", 10, 10)}));
}

TEST_F(FirmwareFormsTest, BinWindowOfAModelWithoutTheKeywordEntrySendsTheModeBytes) {
  StartOn("M08");  // not in "FTN_Dfu_Head_BinType1": 1D 75 55 AA and the fixed wait
  auto* form = Open<TfrmDFU_M01P>();
  const std::string image = Pattern(5000, 3);
  form->ChooseFile(QString::fromStdString(Offer("printer.bin", image)));
  Click("btnDownload");
  ASSERT_TRUE(PumpUntil([&] { return !form->UpdateRunning() && !Boxes().empty(); }));
  EXPECT_EQ(Boxes(), std::vector<std::string>{Box("_MSG_Title_Message", "_DownloadSuccess")});
  // Waits until the mode command has reached the journal, because the printer may log it after the
  // box appears.
  ASSERT_TRUE(emulator_->WaitForCommand("firmware-mode"));
  EXPECT_EQ(Commands("firmware-mode"), std::vector<std::string>{"1D 75 55 AA"});
  // The keyword entry "enter_ota" is not used for this model.
  EXPECT_TRUE(Commands("do").empty());
  EXPECT_EQ(emulator_->WithEngine([](emu::PrinterEngine& e) { return e.FirmwareImage(); }), image);
}

TEST_F(FirmwareFormsTest, BinWindowRefusedAcknowledgementGivesOneBoxAndKeepsTheCancelText) {
  StartOn("M01P");
  Fault("refuse=1@ota-packet#1*1");  // the second packet's acknowledgement has a status
  auto* form = Open<TfrmDFU_M01P>();
  form->ChooseFile(QString::fromStdString(Offer("printer.bin", Pattern(10000, 7))));
  Click("btnDownload");
  ASSERT_TRUE(PumpUntil([&] { return !form->UpdateRunning() && !Boxes().empty(); }));
  // Lets any further box appear, so that a second box after the failure would be caught by the
  // check below.
  QApplication::processEvents();
  EXPECT_EQ(Boxes(), std::vector<std::string>{Box("_MSG_Title_Error", "FormDFU_ErrIO")});
  // The first packet was accepted and the second refused, and no third packet followed.
  EXPECT_EQ(Values("ota-packet").size(), 2u) << "the transfer stops at the refused packet";
  EXPECT_TRUE(PortClosed());
  // After a failure the button keeps its cancel text until pressed; then it is ready again.
  EXPECT_EQ(Caption("btnDownload"), LookupText("FormDownloadFont_btnDownload1"));
  // The first press after a failure only resets the caption; it starts no run and shows no box.
  Click("btnDownload");
  EXPECT_EQ(Caption("btnDownload"), LookupText("FormDownloadFont_btnDownload"));
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(FirmwareFormsTest, BinWindowSaysWhatItWaitsForAndFailsWithoutAPacketSize) {
  StartOn("M01P");
  Fault("no-reply@getval:pack_length");
  auto* form = Open<TfrmDFU_M01P>();
  form->ChooseFile(QString::fromStdString(Offer("printer.bin", Pattern(5000, 3))));
  Click("btnDownload");
  // While the printer keeps its answer the busy line names the question.
  EXPECT_TRUE(PumpUntil([&] {
    // Also stops if the run has already ended, so a failure that comes too early does not cost the
    // whole pump timeout.
    return Label("lblStage") == LookupText("FormFirmware_StageAsking") || !form->UpdateRunning();
  }));
  EXPECT_EQ(Label("lblStage"), LookupText("FormFirmware_StageAsking"));
  ASSERT_TRUE(PumpUntil([&] { return !form->UpdateRunning() && !Boxes().empty(); }));
  EXPECT_EQ(Boxes(), std::vector<std::string>{Box("_MSG_Title_Error", "FormDFU_ErrIO")});
  // No packet is sent without the printer's packet size.
  EXPECT_TRUE(Values("ota-packet").empty());
  EXPECT_TRUE(PortClosed());
}

TEST_F(FirmwareFormsTest, BinWindowEmptyOrMissingFileSendsNothing) {
  StartOn("M01P");
  auto* form = Open<TfrmDFU_M01P>();
  // This path under the offered folder is never created.
  form->ChooseFile(QString::fromStdString(Offered() + "gone.bin"));
  Click("btnDownload");
  // A missing file is refused at once on the click, with no run started, so no pumping is needed.
  EXPECT_EQ(Boxes(), std::vector<std::string>{Box("_MSG_Title_Error", "_Err_FileNotExist")});
  // Clears the recorded boxes so that the next check sees only the empty file's box.
  prompt_->Clear();
  form->ChooseFile(QString::fromStdString(Offer("empty.bin", "")));
  Click("btnDownload");
  // An empty file gets past the existence check and fails inside the run with the I/O error.
  ASSERT_TRUE(PumpUntil([&] { return !form->UpdateRunning() && !Boxes().empty(); }));
  EXPECT_EQ(Boxes(), std::vector<std::string>{Box("_MSG_Title_Error", "FormDFU_ErrIO")});
  EXPECT_TRUE(Values("ota-packet").empty());
  EXPECT_TRUE(Commands("do").empty()) << "an empty image never switches the printer's mode";
}

// ---- Update package window ---------------------------------------------------------------------

TEST_F(FirmwareFormsTest, PackageWindowSendsHeadersAndDataAndNamesTheRestartForItsModels) {
  StartOn("M08");  // in "UpdateRestart"
  auto* form = Open<TfrmGDL>();
  form->ChooseFile(QString::fromStdString(Offer("update.pkg", TwoSectionPackage())));
  // The details show the last section: name, L, version, type.
  const auto rows = Rows("lvDetails");
  ASSERT_EQ(rows.size(), 1u);
  auto* details = Find<QTreeWidget>("lvDetails");
  EXPECT_EQ(details->topLevelItem(0)->text(0).toStdString(), "FONT");
  EXPECT_EQ(details->topLevelItem(0)->text(1).toStdString(), "3000");
  EXPECT_EQ(details->topLevelItem(0)->text(2).toStdString(), "V2.0");
  EXPECT_EQ(details->topLevelItem(0)->text(3).toStdString(), "2");
  // A package whose sections all fit enables the download button.
  ASSERT_TRUE(Find<QPushButton>("btnDownload")->isEnabled());

  Click("btnDownload");
  // During the run the package window shows its own cancel caption.
  EXPECT_EQ(Caption("btnDownload"), LookupText("FormDownloadFile_TSPL_btnDownload1"));
  EXPECT_EQ(Find<QProgressBar>("proDL")->maximum(), 6);
  ASSERT_TRUE(PumpUntil([&] { return !form->UpdateRunning() && !Boxes().empty(); }));

  // For a model in "UpdateRestart", the success text gets a line break and the restart message
  // appended.
  EXPECT_EQ(Boxes(), std::vector<std::string>{LookupText("_MSG_Title_Message") + "|" +
                                              LookupText("_DownloadSuccess") + "\r\n" +
                                              LookupText("msgRP")});
  // The package window enters update mode with the keyword "dfu".
  EXPECT_EQ(Commands("do"), std::vector<std::string>{"dfu"});
  // Headers by name with L, type and version; each answered by one status byte.
  EXPECT_EQ(Commands("package-header"),
            (std::vector<std::string>{"MAIN 1000 1 V1.0", "FONT 3000 2 V2.0"}));
  // The printer took both sections whole: 2 headers and 4000 data bytes.
  const auto end = emulator_->WaitForCommand("package-end");
  ASSERT_TRUE(end);
  // The values are 2 sections and 2 * 76 + 4000 = 4152 bytes received.
  EXPECT_EQ(end->values, (std::vector<std::string>{"2", std::to_string(2 * 76 + 4000)}));
  EXPECT_EQ(Find<QProgressBar>("proDL")->value(), 6);
  // The package label counts steps, 6 of 6, not kilobytes.
  EXPECT_EQ(Label("lblProgressInfo"), Counted("FormGDL_lblProgressInfo", 6, 6));
  EXPECT_EQ(Caption("btnDownload"), LookupText("FormDownloadFile_TSPL_btnDownload"));
  EXPECT_TRUE(PortClosed());
}

TEST_F(FirmwareFormsTest, PackageSuccessForAModelNotToldToRestart) {
  // M01 is not in "UpdateRestart", so the success box has no restart line.
  StartOn("M01");
  auto* form = Open<TfrmGDL>();
  form->ChooseFile(QString::fromStdString(Offer("update.pkg", TwoSectionPackage())));
  Click("btnDownload");
  ASSERT_TRUE(PumpUntil([&] { return !form->UpdateRunning() && !Boxes().empty(); }));
  EXPECT_EQ(Boxes(), std::vector<std::string>{Box("_MSG_Title_Message", "_DownloadSuccess")});
}

TEST_F(FirmwareFormsTest, PackageGoneBeforeTheDownloadIsNamedAndNothingIsSent) {
  StartOn("M08");
  Open<TfrmGDL>();
  const std::string path = Offer("update.pkg", TwoSectionPackage());
  // form_ holds the same window that Open returned; it is cast back to reach ChooseFile.
  static_cast<TfrmGDL*>(form_.get())->ChooseFile(QString::fromStdString(path));
  // The file was valid when chosen and is deleted only now, so the download click finds it
  // missing.
  std::filesystem::remove(path);
  Click("btnDownload");
  EXPECT_EQ(Boxes(), std::vector<std::string>{Box("_MSG_Title_Error", "_Err_FileNotExist")});
  EXPECT_EQ(Caption("btnDownload"), LookupText("FormDownloadFile_TSPL_btnDownload"));
  // Nothing is sent, not even the mode keyword.
  EXPECT_TRUE(Commands("do").empty());
}

struct DamagedCase {
  const char* name;
  std::string bytes;
  const char* section;  // the section the box names ("" for a file without any)
};

// Each case supplies the file bytes and the section number the error box must name.
class DamagedPackage : public FirmwareFormsTest, public ::testing::WithParamInterface<DamagedCase> {};

TEST_P(DamagedPackage, IsRefusedWithABoxBeforeAnythingIsSent) {
  StartOn("M08");
  auto* form = Open<TfrmGDL>();
  form->ChooseFile(QString::fromStdString(Offer("damaged.pkg", GetParam().bytes)));
  // An empty file gets the empty-package text. Otherwise the section text, with its number in
  // "{0}", goes into "{0}" of the package error text.
  const std::string text =
      *GetParam().section == '\0'
          ? DlText("FormGDL_ErrPackageEmpty")
          : DlTextWith("FormGDL_ErrPackage", "{0}", DlTextWith("FormGDL_Section", "{0}", GetParam().section));
  // The box already appears when the file is chosen, before any click.
  EXPECT_EQ(Boxes(), std::vector<std::string>{ErrorBoxText(text)});
  EXPECT_FALSE(Find<QPushButton>("btnDownload")->isEnabled());
  // This checks that the refused file cannot be sent at all.
  Click("btnDownload");  // a disabled button does nothing
  QApplication::processEvents();
  EXPECT_EQ(Boxes().size(), 1u);
  EXPECT_TRUE(Commands("do").empty());
  EXPECT_EQ(CountOf("package-header"), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, DamagedPackage,
    ::testing::Values(
        DamagedCase{"SectionLongerThanTheFile", SectionHeader(5000, 1, "MAIN", "V1") + Pattern(100, 1), "1"},
        DamagedCase{"SecondSectionCutShort",
                    SectionHeader(10, 1, "MAIN", "V1") + Pattern(10, 1) + SectionHeader(3000, 2, "FONT", "V2") +
                        Pattern(2999, 2),
                    "2"},
        DamagedCase{"HeaderCutShort", SectionHeader(10, 1, "MAIN", "V1") + Pattern(10, 1) + std::string(40, 'x'), "2"},
        DamagedCase{"EmptyFile", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

struct StatusCase {
  int status;
  const char* key;
  const char* where;  // the command the status answers
};

class PackageStatus : public FirmwareFormsTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(PackageStatus, ShowsItsTextInOneBoxAndStops) {
  StartOn("M08");
  // For example, status 3 gives "refuse=3@package-header*1". Only one answer is refused, which is
  // enough because the run stops at the first refusal.
  Fault("refuse=" + std::to_string(GetParam().status) + "@" + GetParam().where + "*1");
  auto* form = Open<TfrmGDL>();
  form->ChooseFile(QString::fromStdString(Offer("update.pkg", TwoSectionPackage())));
  Click("btnDownload");
  ASSERT_TRUE(PumpUntil([&] { return !form->UpdateRunning() && !Boxes().empty(); }));
  QApplication::processEvents();
  std::string text = LookupText(GetParam().key);
  ASSERT_FALSE(text.empty()) << GetParam().key;
  // A text with "{0}" shows the status number. For example, FormGDL_err_Other would show 9 there.
  if (text.find("{0}") != std::string::npos) text.replace(text.find("{0}"), 3, std::to_string(GetParam().status));
  EXPECT_EQ(Boxes(), std::vector<std::string>{ErrorBoxText(text)});
  EXPECT_TRUE(PortClosed());
  // A refused header ends the run with the button still showing its cancel text, as in the BIN
  // window.
  if (std::string(GetParam().where) == "package-header") {
    EXPECT_EQ(CountOf("package-header"), 1u) << "nothing after the refused header";
    EXPECT_EQ(Caption("btnDownload"), LookupText("FormDownloadFile_TSPL_btnDownload1"));
  } else {
    // The final status comes after the button went back to its download text.
    EXPECT_EQ(Caption("btnDownload"), LookupText("FormDownloadFile_TSPL_btnDownload"));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, PackageStatus,
    ::testing::Values(StatusCase{1, "FormGDL_err_Type", "package-header"},
                      StatusCase{2, "FormGDL_err_Head", "package-header"},
                      StatusCase{3, "FormGDL_err_Crc", "package-header"},
                      StatusCase{4, "FormGDL_err_Storage", "package-header"},
                      StatusCase{5, "FormGDL_err_StorageCheck", "package-header"},
                      StatusCase{6, "FormGDL_err_Name", "package-header"},
                      StatusCase{9, "FormGDL_err_Other", "package-header"},
                      StatusCase{5, "FormGDL_err_StorageCheck", "package-end"}),
    [](const auto& info) {
      // Status 5 appears twice, so the "header" or "final" suffix keeps the two test names apart,
      // as in "5_header" and "5_final".
      return std::to_string(info.param.status) + "_" +
             (std::string(info.param.where) == "package-end" ? "final" : "header");
    });

// ---- Cancel and close during a run -------------------------------------------------------------

enum class Stop { CancelButton, CloseButton, Escape, WindowX };

// The same stop is checked for each of the four ways a user can end a running BIN update.
class StopDuringRun : public FirmwareFormsTest, public ::testing::WithParamInterface<Stop> {
 protected:
  void StopTheRun();
  void CheckStopped(const test::WindowStallMeter& meter);
};

TEST_P(StopDuringRun, EndsTheUpdateWithThePortClosedAndTheWindowTurning) {
  StartOn("M01P");
  // Each acknowledgement comes late (longer than the window may pause): the run is inside a
  // read when it is stopped, and a window that waited for it on its own thread would stall.
  Fault("late=700@ota-packet");
  auto* form = Open<TfrmDFU_M01P>();
  // Forty packets of 4096 at 700 ms each keep the run going for far longer than the stop takes.
  form->ChooseFile(QString::fromStdString(Offer("big.bin", Pattern(40 * 4096, 5))));
  // The meter measures the longest gap between its ticks, which shows how long the event loop
  // stood still.
  test::WindowStallMeter meter;
  bool stopped = false;
  meter.OnTick = [&] {
    // The stop fires once, and only after the first packet is journaled, so the transfer is
    // already under way.
    if (stopped || CountOf("ota-packet") < 1) return;
    stopped = true;
    // From the event loop, not from inside the meter's own tick (which cannot tick again while
    // it runs, so a stop that keeps the loop turning would still look like a stall).
    QTimer::singleShot(0, form_.get(), [this] { StopTheRun(); });
  };
  meter.Start();
  Click("btnDownload");
  // Waits until the stop has been requested and the run has ended.
  ASSERT_TRUE(PumpUntil([&] { return stopped && !form->UpdateRunning(); }));
  // Lets the closing steps, such as the "stopped" box, finish before the meter stops and the
  // checks run.
  QApplication::processEvents();
  meter.Stop();
  CheckStopped(meter);
}

void StopDuringRun::StopTheRun() {
  // Closing the window asks first (the printer stays in its update mode): answered OK.
  if (GetParam() != Stop::CancelButton) prompt_->QueueAnswer(true);
  switch (GetParam()) {
    case Stop::CancelButton: Click("btnDownload"); break;
    case Stop::CloseButton: Click("btnClose"); break;
    case Stop::Escape: {
      // The key is sent straight to the form, so the form's own Escape handling decides what
      // happens.
      QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
      QApplication::sendEvent(form_.get(), &escape);
      break;
    }
    case Stop::WindowX: form_->close(); break;
  }
}

void StopDuringRun::CheckStopped(const test::WindowStallMeter& meter) {
  // The event loop must not have paused longer than the tolerated stall while the run ended.
  EXPECT_LT(meter.LongestStallMs(), test::LongestTolerableStallMs());
  EXPECT_TRUE(PortClosed());
  // Fewer than all 40 packets went out, so the transfer was cut short.
  EXPECT_LT(CountOf("ota-packet"), 40u);
  if (GetParam() == Stop::CancelButton) {
    EXPECT_TRUE(Boxes().empty()) << "a stop is no failure";
  } else {
    // Asked before, and told after, that the printer stays in its update mode.
    EXPECT_EQ(Boxes(), (std::vector<std::string>{Box("_MSG_Title_Warn", "FormFirmware_StopQuestion"),
                                                 Box("_MSG_Title_Message", "FormFirmware_Stopped")}));
  }
  // Cancel leaves the window open and ready for a new run. Every other way closes it.
  if (GetParam() == Stop::CancelButton) {
    EXPECT_TRUE(form_->isVisible());
    EXPECT_EQ(Caption("btnDownload"), LookupText("FormDownloadFont_btnDownload"));
  } else {
    EXPECT_FALSE(form_->isVisible());
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, StopDuringRun,
                         ::testing::Values(Stop::CancelButton, Stop::CloseButton, Stop::Escape,
                                           Stop::WindowX),
                         [](const auto& info) {
                           // Each way of stopping gets a readable test name.
                           switch (info.param) {
                             case Stop::CancelButton: return std::string("CancelButton");
                             case Stop::CloseButton: return std::string("CloseButton");
                             case Stop::Escape: return std::string("Escape");
                             case Stop::WindowX: return std::string("WindowX");
                           }
                           return std::string();
                         });

// Cancel in the question keeps the update running and the window open.
TEST_F(FirmwareFormsTest, CloseAnsweredCancelKeepsTheUpdateRunning) {
  StartOn("M01P");
  Fault("late=700@ota-packet");
  auto* form = Open<TfrmDFU_M01P>();
  // Six packets at 700 ms each leave time to close while the run is still going.
  form->ChooseFile(QString::fromStdString(Offer("big.bin", Pattern(6 * 4096, 5))));
  Click("btnDownload");
  // The close must come in the middle of the transfer, after the first packet.
  ASSERT_TRUE(PumpUntil([&] { return CountOf("ota-packet") >= 1; }));
  prompt_->QueueAnswer(false);
  // The refused close returns at once, with the window still shown and the run still going.
  form_->close();
  EXPECT_TRUE(form_->isVisible());
  EXPECT_TRUE(form->UpdateRunning());
  ASSERT_TRUE(PumpUntil([&] { return !form->UpdateRunning(); }));
  EXPECT_EQ(Boxes().front(), Box("_MSG_Title_Warn", "FormFirmware_StopQuestion"));
  EXPECT_EQ(Boxes().back(), Box("_MSG_Title_Message", "_DownloadSuccess")) << "the update went on to its end";
}

TEST_F(FirmwareFormsTest, PackageCloseDuringTheRunStopsIt) {
  StartOn("M08");
  Fault("late=700@package-header");
  auto* form = Open<TfrmGDL>();
  std::string package;
  // Twenty small sections named S0 to S19, each with 100 data bytes, give the run many late
  // headers to pass.
  for (int i = 0; i < 20; ++i) package += SectionHeader(100, 1, "S" + std::to_string(i), "V1") + Pattern(100, i);
  form->ChooseFile(QString::fromStdString(Offer("update.pkg", package)));
  test::WindowStallMeter meter;
  bool stopped = false;
  meter.OnTick = [&] {
    if (stopped || CountOf("package-header") < 1) return;
    stopped = true;
    // The OK answer is queued before the click, because Close asks first.
    prompt_->QueueAnswer(true);
    QTimer::singleShot(0, form_.get(), [this] { Click("btnClose"); });
  };
  meter.Start();
  Click("btnDownload");
  ASSERT_TRUE(PumpUntil([&] { return stopped && !form->UpdateRunning(); }));
  meter.Stop();
  EXPECT_LT(meter.LongestStallMs(), test::LongestTolerableStallMs());
  EXPECT_FALSE(form_->isVisible());
  EXPECT_TRUE(PortClosed());
  // The run stopped before every header was sent.
  EXPECT_LT(CountOf("package-header"), 20u);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{Box("_MSG_Title_Warn", "FormFirmware_StopQuestion"),
                                               Box("_MSG_Title_Message", "FormFirmware_Stopped")}));
}

// ---- Method dialog -----------------------------------------------------------------------------

class MethodDialogTest : public FirmwareFormsTest {
 protected:
  // The dialog starts from the given preselection and lock flag and replaces any form held in
  // form_.
  TfrmDownFirmwareSelType* OpenDialog(const FirmwareMethodChoice& start) {
    auto dialog = std::make_unique<TfrmDownFirmwareSelType>(start, window_.get());
    TfrmDownFirmwareSelType* raw = dialog.get();
    form_ = std::move(dialog);
    form_->show();
    QApplication::processEvents();
    return raw;
  }
  // The support line describes the method currently selected, and it changes with the selection.
  std::string Support() { return Find<QLineEdit>("edtSupport_DFirmwareType")->text().toStdString(); }
};

TEST_F(MethodDialogTest, OkWithoutAChoiceAsksForOneAndStaysOpen) {
  StartOn("M01P");
  auto* dialog = OpenDialog({});
  auto* combo = Find<QComboBox>("cmbDownFirmwareType");
  // With no preselection, nothing is selected and the user may choose.
  EXPECT_EQ(combo->currentIndex(), -1);
  EXPECT_TRUE(combo->isEnabled());
  EXPECT_EQ(Support(), LookupText("Lang_All_00210029_11"));
  Click("btnOk");
  EXPECT_EQ(Boxes(), std::vector<std::string>{LookupText("_MSG_Title_Message") + "|" +
                                              DlTextWith("Lang_All_00010014_11", "{0}",
                                                         LookupText("Lang_All_00210019_11"))});
  EXPECT_TRUE(dialog->isVisible());
  // A result of 0 means the dialog was neither accepted nor rejected.
  EXPECT_EQ(dialog->result(), 0);

  // The method is picked by its shown text, as a user would pick it.
  combo->setCurrentIndex(combo->findText(QString::fromStdString(LookupText("Lang_All_00010009_12"))));
  EXPECT_EQ(Support(), DlTextWith("Lang_All_00210028_11", "{0}", LookupText("Lang_All_00010009_12")));
  Click("btnOk");
  EXPECT_FALSE(dialog->isVisible());
  EXPECT_EQ(dialog->result(), QDialog::Accepted);
  EXPECT_EQ(dialog->ChosenCode(), "BIN 01");
  // Accepting with a choice adds no box to the one shown earlier.
  EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(MethodDialogTest, APrintersAnswerPreselectsAndLocks) {
  StartOn("M01P");
  // The printer's answer "dfu" preselects the matching entry and locks the box.
  auto* dialog = OpenDialog(MethodChoiceFromReply("dfu"));
  auto* combo = Find<QComboBox>("cmbDownFirmwareType");
  EXPECT_FALSE(combo->isEnabled());
  EXPECT_EQ(combo->currentText().toStdString(), LookupText("Lang_All_00010009_11"));
  EXPECT_EQ(Support(), DlTextWith("Lang_All_00210028_11", "{0}", LookupText("Lang_All_00010009_11")));
  Click("btnOk");
  EXPECT_EQ(dialog->ChosenCode(), "DFU 01");
  // A locked preselection needs no question before OK.
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(MethodDialogTest, CancelChoosesNothing) {
  StartOn("M01P");
  // A preselection that is not locked leaves the box open to change.
  auto* dialog = OpenDialog({"BIN 01", false});
  EXPECT_TRUE(Find<QComboBox>("cmbDownFirmwareType")->isEnabled());
  Click("btnCancel");
  EXPECT_EQ(dialog->result(), QDialog::Rejected);
  // After Cancel, no code is chosen, even though one was preselected.
  EXPECT_EQ(dialog->ChosenCode(), "");
}

}  // namespace
}  // namespace tarq
