// Every function of the program against every way a printer can answer badly: silent, late
// beyond the read bound, short, with a wrong checksum, refusing, or dropping the connection. Each
// row runs one function on the emulator with one fault and checks the message the user sees,
// that the port ended closed, that the window kept turning its event loop, and that no thread
// the function started outlived it.
#include <QCheckBox>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <cctype>
#include <cstdio>
#include <fstream>

#include "device/mdlDevBasePrt.h"
#include "download/forms/FormDFU_M01P.h"
#include "download/forms/FormDLF.h"
#include "download/forms/FormDLFile.h"
#include "download/forms/FormDLUF.h"
#include "download/forms/FormGDL.h"
#include "FaultSuiteFixture.h"
#include "language/TextTable.h"
#include "params/forms/FormParaSet_M08.h"
#include "params/forms/FormParaSet_M14.h"
#include "params/NamedExchange.h"
#include "params/NumberedExchange.h"
#include "params/ParamVocabulary.h"
#include "tools/forms/FormCommandTest.h"
#include "tools/forms/FormPrinterInformation.h"
#include "tools/forms/FormPrinterStatus.h"
#include "tools/forms/FormPrintText.h"
#include "tools/forms/FormRfidSet.h"
#include "tools/forms/FormScanTest.h"

namespace tarq {
namespace {

class FaultSuite;
// A function of the program run as a user runs it: what the user saw afterwards, as "E:text"
// and "I:text" for boxes, "S:text" for the main window's status line, "L:text" for a value a
// window shows in place of a box, "R:text" for the console's receive box, "Cycles:n" for the scan
// test. It calls ApplyFault() at the moment the printer should start answering badly.
using Driver = std::vector<std::string> (FaultSuite::*)();

struct FaultRow {
  const char* function;
  Driver run;
  const char* profile;  // the emulator's model profile
  const char* listed;   // the model of the printer list
  const char* fault;    // the emulator's fault rule
  // What the user sees: tokens "E:key", "I:key", "L:key" (language texts), "S:sent:button" (the
  // status line saying the button's command was sent), or "=literal".
  std::vector<std::string> expected;
};

std::string Pattern(std::size_t n, int seed) {
  std::string bytes(n, '\0');
  for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<char>((i * 31 + seed) % 251);
  return bytes;
}

std::string Le32(std::uint32_t v) {
  std::string out(4, '\0');
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  return out;
}

// An update package of one section: a 76-byte header (length at 4, type at 8, name at 12 and
// version at 44, blank-padded) and its data.
std::string OneSectionPackage() {
  std::string header(76, '\0');
  header.replace(4, 4, Le32(1000));
  header[8] = 1;
  header.replace(12, 32, std::string("MAIN") + std::string(28, ' '));
  header.replace(44, 32, std::string("V1.0") + std::string(28, ' '));
  return header + Pattern(1000, 1);
}

class FaultSuite : public test::FaultSuiteFixture, public ::testing::WithParamInterface<FaultRow> {
 public:
  static void TearDownTestSuite() {
    std::printf("[ fault suite ] longest window stall of the rows run here: %lld ms\n",
                static_cast<long long>(LongestStallSeen()));
  }

  // ---- the functions ---------------------------------------------------------------------------

  // A fixed command of the main window (the button's own exchange; the command family is asked
  // first where the model has two).
  std::vector<std::string> Press(const char* button, bool confirm) {
    ApplyFault();
    if (confirm) prompt_->QueueAnswer(true);
    Button(button)->click();
    std::vector<std::string> seen = BoxesWithoutQuestions();
    seen.push_back("S:" + window_->findChild<QLabel*>("lblStatus")->text().toStdString());
    return seen;
  }
  std::vector<std::string> SelfTest() { return Press("btnPrintConfigInfo", false); }
  std::vector<std::string> Calibration() { return Press("btnStartLearn", false); }
  std::vector<std::string> DensityTest() { return Press("btnModelTest", false); }
  std::vector<std::string> FactoryReset() { return Press("btnFactorySetting", true); }

  // The parameter button of the main window: it chooses the block form and the form reads the
  // block as it opens (closing by itself after a failed read); a form that read is closed.
  std::vector<std::string> BlockRead() {
    ApplyFault();
    test::WhenModalFormReady close([](QWidget* modal) { modal->close(); });
    Button("btnParameterSetting")->click();
    return BoxesWithoutQuestions();
  }
  // The same form read without a fault, then Set with the printer answering badly.
  std::vector<std::string> BlockSet() {
    test::WhenModalFormReady set([this](QWidget* modal) {
      ApplyFault();
      auto* button = modal->findChild<QPushButton*>("btnSet");
      ASSERT_NE(button, nullptr);
      button->click();
    });
    Button("btnParameterSetting")->click();
    return BoxesWithoutQuestions();
  }

