// The command console, printer information and printer status windows, offscreen, against the
// printer emulator over TCP on 127.0.0.1 (or a listener that never answers). The bytes the
// emulator received, the texts the windows show and the message boxes are the assertions.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <thread>

#include "core/WaitClock.h"
#include "device/mdlDevBasePrt.h"
#include "device/PrinterSdk.h"
#include "emulator/Faults.h"
#include "ProgramEmulatorFixture.h"
#include "tools/forms/FormCommandTest.h"
#include "tools/forms/FormPrinterInformation.h"
#include "tools/forms/FormPrinterStatus.h"

namespace tarq {
namespace {

// A listener on 127.0.0.1 that takes connections and never answers.
class SilentPrinter {
 public:
  // Binds to port 0 on loopback so that the system picks a free port, then reads the chosen port
  // back with getsockname. The socket listens but never accepts. Connections still complete in the
  // backlog of 8, so an open succeeds while every read gets nothing.
  SilentPrinter() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(fd_, 8);
    socklen_t length = sizeof address;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
  }
  ~SilentPrinter() { ::close(fd_); }
  // This is the port string form that SetCurrentPortString takes, pointing at the chosen port.
  std::string PortString() const { return "NET,127.0.0.1:" + std::to_string(port_); }

 private:
  int fd_ = -1;
  int port_ = 0;
};

// Runs the windows against the program emulator. It adds bounded event-loop waits, a name lookup,
// filters on the recorded boxes and the received bytes as hex.
class ToolForms : public test::ProgramEmulatorFixture {
 protected:
  void SetUp() override {
    ProgramEmulatorFixture::SetUp();
    // The fixed waits of the exchanges at a tenth.
    SetWaitFunction([](int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms / 10)); });
  }

  // Turns the event loop until done holds (bounded).
  template <class Pred>
  bool Until(Pred done, int boundMs = 10000) {
    // Events are processed in slices of at most 20 ms until the predicate holds or the bound
    // passes. The predicate is checked once more at the end, so a success that arrives just after
    // the bound still counts.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < boundMs) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
  }

  // A missing control is reported as a failed expectation, and the caller gets null back.
  template <class T = QWidget>
  T* Find(QWidget* form, const char* name) {
    auto* control = form->findChild<T*>(name);
    EXPECT_NE(control, nullptr) << name;
    return control;
  }

  // Only error boxes are kept; information boxes are left out.
  std::vector<std::string> Errors() const {
    std::vector<std::string> texts;
    for (const auto& entry : prompt_->Entries()) {
      if (entry.kind == PromptKind::Error) texts.push_back(entry.text);
    }
    return texts;
  }

  // The count is converted to int so it can be compared with the window's SentCount.
  int Count(const std::string& kind) const { return static_cast<int>(CountOf(kind)); }
  // Every byte the emulator received, in order, as hex.
  std::string AllReceived() const {
    std::string hex;
    for (const auto& entry : emulator_->JournalEntries()) hex += entry.hex;
    return hex;
  }
};

// ---- Command console ---------------------------------------------------------------------------

class Console : public ToolForms {
 protected:
  // The main window is the parent. Processing events once lets the work queued at show time run
  // before the test goes on.
  void Open() {
    form_ = std::make_unique<T_frmCommandTest>(window_.get());
    form_->show();
    QApplication::processEvents();
  }
  void TearDown() override {
    form_.reset();
    ToolForms::TearDown();
  }
  // Page n is the text box named RE followed by n, so Page(1) looks up "RE1".
  QPlainTextEdit* Page(int n) {
    return Find<QPlainTextEdit>(form_.get(), ("RE" + std::to_string(n)).c_str());
  }
  // Unlike the fixture's Click, this one checks neither that the button is enabled nor that it
  // exists before clicking, and it processes no events.
  void Click(const char* name) { Find<QPushButton>(form_.get(), name)->click(); }
  QString ReadBox() { return Find<QPlainTextEdit>(form_.get(), "txtReadData")->toPlainText(); }

  std::unique_ptr<T_frmCommandTest> form_;
};

TEST_F(Console, HexPageIsSentAsItsBytes) {
  StartOn("M02", "M02");
  Open();
  // The "0x" prefixes and commas are separators here, so the three items go out as the bytes 1b 1b
  // 08.
  Page(1)->setPlainText("0x1B,0x1B,0x08");
  Click("btnSend");
  ASSERT_TRUE(emulator_->WaitForCommand("protocol-query"));
  EXPECT_EQ(Received("protocol-query"), std::vector<std::string>{"1b1b08"});
  EXPECT_TRUE(Find<QLabel>(form_.get(), "lblSendTip")->isVisible());
  EXPECT_TRUE(Errors().empty());

  // Items on lines of their own; "1B1C" is the single byte 1C.
  emulator_->ClearJournal();
  Page(1)->setPlainText("1B\n1B1C 1B08\n");
  Click("btnSend");
  // The journal is joined before searching because the three bytes can arrive split over more than
  // one entry.
  ASSERT_TRUE(emulator_->WaitForJournal([](const auto& entries) {
    std::string hex;
    for (const auto& e : entries) hex += e.hex;
    return hex.find("1b1c08") != std::string::npos;
  }));
  // The journal was cleared before this send, so an exact match proves nothing else went out.
  EXPECT_EQ(AllReceived(), "1b1c08");
}

TEST_F(Console, ReadAfterSendShowsTheReplyAsHex) {
  StartOn("M02", "M02");
  Open();
  Find<QRadioButton>(form_.get(), "rdoChar")->click();
  // In text mode the page goes out as text, and the emulator answers the version request with
  // three bytes. They are shown as pairs, each followed by a space.
  Page(1)->setPlainText("ZZZGETVERSION\n");  // the line end goes as CR LF
  Find<QCheckBox>(form_.get(), "chkSendAndRead")->setChecked(true);
  Click("btnSend");
  ASSERT_TRUE(Until([&] { return !ReadBox().isEmpty(); }));
  EXPECT_EQ(ReadBox(), "01 03 00 ");
  EXPECT_EQ(Received("version").size(), 1u);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(Console, MalformedHexShowsTheErrorAndSendsNothing) {
  StartOn("M02", "M02");
  Open();
  Page(1)->setPlainText("1B G1");
  Click("btnSend");
  // The message carries the zero-based position of the bad item (1) and the item itself (G1).
  // Nothing is sent after it.
  ASSERT_EQ(Errors(), std::vector<std::string>{"Command Error!1|G1"});
  EXPECT_EQ(AllReceived(), "");
}

TEST_F(Console, EmptyPageDoesNothing) {
  StartOn("M02", "M02");
  Open();
  Click("btnSend");
  // Two clicks on an empty page produce no box, no send tip and no bytes.
  Click("btnSend");
  EXPECT_TRUE(prompt_->Entries().empty());
  EXPECT_FALSE(Find<QLabel>(form_.get(), "lblSendTip")->isVisible());
  EXPECT_EQ(AllReceived(), "");
}

TEST_F(Console, SilentPrinterGivesTheReadErrorWithoutHanging) {
  StartOn("M02", "M02");
  SilentPrinter silent;
  // The port string points at the listener that never answers, so the open succeeds but the read
  // after the send gets nothing.
  SetCurrentPortString(silent.PortString());
  Open();
  Page(1)->setPlainText("1B 40");
  Find<QCheckBox>(form_.get(), "chkSendAndRead")->setChecked(true);
  Click("btnSend");
  EXPECT_EQ(Errors(), std::vector<std::string>{"Could not read data"});
  // A manual read that also gets nothing leaves the read box empty and adds no second error box.
  Click("btnReadData");
  EXPECT_EQ(ReadBox(), "") << "a read that got nothing adds nothing";
  EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(Console, NoPrinterShowsTheOpenError) {
  StartOn("M02", "M02");
  // The test expects no listener on loopback port 1, so the open fails. Only the prefix of the
  // message is checked, because a detail follows the colon.
  SetCurrentPortString("NET,127.0.0.1:1");
  Open();
  Page(1)->setPlainText("1B 40");
  Click("btnSend");
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].rfind("Could not open the port:", 0), 0u) << Errors()[0];
}