  // A key-value form shown: its reading runs until the busy line goes.
  void ShowKeyValueForm(const std::string& kind) {
    if (kind == "M08") {
      form_ = std::make_unique<T_frmParaSet_M08>(CurrentModelContext(), DeviceNamedExchange(), window_.get());
    } else {
      form_ = std::make_unique<T_frmParaSet_M14>(CurrentModelContext(), DeviceNumberedKeyExchange(),
                                                 window_.get());
    }
    bool sawBusy = false;
    meter_->OnTick = [&] { sawBusy |= FormBusy(); };
    form_->show();
    EXPECT_TRUE(PumpUntil([&] { return sawBusy && !FormBusy(); })) << "the reading never ended";
    meter_->OnTick = nullptr;
  }
  std::vector<std::string> KeyValueRead(const char* kind) {
    ApplyFault();
    ShowKeyValueForm(kind);
    return BoxesWithoutQuestions();
  }
  std::vector<std::string> KeyValueSet(const char* kind) {
    ShowKeyValueForm(kind);
    EXPECT_TRUE(prompt_->Entries().empty()) << "the reading before the fault had a box";
    ApplyFault();
    ClickOnForm("btnSet");
    EXPECT_TRUE(PumpUntil([&] { return !form_->isVisible(); })) << "Set did not close the form";
    return BoxesWithoutQuestions();
  }
  std::vector<std::string> NamedRead() { return KeyValueRead("M08"); }
  std::vector<std::string> NamedSet() { return KeyValueSet("M08"); }
  std::vector<std::string> NumberedRead() { return KeyValueRead("M14"); }
  std::vector<std::string> NumberedSet() { return KeyValueSet("M14"); }

  std::vector<std::string> Information() {
    ApplyFault();
    auto form = std::make_unique<T_frmPrinterInformation>(window_.get());
    auto* raw = form.get();
    form_ = std::move(form);
    form_->show();
    EXPECT_TRUE(PumpUntil([&] { return raw->ReadDone(); }));
    std::vector<std::string> seen = BoxesWithoutQuestions();
    seen.push_back("L:" + FormChild<QLabel>("lblFirmwareVerV")->text().toStdString());
    return seen;
  }

  std::vector<std::string> Status() {
    ApplyFault();
    auto form = std::make_unique<T_frmPrinterStatus>(window_.get());
    auto* raw = form.get();
    form_ = std::move(form);
    form_->show();
    EXPECT_TRUE(PumpUntil([&] { return raw->Readings() >= 1; }));
    std::vector<std::string> seen = BoxesWithoutQuestions();
    seen.push_back("L:" + FormChild<QPlainTextEdit>("RichEdit1")->toPlainText().toStdString());
    return seen;
  }

  // The console sends the version request as text and reads the answer back.
  std::vector<std::string> Console() {
    form_ = std::make_unique<T_frmCommandTest>(window_.get());
    form_->show();
    QApplication::processEvents();
    FormChild<QRadioButton>("rdoChar")->click();
    FormChild<QPlainTextEdit>("RE1")->setPlainText("ZZZGETVERSION\n");
    FormChild<QCheckBox>("chkSendAndRead")->setChecked(true);
    ApplyFault();
    ClickOnForm("btnSend");
    PumpUntil([&] { return ErrorOrInformationBoxes() > 0 || !ReceiveBox().empty(); }, 5000);
    std::vector<std::string> seen = BoxesWithoutQuestions();
    seen.push_back("R:" + ReceiveBox());
    return seen;
  }
  std::string ReceiveBox() { return FormChild<QPlainTextEdit>("txtReadData")->toPlainText().toStdString(); }