TEST_F(Console, FieldsAreCorrectedWhenLeft) {
  StartOn("M02", "M02");
  Open();
  auto* length = Find<QLineEdit>(form_.get(), "txtReadLen");
  auto* interval = Find<QLineEdit>(form_.get(), "txtSleepTime");
  // The interval field is enabled only while repeat sending is ticked.
  EXPECT_FALSE(interval->isEnabled()) << "only while repeat sending is ticked";
  Find<QCheckBox>(form_.get(), "chkRecycle")->setChecked(true);
  EXPECT_TRUE(interval->isEnabled());
  struct Case {
    QLineEdit* edit;
    const char* typed;
    const char* left;
  };
  // Read length is kept in 1 to 256: 999 becomes 256, while 0 and the empty text become 1. The
  // interval has a floor of 100: 50 and the empty text become 100, and 250 is kept.
  for (const Case& c : {Case{length, "999", "256"}, Case{length, "0", "1"}, Case{length, "", "1"},
                        Case{length, "12", "12"}, Case{interval, "50", "100"},
                        Case{interval, "", "100"}, Case{interval, "250", "250"}}) {
    c.edit->setText(c.typed);
    // Emitting editingFinished stands for the user leaving the field, which is when the correction
    // runs.
    emit c.edit->editingFinished();
    EXPECT_EQ(c.edit->text().toStdString(), c.left) << c.typed;
  }
}

TEST_F(Console, KeyFiltersOfHexPagesAndNumberFields) {
  StartOn("M02", "M02");
  Open();
  QPlainTextEdit* page = Page(1);
  page->setFocus();
  // On a hex page, G, x, the comma and Z are swallowed while hex digits and spaces pass, leaving
  // "1b 40".
  for (QChar c : QString("1bG x,4Z0")) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(page, &press);
  }
  EXPECT_EQ(page->toPlainText(), "1b 40");
  auto* length = Find<QLineEdit>(form_.get(), "txtReadLen");
  length->clear();
  for (QChar c : QString("1a-2")) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(length, &press);
  }
  EXPECT_EQ(length->text(), "12");
  // Tab is no typed character: it leaves the field, which corrects it.
  length->setText("999");
  QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, "\t");
  // Calling the filter directly shows it returns false for Tab, so the key is not swallowed.
  EXPECT_FALSE(form_->eventFilter(length, &tab)) << "Tab passes the filter";
  // Text mode takes every key.
  Find<QRadioButton>(form_.get(), "rdoChar")->click();
  page->clear();
  QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, "G");
  QApplication::sendEvent(page, &press);
  EXPECT_EQ(page->toPlainText(), "G");
}

TEST_F(Console, SwitchingModesRewritesTheCurrentPage) {
  StartOn("M02", "M02");
  Open();
  Find<QRadioButton>(form_.get(), "rdoChar")->click();
  Page(1)->setPlainText("AB\nC");
  Page(2)->setPlainText("untouched");
  Find<QRadioButton>(form_.get(), "rdoHex")->click();
  // Only the current page is rewritten, and the lone line break becomes the two bytes 0D 0A.
  // Switching back shows the original text again.
  EXPECT_EQ(Page(1)->toPlainText(), "41 42 0D 0A 43 ");
  EXPECT_EQ(Page(2)->toPlainText(), "untouched");
  Find<QRadioButton>(form_.get(), "rdoChar")->click();
  EXPECT_EQ(Page(1)->toPlainText(), "AB\nC");
}