  std::string Offer(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(folder_.Files() + "offered");
    const std::string path = folder_.Files() + "offered/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

  std::vector<std::string> FontDownload() {
    auto form = std::make_unique<TfrmDLF>(window_.get());
    auto* raw = form.get();
    form_ = std::move(form);
    form_->show();
    EXPECT_TRUE(PumpUntil([&] { return raw->OpeningDone(); }));
    raw->ChooseFile(QString::fromStdString(Offer("F.TTF", Pattern(3000, 1))));
    ApplyFault();
    ClickOnForm("btnDLFont");
    EXPECT_TRUE(PumpUntil([&] { return !raw->TransferRunning() && ErrorOrInformationBoxes() > 0; }));
    return BoxesWithoutQuestions();
  }

  std::vector<std::string> PictureDownload() {
    auto form = std::make_unique<TfrmDLFile>(FileFormVariant::Plain, window_.get());
    auto* raw = form.get();
    form_ = std::move(form);
    form_->show();
    EXPECT_TRUE(PumpUntil([&] { return raw->OpeningDone(); }));
    QImage image(64, 48, QImage::Format_RGB32);
    image.fill(Qt::black);
    const std::string path = Offer("logo.png", "");
    EXPECT_TRUE(image.save(QString::fromStdString(path), "PNG"));
    raw->ChooseFile(QString::fromStdString(path));
    ApplyFault();
    ClickOnForm("btnDLFile");
    EXPECT_TRUE(PumpUntil([&] { return !raw->TransferRunning() && ErrorOrInformationBoxes() > 0; }));
    return BoxesWithoutQuestions();
  }

  std::vector<std::string> UserFontDownload() {
    auto form = std::make_unique<TfrmDLUF>(window_.get());
    auto* raw = form.get();
    form_ = std::move(form);
    form_->show();
    QApplication::processEvents();
    raw->ChooseFile(QString::fromStdString(Offer("user.fnt", Pattern(5000, 2))));
    ApplyFault();
    ClickOnForm("btnDownload");
    EXPECT_TRUE(PumpUntil([&] { return !raw->Sending() && ErrorOrInformationBoxes() > 0; }));
    return BoxesWithoutQuestions();
  }

  template <class Form>
  std::vector<std::string> Firmware(const std::string& file, const std::string& bytes) {
    auto form = std::make_unique<Form>(window_.get());
    auto* raw = form.get();
    form_ = std::move(form);
    form_->show();
    QApplication::processEvents();
    raw->ChooseFile(QString::fromStdString(Offer(file, bytes)));
    ApplyFault();
    ClickOnForm("btnDownload");
    EXPECT_TRUE(PumpUntil([&] { return !raw->UpdateRunning() && ErrorOrInformationBoxes() > 0; }));
    PumpFor(50);  // a final box posted by the run's end
    return BoxesWithoutQuestions();
  }
  std::vector<std::string> FirmwareBin() { return Firmware<TfrmDFU_M01P>("printer.bin", Pattern(10000, 7)); }
  std::vector<std::string> FirmwarePackage() { return Firmware<TfrmGDL>("update.pkg", OneSectionPackage()); }

  // The text window of a CPCL printer asks the printer's print mode before it prints.
  std::vector<std::string> PrintText() {
    Module().ProtocolCode = kFamilyCpcl;
    form_ = std::make_unique<T_frmPrintText>(window_.get());
    form_->show();
    FormChild<QPlainTextEdit>("txtPrintText")->setPlainText("Hi");
    ApplyFault();
    ClickOnForm("btnPrint");
    PumpFor(50);
    return BoxesWithoutQuestions();
  }

  // The scan test triggers the scanner up to ten times and prints the first code it reads.
  std::vector<std::string> ScanTest() {
    auto form = std::make_unique<T_frmScanTest>(window_.get());
    auto* raw = form.get();
    form_ = std::move(form);
    form_->show();
    ApplyFault();
    ClickOnForm("btnScanTest");
    auto* button = FormChild<QPushButton>("btnScanTest");
    EXPECT_TRUE(PumpUntil([&] { return button->isEnabled(); })) << "the test never ended";
    std::vector<std::string> seen = BoxesWithoutQuestions();
    seen.push_back("Cycles:" + std::to_string(raw->Cycles()));
    return seen;
  }

  std::vector<std::string> RfidRead() {
    form_ = std::make_unique<TfrmRfidSet>(window_.get());
    form_->show();
    FormChild<QLineEdit>("edtRfidRLen")->setText("6");
    ApplyFault();
    ClickOnForm("btnRfidR");
    PumpFor(50);
    std::vector<std::string> seen = BoxesWithoutQuestions();
    seen.push_back("L:" + FormChild<QLineEdit>("edtRfidR")->text().toStdString());
    return seen;
  }

  // ---- the run of one row --------------------------------------------------------------------

  void ApplyFault() {
    faultApplied_ = true;
    Fault(GetParam().fault);
  }

  std::vector<std::string> BoxesWithoutQuestions() const {
    std::vector<std::string> out;
    for (const std::string& box : Boxes()) {
      if (box.rfind("Q:", 0) != 0) out.push_back(box);
    }
    return out;
  }

  // The text of a language key: "{0}" filled from "key{value}", a literal tail from "key|tail".
  static std::string KeyText(const std::string& expected) {
    std::string key = expected;
    std::string tail;
    std::string value;
    if (const auto bar = key.find('|'); bar != std::string::npos) {
      tail = key.substr(bar + 1);
      key.resize(bar);
    }
    if (const auto brace = key.find('{'); brace != std::string::npos) {
      value = key.substr(brace + 1, key.size() - brace - 2);
      key.resize(brace);
    }
    std::string text = LookupText(key);
    EXPECT_FALSE(text.empty()) << "no language text " << key;
    if (const auto at = text.find("{0}"); at != std::string::npos && !value.empty()) text.replace(at, 3, value);
    return text + tail;
  }

  // The text a token stands for.
  std::string Resolve(const std::string& token) {
    if (token.rfind("=", 0) == 0) return token.substr(1);
    const std::string kind = token.substr(0, 2);
    const std::string rest = token.substr(2);
    if (kind == "S:") {
      // "sent:button" or "failed:button:error": the status line after the button's command.
      const auto first = rest.find(':');
      const auto second = rest.find(':', first + 1);
      const bool sent = rest.substr(0, first) == "sent";
      const std::string button = rest.substr(first + 1, second == std::string::npos ? std::string::npos
                                                                                      : second - first - 1);
      std::string text = LookupText(sent ? "FormMain_Label_StatusSent" : "FormMain_Label_StatusFailed");
      const std::string caption = Button(button.c_str())->text().remove('&').toStdString();
      text.replace(text.find("{0}"), 3, caption);
      text.replace(text.find("{1}"), 3, GetParam().listed + std::string(" (") + Address() + ")");
      if (!sent) text.replace(text.find("{2}"), 3, KeyText(rest.substr(second + 1)));
      return kind + text;
    }
    return kind + KeyText(rest);
  }

  // What the printer received and answered, for a row that did not see what it expected.
  std::string Journal() const {
    std::string text;
    for (const auto& entry : emulator_->JournalEntries()) {
      text += "\n  " + std::to_string(entry.timeMs) + " " + entry.kind + " " + entry.key + " <" +
              entry.hex.substr(0, 80) + "> reply <" + entry.reply.substr(0, 80) + "> " + entry.fault;
    }
    return text;
  }

  // Every connection is closed, waiting as long as a late answer may still keep the printer busy.
  bool ConnectionsClosed() const {
    return emulator_->WaitForJournal(
        [](const std::vector<emu::JournalEntry>& entries) {
          int opened = 0, open = 0;
          for (const auto& entry : entries) {
            if (entry.kind == "connect") ++opened, ++open;
            if (entry.kind == "disconnect") --open;
          }
          return opened > 0 && open == 0;
        },
        60000);
  }

  test::WindowStallMeter* meter_ = nullptr;
  bool faultApplied_ = false;
};

TEST_P(FaultSuite, ShowsItsMessageClosesThePortKeepsTheWindowTurningAndLeavesNoThread) {
  const FaultRow& row = GetParam();
  StartOn(row.profile, row.listed);
  ASSERT_FALSE(HasFailure());
  // Threads that run before the function (Qt's own, the emulator's listener) may stay.
  const int threadsBefore = test::ThreadCount();

  test::WindowStallMeter meter;
  meter_ = &meter;
  meter.Start();
  const std::vector<std::string> seen = (this->*row.run)();
  meter.Stop();
  meter_ = nullptr;
  ASSERT_TRUE(faultApplied_) << "the function never put the fault in place";

  std::vector<std::string> expected;
  for (const std::string& token : row.expected) expected.push_back(Resolve(token));
  EXPECT_EQ(seen, expected) << "the printer's side:" << Journal();

  // The window closes (a console keeps its port open until then).
  if (form_) form_->close();
  form_.reset();
  QApplication::processEvents();
  EXPECT_TRUE(ConnectionsClosed()) << "a connection to the printer stayed open:" << Journal();

  EXPECT_LT(meter.LongestStallMs(), test::kLongestAcceptedStallMs);
  LongestStallSeen() = std::max(LongestStallSeen(), meter.LongestStallMs());
  RecordProperty("longest_stall_ms", static_cast<int>(meter.LongestStallMs()));

  // A worker ends with its function (at once, or at its last bound).
  int threadsAfter = test::ThreadCount();
  QElapsedTimer clock;
  clock.start();
  while (threadsAfter > threadsBefore && clock.elapsed() < 3000) {
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    threadsAfter = test::ThreadCount();
  }
  EXPECT_LE(threadsAfter, threadsBefore) << "threads left behind";
}

void PrintTo(const FaultRow& row, std::ostream* os) {
  *os << row.function << " on " << row.listed << " with " << row.fault;
}

std::string RowName(const ::testing::TestParamInfo<FaultRow>& info) {
  std::string name = std::string(info.param.function) + "_";
  const std::string fault = info.param.fault;
  for (char c : fault) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
}

// The rows. Every function meets the six faults where its exchange has an answer to spoil; the
// late answers come 1500 ms after the request, beyond the read bounds in force (300 ms to the
// first byte, 1 s in all). Cells left out:
// - the fixed commands write and read nothing back: a spoilt answer cannot reach them, only a
//   dropped connection can (their rows with a two-language printer spoil the family question
//   that goes first);
// - a parameter Set writes without looking at the printer's answers (block, key-value and
//   numbered writes alike), so its rows are a silent printer and a dropped connection.
const FaultRow kRows[] = {
    // Main window: the family question of a two-language printer, then the command. A key-value
    // printer asked by name ("ppl") that does not answer is taken for ZPL and its command goes
    // out. A printer asked with 1B 1B 08 that gives no byte is taken for an ESC printer: its
    // keyword command then goes to the ESC library printer, which the selection did not create,
    // so the open error (code -6, no library printer) and "not sent" follow; a byte that came,
    // spoilt or not, is taken as the family.
    {"SelfTest", &FaultSuite::SelfTest, "M08", "M08", "no-reply@getval:ppl", {"S:sent:btnPrintConfigInfo"}},
    {"SelfTest", &FaultSuite::SelfTest, "M08", "M08", "late=1500@getval:ppl", {"S:sent:btnPrintConfigInfo"}},
    {"SelfTest", &FaultSuite::SelfTest, "M08", "M08", "short@getval:ppl", {"S:sent:btnPrintConfigInfo"}},
    {"SelfTest", &FaultSuite::SelfTest, "M08", "M08", "bad-checksum@getval:ppl", {"S:sent:btnPrintConfigInfo"}},
    {"SelfTest", &FaultSuite::SelfTest, "M08", "M08", "refuse@getval:ppl", {"S:sent:btnPrintConfigInfo"}},
    {"SelfTest", &FaultSuite::SelfTest, "M08", "M08", "drop@getval:ppl", {"S:sent:btnPrintConfigInfo"}},
    {"Calibration", &FaultSuite::Calibration, "M14", "M14 Pro", "no-reply@protocol-query",
     {"E:_Err_OpenPort|:-6", "S:failed:btnStartLearn:_Err_WriteData|:-1"}},
    {"Calibration", &FaultSuite::Calibration, "M14", "M14 Pro", "late=1500@protocol-query",
     {"E:_Err_OpenPort|:-6", "S:failed:btnStartLearn:_Err_WriteData|:-1"}},
    {"Calibration", &FaultSuite::Calibration, "M14", "M14 Pro", "short=0@protocol-query",
     {"E:_Err_OpenPort|:-6", "S:failed:btnStartLearn:_Err_WriteData|:-1"}},
    {"Calibration", &FaultSuite::Calibration, "M14", "M14 Pro", "bad-checksum@protocol-query", {"S:sent:btnStartLearn"}},
    {"Calibration", &FaultSuite::Calibration, "M14", "M14 Pro", "refuse@protocol-query", {"S:sent:btnStartLearn"}},
    {"Calibration", &FaultSuite::Calibration, "M14", "M14 Pro", "drop@protocol-query",
     {"E:_Err_OpenPort|:-6", "S:failed:btnStartLearn:_Err_WriteData|:-1"}},
    {"SelfTest", &FaultSuite::SelfTest, "M08", "M08", "drop@do", {"S:sent:btnPrintConfigInfo"}},
    {"DensityTest", &FaultSuite::DensityTest, "M01", "M01", "drop@module-test", {"S:sent:btnModelTest"}},
    {"FactoryReset", &FaultSuite::FactoryReset, "M07", "M07", "drop", {"S:sent:btnFactorySetting"}},

    // Parameter settings: the block form chosen by the main window.
    {"BlockRead", &FaultSuite::BlockRead, "M01", "M01", "no-reply@block-read", {"E:_Err_ReadData"}},
    {"BlockRead", &FaultSuite::BlockRead, "M01", "M01", "late=4000@block-read", {"E:_Err_ReadData"}},
    {"BlockRead", &FaultSuite::BlockRead, "M01", "M01", "short@block-read", {"E:_Err_ReadData"}},
    {"BlockRead", &FaultSuite::BlockRead, "M01", "M01", "bad-checksum@block-read", {"E:_Err_CheckSum"}},
    {"BlockRead", &FaultSuite::BlockRead, "M01", "M01", "refuse@block-read", {"E:_Err_ReadData"}},
    {"BlockRead", &FaultSuite::BlockRead, "M01", "M01", "drop@block-read", {"E:_Err_ReadData"}},
    {"BlockSet", &FaultSuite::BlockSet, "M01", "M01", "drop@block-write", {"I:_ParaSet_OK"}},
    // The named form (every value asked by name).
    {"NamedRead", &FaultSuite::NamedRead, "M08", "M08", "no-reply@getval", {"E:_Err_ReadData"}},
    {"NamedRead", &FaultSuite::NamedRead, "M08", "M08", "late=1500@getval", {"E:_Err_ReadData"}},
    {"NamedRead", &FaultSuite::NamedRead, "M08", "M08", "short@getval", {}},
    {"NamedRead", &FaultSuite::NamedRead, "M08", "M08", "bad-checksum@getval", {}},
    {"NamedRead", &FaultSuite::NamedRead, "M08", "M08", "refuse@getval", {}},
    {"NamedRead", &FaultSuite::NamedRead, "M08", "M08", "drop@getval", {"E:_Err_ReadData"}},
    {"NamedSet", &FaultSuite::NamedSet, "M08", "M08", "no-reply@setval", {}},
    {"NamedSet", &FaultSuite::NamedSet, "M08", "M08", "drop@setval", {}},
    // The numbered form (every value asked by its key number).
    {"NumberedRead", &FaultSuite::NumberedRead, "M14", "M14", "no-reply@getkey", {"E:_Err_ReadData"}},
    {"NumberedRead", &FaultSuite::NumberedRead, "M14", "M14", "late=1500@getkey", {"E:_Err_ReadData"}},
    {"NumberedRead", &FaultSuite::NumberedRead, "M14", "M14", "short@getkey", {"E:_Err_ReadData"}},
    {"NumberedRead", &FaultSuite::NumberedRead, "M14", "M14", "bad-checksum@getkey", {}},
    {"NumberedRead", &FaultSuite::NumberedRead, "M14", "M14", "refuse@getkey", {"E:_Err_ReadData"}},
    {"NumberedRead", &FaultSuite::NumberedRead, "M14", "M14", "drop@getkey", {"E:_Err_ReadData"}},
    {"NumberedSet", &FaultSuite::NumberedSet, "M14", "M14", "no-reply@setkey", {"I:_ParaSet_OK"}},
    // The printer closes the connection on the last key it is sent: the keys all went out, but
    // the drain after "save_param_zone" finds the link gone, so the Set is not reported done.
    // (A drop on an earlier key ends the writes at whichever key meets the closed link, which
    // may be the optional release paper with its own box first: timing, not behaviour.)
    {"NumberedSet", &FaultSuite::NumberedSet, "M14", "M14", "drop@setkey:416", {"E:_Err_ParaSet"}},

    // Printer information: the version is shown as read, any other count is the read error.
    {"Information", &FaultSuite::Information, "M02", "M02", "no-reply@version", {"L:_Err_ReadData"}},
    {"Information", &FaultSuite::Information, "M02", "M02", "late=1500@version", {"L:_Err_ReadData"}},
    {"Information", &FaultSuite::Information, "M02", "M02", "short@version", {"L:_Err_ReadData"}},
    {"Information", &FaultSuite::Information, "M02", "M02", "bad-checksum@version", {"=L:V 1.3.255"}},
    {"Information", &FaultSuite::Information, "M02", "M02", "refuse@version", {"L:_Err_ReadData"}},
    {"Information", &FaultSuite::Information, "M02", "M02", "drop@version", {"L:_Err_ReadData"}},
    // Printer status: exactly 20 bytes are a status, anything else is the read error.
    {"Status", &FaultSuite::Status, "M02", "M02", "no-reply@getval:printer_status", {"L:_Err_ReadData"}},
    {"Status", &FaultSuite::Status, "M02", "M02", "late=1500@getval:printer_status", {"L:_Err_ReadData"}},
    {"Status", &FaultSuite::Status, "M02", "M02", "short@getval:printer_status", {"L:_Err_ReadData"}},
    {"Status", &FaultSuite::Status, "M02", "M02", "bad-checksum@getval:printer_status", {"=L:Standing by\n"}},
    {"Status", &FaultSuite::Status, "M02", "M02", "refuse@getval:printer_status", {"L:_Err_ReadData"}},
    {"Status", &FaultSuite::Status, "M02", "M02", "drop@getval:printer_status", {"L:_Err_ReadData"}},
    // Command console with read-back: what came is shown as it came, nothing is the read error.
    {"Console", &FaultSuite::Console, "M02", "M02", "no-reply@version", {"E:_Err_ReadData", "=R:"}},
    {"Console", &FaultSuite::Console, "M02", "M02", "late=1500@version", {"E:_Err_ReadData", "=R:"}},
    {"Console", &FaultSuite::Console, "M02", "M02", "short@version", {"=R:01 "}},
    {"Console", &FaultSuite::Console, "M02", "M02", "bad-checksum@version", {"=R:01 03 FF "}},
    {"Console", &FaultSuite::Console, "M02", "M02", "refuse@version", {"=R:01 "}},
    {"Console", &FaultSuite::Console, "M02", "M02", "drop@version", {"E:_Err_ReadData", "=R:"}},

    // Downloads: every packet is acknowledged.
    {"Font", &FaultSuite::FontDownload, "M01", "M01", "no-reply@download-packet", {"E:FormGDL_ErrIO"}},
    {"Font", &FaultSuite::FontDownload, "M01", "M01", "late=4000@download-packet", {"E:FormGDL_ErrIO"}},
    {"Font", &FaultSuite::FontDownload, "M01", "M01", "short@download-packet", {"E:FormGDL_ErrIO"}},
    {"Font", &FaultSuite::FontDownload, "M01", "M01", "bad-checksum@download-packet", {"E:_Err_CheckSum"}},
    {"Font", &FaultSuite::FontDownload, "M01", "M01", "refuse@download-packet", {"E:FormGDL_ErrIO"}},
    {"Font", &FaultSuite::FontDownload, "M01", "M01", "drop@download-packet", {"E:FormGDL_ErrIO"}},
    {"Picture", &FaultSuite::PictureDownload, "M01", "M01", "no-reply@download-packet", {"E:FormGDL_ErrIO"}},
    {"Picture", &FaultSuite::PictureDownload, "M01", "M01", "late=4000@download-packet", {"E:FormGDL_ErrIO"}},
    {"Picture", &FaultSuite::PictureDownload, "M01", "M01", "short@download-packet", {"E:FormGDL_ErrIO"}},
    {"Picture", &FaultSuite::PictureDownload, "M01", "M01", "bad-checksum@download-packet", {"E:_Err_CheckSum"}},
    {"Picture", &FaultSuite::PictureDownload, "M01", "M01", "refuse@download-packet", {"E:FormGDL_ErrIO"}},
    {"Picture", &FaultSuite::PictureDownload, "M01", "M01", "drop@download-packet", {"E:FormGDL_ErrIO"}},
    {"UserFont", &FaultSuite::UserFontDownload, "M08", "M08", "no-reply@download-packet", {"E:FormDownloadFont_ErrIO"}},
    {"UserFont", &FaultSuite::UserFontDownload, "M08", "M08", "late=4000@download-packet", {"E:FormDownloadFont_ErrIO"}},
    {"UserFont", &FaultSuite::UserFontDownload, "M08", "M08", "short@download-packet", {"E:FormDownloadFont_ErrIO"}},
    {"UserFont", &FaultSuite::UserFontDownload, "M08", "M08", "bad-checksum@download-packet", {"E:_Err_CheckSum"}},
    {"UserFont", &FaultSuite::UserFontDownload, "M08", "M08", "refuse@download-packet", {"E:FormDownloadFont_ErrIO"}},
    {"UserFont", &FaultSuite::UserFontDownload, "M08", "M08", "drop@download-packet", {"E:FormDownloadFont_ErrIO"}},
    // Firmware: the BIN file in acknowledged packets, the package's header answered by a status.
    {"FirmwareBin", &FaultSuite::FirmwareBin, "M01P", "M01P", "no-reply@ota-packet", {"E:FormDFU_ErrIO"}},
    {"FirmwareBin", &FaultSuite::FirmwareBin, "M01P", "M01P", "late=4000@ota-packet", {"E:FormDFU_ErrIO"}},
    {"FirmwareBin", &FaultSuite::FirmwareBin, "M01P", "M01P", "short@ota-packet", {"E:FormDFU_ErrIO"}},
    {"FirmwareBin", &FaultSuite::FirmwareBin, "M01P", "M01P", "bad-checksum@ota-packet", {"E:FormDFU_ErrIO"}},
    {"FirmwareBin", &FaultSuite::FirmwareBin, "M01P", "M01P", "refuse@ota-packet", {"E:FormDFU_ErrIO"}},
    {"FirmwareBin", &FaultSuite::FirmwareBin, "M01P", "M01P", "drop@ota-packet", {"E:FormDFU_ErrIO"}},
    {"FirmwarePackage", &FaultSuite::FirmwarePackage, "M08", "M08", "no-reply@package-header", {"E:_Err_ReadData"}},
    {"FirmwarePackage", &FaultSuite::FirmwarePackage, "M08", "M08", "late=4000@package-header", {"E:_Err_ReadData"}},
    {"FirmwarePackage", &FaultSuite::FirmwarePackage, "M08", "M08", "short@package-header", {"E:_Err_ReadData"}},
    {"FirmwarePackage", &FaultSuite::FirmwarePackage, "M08", "M08", "bad-checksum@package-header", {"E:FormGDL_err_Other{255}"}},
    {"FirmwarePackage", &FaultSuite::FirmwarePackage, "M08", "M08", "refuse@package-header", {"E:FormGDL_err_Type"}},
    {"FirmwarePackage", &FaultSuite::FirmwarePackage, "M08", "M08", "drop@package-header", {"E:_Err_ReadData"}},

    // Print text: a CPCL printer is asked its print mode (key 312, which the M01P profile keeps);
    // without an answer the window says so and prints in the default mode; a byte that came is
    // taken as the mode (a key's answer carries no checksum).
    {"PrintText", &FaultSuite::PrintText, "M01P", "M14", "no-reply@getkey:312", {"=I:Could not read Protocol type"}},
    {"PrintText", &FaultSuite::PrintText, "M01P", "M14", "late=1500@getkey:312", {"=I:Could not read Protocol type"}},
    {"PrintText", &FaultSuite::PrintText, "M01P", "M14", "short@getkey:312", {"=I:Could not read Protocol type"}},
    {"PrintText", &FaultSuite::PrintText, "M01P", "M14", "bad-checksum@getkey:312", {}},
    {"PrintText", &FaultSuite::PrintText, "M01P", "M14", "refuse@getkey:312", {}},
    {"PrintText", &FaultSuite::PrintText, "M01P", "M14", "drop@getkey:312", {"=I:Could not read Protocol type"}},
    // Scan test: a cycle without a code is "no data" and the next cycle follows; after ten the
    // test ends without a box.
    {"ScanTest", &FaultSuite::ScanTest, "Zephal M250", "M19 BT", "no-reply@do:scan_trigger", {"=Cycles:11"}},
    {"ScanTest", &FaultSuite::ScanTest, "Zephal M250", "M19 BT", "late=1500@do:scan_trigger", {"=Cycles:11"}},
    {"ScanTest", &FaultSuite::ScanTest, "Zephal M250", "M19 BT", "short@do:scan_trigger", {"=Cycles:1"}},
    {"ScanTest", &FaultSuite::ScanTest, "Zephal M250", "M19 BT", "bad-checksum@do:scan_trigger", {"=Cycles:1"}},
    {"ScanTest", &FaultSuite::ScanTest, "Zephal M250", "M19 BT", "refuse@do:scan_trigger", {"=Cycles:1"}},
    {"ScanTest", &FaultSuite::ScanTest, "Zephal M250", "M19 BT", "drop@do:scan_trigger", {"=Cycles:11"}},
    // RFID read: the tag as it came, or the failure box.
    {"RfidRead", &FaultSuite::RfidRead, "M150", "M150", "no-reply@setval", {"E:Lang00010002", "=L:"}},
    {"RfidRead", &FaultSuite::RfidRead, "M150", "M150", "late=8000@setval", {"E:Lang00010002", "=L:"}},
    {"RfidRead", &FaultSuite::RfidRead, "M150", "M150", "short@setval", {"I:Lang00010003", "=L:E20034"}},
    {"RfidRead", &FaultSuite::RfidRead, "M150", "M150", "bad-checksum@setval", {"I:Lang00010003", "=L:E2003412012\xC3\x8C"}},
    {"RfidRead", &FaultSuite::RfidRead, "M150", "M150", "refuse@setval", {"I:Lang00010003", "=L:\x01"}},
    {"RfidRead", &FaultSuite::RfidRead, "M150", "M150", "drop@setval", {"E:Lang00010002", "=L:"}},
};

INSTANTIATE_TEST_SUITE_P(Rows, FaultSuite, ::testing::ValuesIn(kRows), RowName);

}  // namespace
}  // namespace tarq