TEST_F(Console, RepeatSendingCountsAndStopsWhenAsked) {
  StartOn("M02", "M02");
  Open();
  // The hex bytes spell ZZZGETVERSION with CR LF, so every send is one version request with a
  // reply.
  Page(1)->setPlainText("5A 5A 5A 47 45 54 56 45 52 53 49 4F 4E 0D 0A");  // ZZZGETVERSION
  Find<QCheckBox>(form_.get(), "chkRecycle")->setChecked(true);
  Find<QLineEdit>(form_.get(), "txtSleepTime")->setText("100");
  Find<QCheckBox>(form_.get(), "chkSendAndRead")->setChecked(true);
  Click("btnSend");
  auto* send = Find<QPushButton>(form_.get(), "btnSend");
  EXPECT_EQ(send->text(), "Stop");
  EXPECT_FALSE(Find<QLineEdit>(form_.get(), "txtSleepTime")->isEnabled());
  // 27 characters are three replies of the 9 characters in "01 03 00 ".
  ASSERT_TRUE(Until([&] { return form_->SentCount() >= 3 && ReadBox().size() >= 27; }));
  Click("btnSend");  // the stop caption
  EXPECT_FALSE(form_->Repeating());
  EXPECT_EQ(send->text(), "Send");
  EXPECT_TRUE(Find<QLineEdit>(form_.get(), "txtSleepTime")->isEnabled());
  QApplication::processEvents();
  const int sent = form_->SentCount();
  // The emulator's version count must equal the window's own send count. The label shows that
  // number followed by " sent".
  EXPECT_EQ(Count("version"), sent) << "every tick one send, none after the stop";
  EXPECT_EQ(Find<QLabel>(form_.get(), "lblRecycleTimes")->text().toStdString(),
            std::to_string(sent) + " sent");
  EXPECT_TRUE(ReadBox().startsWith("01 03 00 01 03 00 01 03 00 "));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(Console, ClosingWhileRepeatingStopsTheSending) {
  StartOn("M02", "M02");
  Open();
  Page(1)->setPlainText("1B 1B 08");
  Find<QCheckBox>(form_.get(), "chkRecycle")->setChecked(true);
  Find<QLineEdit>(form_.get(), "txtSleepTime")->setText("100");
  Click("btnSend");
  ASSERT_TRUE(Until([&] { return form_->SentCount() >= 2; }));
  // Closing the window must stop the repeat timer. No further query arrives even once the window
  // is destroyed.
  form_->close();
  EXPECT_FALSE(form_->Repeating());
  const int after = Count("protocol-query");
  form_.reset();
  EXPECT_EQ(Count("protocol-query"), after);
}

TEST_F(Console, LoadFileFillsTheCurrentPage) {
  StartOn("M02", "M02");
  Open();
  const std::string path = folder_.Files() + "command.bin";
  {
    std::ofstream out(path, std::ios::binary);
    // The literal is split so that A is not read as part of the \x40 escape. The explicit length
    // of 3 keeps exactly those bytes.
    out << std::string("\x1B\x40" "A", 3);
  }
  form_->LoadFile(QString::fromStdString(path));
  EXPECT_EQ(Page(1)->toPlainText(), "1B 40 41 ");
  EXPECT_EQ(Find<QLineEdit>(form_.get(), "txtLoadFileName")->text().toStdString(), path);
  // A path that does not exist gives exactly one box.
  form_->LoadFile(QString::fromStdString(path + ".missing"));
  EXPECT_EQ(prompt_->Entries().size(), 1u) << "a file error is shown";
  Click("btnClearAllTab");
  EXPECT_TRUE(Page(1)->toPlainText().isEmpty());
}

// ---- Printer information -----------------------------------------------------------------------

class Information : public ToolForms {
 protected:
  T_frmPrinterInformation* Open() {
    form_ = std::make_unique<T_frmPrinterInformation>(window_.get());
    form_->show();
    // The window reads in the background, so opening waits, within the bound, until it reports the
    // read as done.
    Until([&] { return form_->ReadDone(); });
    QApplication::processEvents();
    return form_.get();
  }
  void TearDown() override {
    form_.reset();
    ToolForms::TearDown();
  }
  std::string Value(const char* name) { return Find<QLabel>(form_.get(), name)->text().toStdString(); }
  bool Shown(const char* name) { return Find<QLabel>(form_.get(), name)->isVisible(); }
  std::unique_ptr<T_frmPrinterInformation> form_;
};

// For a TSPL model the production date is hidden. Mileage and firmware version each take exactly
// one request, and no box is shown.
TEST_F(Information, TsplModelShowsJourneyAndVersion) {
  StartOn("M02", "M02");
  Open();
  EXPECT_FALSE(Shown("lblProduceDate"));
  EXPECT_FALSE(Shown("lblProduceDateV"));
  EXPECT_EQ(Value("lblPrintLengthV"), "3 (m)");
  EXPECT_EQ(Value("lblFirmwareVerV"), "V 1.3.0");
  EXPECT_EQ(Value("lblFirmwareVer"), "Firmware version:");
  EXPECT_EQ(Received("mileage").size(), 1u);
  EXPECT_EQ(Received("version").size(), 1u);
  EXPECT_TRUE(prompt_->Entries().empty());
}

TEST_F(Information, SilentPrinterShowsTheReadErrorInEveryValue) {
  StartOn("M02", "M02");
  // With no answer to any request, every value label shows the read error instead of a value, and
  // the window stays open.
  emulator_->AddFault(*emu::ParseFault("no-reply"));
  Open();
  EXPECT_EQ(Value("lblPrintLengthV"), "Could not read data");
  EXPECT_EQ(Value("lblFirmwareVerV"), "Could not read data");
  EXPECT_TRUE(form_->isVisible()) << "the window stays open";
}

TEST_F(Information, NoPrinterShowsTheOpenErrorAndReadsNothing) {
  StartOn("M02", "M02");
  SetCurrentPortString("NET,127.0.0.1:1");
  Open();
  ASSERT_EQ(Errors().size(), 1u);
  EXPECT_EQ(Errors()[0].rfind("Could not open the port:", 0), 0u) << Errors()[0];
  // When the port does not open, nothing is read, and the values stay empty.
  EXPECT_EQ(Value("lblPrintLengthV"), "");
}

// ---- Printer status ----------------------------------------------------------------------------

class Status : public ToolForms {
 protected:
  T_frmPrinterStatus* Open() {
    form_ = std::make_unique<T_frmPrinterStatus>(window_.get());
    form_->show();
    // Opening waits until the first status reading has arrived.
    Until([&] { return form_->Readings() >= 1; });
    return form_.get();
  }
  void TearDown() override {
    form_.reset();
    ToolForms::TearDown();
  }
  std::string Words() {
    return Find<QPlainTextEdit>(form_.get(), "RichEdit1")->toPlainText().toStdString();
  }
  std::unique_ptr<T_frmPrinterStatus> form_;
};

TEST_F(Status, NamesTheRaisedWordsInTableOrder) {
  StartOn("M02", "M02");
  emulator_->WithEngine([](emu::PrinterEngine& e) { e.RaiseStatus(0x20, 0x12, -1); });
  Open();
  // Each raised status word is named on its own line with a trailing line break, in the order of
  // the window's table.
  EXPECT_EQ(Words(), "Standing by\nPaper out\nCover open\n");
  EXPECT_FALSE(Find<QCheckBox>(form_.get(), "chkAutoRefresh")->isChecked()) << "off by default";
  EXPECT_TRUE(prompt_->Entries().empty());
}

TEST_F(Status, RefreshShowsTheRecovery) {
  StartOn("M02", "M02");
  emulator_->WithEngine([](emu::PrinterEngine& e) { e.RaiseStatus(0x00, 0x10, 1); });
  Open();
  EXPECT_EQ(Words(), "Paper out\n");
  Find<QPushButton>(form_.get(), "btnRefresh")->click();
  // The first reading shows paper out. The refresh is the second getval, which shows the printer
  // back at standing by.
  EXPECT_EQ(Words(), "Standing by\n");
  EXPECT_EQ(Received("getval").size(), 2u);
}

TEST_F(Status, AutoRefreshWatchesTheRecoveryAndStopsWhenUnticked) {
  StartOn("M02", "M02");
  emulator_->WithEngine([](emu::PrinterEngine& e) { e.RaiseStatus(0x20, 0x10, 3); });
  Open();
  EXPECT_EQ(Words(), "Paper out\nCover open\n");
  // A 10 ms interval lets the automatic refresh reach the recovery quickly.
  Find<QTimer>(form_.get(), "timRefresh")->setInterval(10);
  auto* automatic = Find<QCheckBox>(form_.get(), "chkAutoRefresh");
  automatic->setChecked(true);
  ASSERT_TRUE(Until([&] { return Words() == "Standing by\n"; }));
  automatic->setChecked(false);
  QApplication::processEvents();
  const int readings = form_->Readings();
  EXPECT_FALSE(Find<QTimer>(form_.get(), "timRefresh")->isActive());
  // The reading count must stay unchanged over five more event turns, which proves the timer
  // stopped when unticked.
  for (int i = 0; i < 5; ++i) QApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(form_->Readings(), readings);
}

TEST_F(Status, TooShortOrNoAnswerIsTheReadError) {
  StartOn("M02", "M02");
  // Each fault is spent on one reading: a 19-byte reply and then no reply both give the read
  // error, and the third reading succeeds.
  emulator_->AddFault(*emu::ParseFault("short=19@getval:printer_status*1"));
  Open();
  EXPECT_EQ(Words(), "Could not read data");
  emulator_->AddFault(*emu::ParseFault("no-reply@getval:printer_status*1"));
  Find<QPushButton>(form_.get(), "btnRefresh")->click();
  EXPECT_EQ(Words(), "Could not read data");
  Find<QPushButton>(form_.get(), "btnRefresh")->click();
  EXPECT_EQ(Words(), "Standing by\n");
}

TEST_F(Status, NoPrinterShowsTheOpenErrorWithoutCode) {
  StartOn("M02", "M02");
  SetCurrentPortString("NET,127.0.0.1:1");
  Open();
  // Unlike the console and information windows, the open error here has nothing after its text.
  EXPECT_EQ(Errors(), std::vector<std::string>{"Could not open the port"});
}

// ---- Main window ---------------------------------------------------------------------------------

TEST_F(ToolForms, MainWindowOpensTheStatusWindowAndTheConsole) {
  StartOn("M01", "M01");  // listed for the status and console buttons
  std::string opened;
  std::string words;
  // The timer is queued before the click because the click opens a modal window whose own event
  // loop runs it. The lambda records the window's name, reads the status words once the first
  // reading is in, and then closes the window so the click can return.
  QTimer::singleShot(0, window_.get(), [&] {
    auto* modal = QApplication::activeModalWidget();
    if (!modal) return;
    opened = modal->objectName().toStdString();
    auto* form = qobject_cast<T_frmPrinterStatus*>(modal);
    if (form) {
      Until([&] { return form->Readings() >= 1; });
      words = form->findChild<QPlainTextEdit*>("RichEdit1")->toPlainText().toStdString();
    }
    modal->close();
  });
  ASSERT_TRUE(Button("Button4")->isEnabled());
  Button("Button4")->click();
  EXPECT_EQ(opened, "T_frmPrinterStatus");
  EXPECT_EQ(words, "Standing by\n");

  opened.clear();
  QTimer::singleShot(0, window_.get(), [&] {
    if (auto* modal = QApplication::activeModalWidget()) {
      opened = modal->objectName().toStdString();
      modal->close();
    }
  });
  // The console is opened and closed the same way.
  Button("btnCommandTest")->click();
  EXPECT_EQ(opened, "T_frmCommandTest");
  // The selection makes the library printer with M30; after the console it is made afresh with
  // the printer's map name.
  auto* library = dynamic_cast<LinuxPrinterSdk*>(&TsplSdk());
  ASSERT_NE(library, nullptr);
  EXPECT_EQ(Module().PrinterMapName, "M01");
  EXPECT_EQ(library->ModelOf(TsplHandle()), "M01");
}

}  // namespace
}  // namespace tarq
