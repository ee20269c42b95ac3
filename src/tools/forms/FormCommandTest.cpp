/*
 * A command-test dialog with five edit pages of printer commands, typed either as hex or as text,
 * that are sent to the port named by CurrentPortString, once or repeatedly, optionally reading the
 * reply, which is shown as hex. The first show sets the texts and creates the port. Each send
 * opens the port if it is closed and turns the current page into bytes. A single send runs one
 * write (and read) through RunExchange. A repeat hands a RepeatPlan to repeat_, whose count,
 * replies and end are posted back to the window thread. stopCaption_ marks a running repeat and
 * turns the send button into a stop button; StopRepeat and RepeatEnded restore the controls and
 * close the port.
 */
#include "tools/forms/FormCommandTest.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "core/MessageBoxes.h"
#include "core/mdlGlobalVar.h"
#include "core/Settings.h"
#include "core/SystemLanguage.h"
#include "core/WaitClock.h"
#include "device/DeviceErrors.h"
#include "device/mdlDevBasePrt.h"
#include "tools/ConsoleBytes.h"
#include "ui/ExchangeRunner.h"
#include "ui/LanguageFont.h"
#include "ui/QtText.h"
#include "ui/ThreadHandOff.h"

namespace tarq {

namespace {

// How long the "sent" tip stays visible after a successful single send; the single-shot
// timHintTip_ hides it.
constexpr int kSendTipMs = 3000;
// Pause between the write and the read of a single send-and-read; also passed to ReadFull together
// with kReadAttempts.
constexpr int kReadWaitMs = 100;
constexpr int kReadAttempts = 2;

// One code page, taken from the system language, serves both directions, so text turned into bytes
// and back comes out the same.
std::string CodePage() { return PrinterCodePage(SystemLanguageId()); }

// The page text as the bytes text mode sends.
std::string TextModeBytes(const QString& page) {
  // Used both for sending in text mode and for the switch to hex, so the hex shown is exactly what
  // text mode would send.
  return ConsoleTextBytes(S(page), CodePage());
}

// Printer bytes as text for a page ("\r\n" shown as the page's own line end).
QString BytesAsPageText(const std::string& bytes) {
  // The reply box and pages use "\n" alone; without the replacement a CR LF would show as an extra
  // blank line.
  QString text = Q(FromPrinterCodePage(bytes, CodePage()));
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return text;
}

// Keys whose text() may be a control character that the character tests would reject; they are let
// through before any test.
bool IsEditingKey(const QKeyEvent* key) {
  switch (key->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Delete:
      return true;
    default:
      return false;
  }
}

// Keys that type nothing (arrows, Home, …) and shortcuts pass; typed characters must pass test.
bool DropTypedKey(const QKeyEvent* key, bool (*accepts)(char32_t)) {
  // Returns true to drop the key. With Ctrl, Alt or Meta held the key passes, so shortcuts such as
  // Ctrl+C keep working.
  if (IsEditingKey(key)) return false;
  if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  const QString text = key->text();
  // Arrows, Home and the like carry no text and pass.
  if (text.isEmpty()) return false;
  for (QChar c : text) {
    // One rejected character drops the whole key event.
    if (!accepts(c.unicode())) return true;
  }
  return false;
}

}  // namespace

// Only the widgets are built here; texts and port creation wait for the first show.
T_frmCommandTest::T_frmCommandTest(QWidget* parent) : QDialog(parent) {
  setObjectName("T_frmCommandTest");
  BuildControls();
}

T_frmCommandTest::~T_frmCommandTest() {
  // Repeat sending uses the port: it ends before the port goes.
  repeat_.RequestStop();
  repeat_.Join();
  port_.Close();
}

// Object names set here are looked up later; ApplyTexts finds the two menu actions by name through
// findChild.
void T_frmCommandTest::BuildControls() {
  auto* layout = new QVBoxLayout(this);

  tabCommandPages_ = new QTabWidget(this);
  tabCommandPages_->setObjectName("tabCommandPages");
  auto* menu = new QMenu(this);
  menu->setObjectName("PopMenu");
  QAction* copy = menu->addAction(QString());
  copy->setObjectName("PopMenu_Copy");
  QAction* paste = menu->addAction(QString());
  paste->setObjectName("PopMenu_Paste");
  // Copy and paste act on the edit box that has the focus (the one right-clicked takes it).
  connect(copy, &QAction::triggered, this, [] {
    // At most one of the two casts matches the focus widget, so only one edit copies.
    if (auto* edit = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget())) edit->copy();
    if (auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget())) line->copy();
  });
  connect(paste, &QAction::triggered, this, [] {
    if (auto* edit = qobject_cast<QPlainTextEdit*>(QApplication::focusWidget())) edit->paste();
    if (auto* line = qobject_cast<QLineEdit*>(QApplication::focusWidget())) line->paste();
  });
  // The edit is focused before the menu opens, so the copy and paste actions, which use the focus
  // widget, act on the edit that was right-clicked.
  auto withMenu = [this, menu](QPlainTextEdit* edit) {
    edit->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(edit, &QWidget::customContextMenuRequested, this, [edit, menu](const QPoint& at) {
      edit->setFocus();
      menu->popup(edit->viewport()->mapToGlobal(at));
    });
  };
  // Exactly five pages; CurrentPage and the clear buttons index pages_ on that count.
  for (int i = 0; i < 5; ++i) {
    auto* page = new QWidget(tabCommandPages_);
    page->setObjectName(QStringLiteral("P%1").arg(i + 1));
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(2, 2, 2, 2);
    pages_[i] = new QPlainTextEdit(page);
    pages_[i]->setObjectName(QStringLiteral("RE%1").arg(i + 1));
    // The filter lets eventFilter drop typed characters that are not hex while hex mode is on.
    pages_[i]->installEventFilter(this);
    withMenu(pages_[i]);
    pageLayout->addWidget(pages_[i]);
    tabCommandPages_->addTab(page, QString::number(i + 1));
  }
  layout->addWidget(tabCommandPages_, 3);

  auto* options = new QHBoxLayout;
  gpbDataType_ = new QGroupBox(this);
  gpbDataType_->setObjectName("gpbDataType");
  auto* typeLayout = new QHBoxLayout(gpbDataType_);
  rdoChar_ = new QRadioButton(gpbDataType_);
  rdoChar_->setObjectName("rdoChar");
  rdoHex_ = new QRadioButton(gpbDataType_);
  rdoHex_->setObjectName("rdoHex");
  // Hex is checked at start; DataTypeChanged compares the button with hexMode_ and converts only
  // on a real change.
  rdoHex_->setChecked(true);
  typeLayout->addWidget(rdoChar_);
  typeLayout->addWidget(rdoHex_);
  options->addWidget(gpbDataType_);

  auto* grid = new QGridLayout;
  chkRecycle_ = new QCheckBox(this);
  chkRecycle_->setObjectName("chkRecycle");
  lblRecycleTerTime_ = new QLabel(this);
  lblRecycleTerTime_->setObjectName("lblRecycleTerTime");
  txtSleepTime_ = new QLineEdit(QStringLiteral("1000"), this);
  txtSleepTime_->setObjectName("txtSleepTime");
  txtSleepTime_->setMaxLength(6);
  // Editable only while chkRecycle_ is ticked (see chkRecycleClick).
  txtSleepTime_->setEnabled(false);
  txtSleepTime_->installEventFilter(this);
  auto* hint = new QLabel(QStringLiteral("(>100ms)"), this);
  hint->setObjectName("lblRecycleTerTimeHint");
  lblRecycleTimes_ = new QLabel(this);
  lblRecycleTimes_->setObjectName("lblRecycleTimes");
  grid->addWidget(chkRecycle_, 0, 0);
  grid->addWidget(lblRecycleTerTime_, 0, 1);
  grid->addWidget(txtSleepTime_, 0, 2);
  grid->addWidget(hint, 0, 3);
  grid->addWidget(lblRecycleTimes_, 0, 4);
  chkSendAndRead_ = new QCheckBox(this);
  chkSendAndRead_->setObjectName("chkSendAndRead");
  lblReadDataLen_ = new QLabel(this);
  lblReadDataLen_->setObjectName("lblReadDataLen");
  txtReadLen_ = new QLineEdit(QStringLiteral("256"), this);
  txtReadLen_->setObjectName("txtReadLen");
  // At most three digits; the text is corrected by CorrectReadLength before any use.
  txtReadLen_->setMaxLength(3);
  txtReadLen_->installEventFilter(this);
  grid->addWidget(chkSendAndRead_, 1, 0);
  grid->addWidget(lblReadDataLen_, 1, 1);
  grid->addWidget(txtReadLen_, 1, 2);
  options->addLayout(grid, 1);
  layout->addLayout(options);

  auto* sendRow = new QHBoxLayout;
  btnSend_ = new QPushButton(this);
  btnSend_->setObjectName("btnSend");
  lblSendTip_ = new QLabel(this);
  lblSendTip_->setObjectName("lblSendTip");
  lblSendTip_->setVisible(false);
  btnReadData_ = new QPushButton(this);
  btnReadData_->setObjectName("btnReadData");
  sendRow->addWidget(btnSend_);
  sendRow->addWidget(lblSendTip_);
  sendRow->addStretch(1);
  sendRow->addWidget(btnReadData_);
  layout->addLayout(sendRow);

  lblReadData_ = new QLabel(this);
  lblReadData_->setObjectName("lblReadData");
  layout->addWidget(lblReadData_);
  txtReadData_ = new QPlainTextEdit(this);
  txtReadData_->setObjectName("txtReadData");
  txtReadData_->setReadOnly(true);
  withMenu(txtReadData_);
  layout->addWidget(txtReadData_, 2);

  auto* bottom = new QHBoxLayout;
  btnLoadFile_ = new QPushButton(this);
  btnLoadFile_->setObjectName("btnLoadFile");
  txtLoadFileName_ = new QLineEdit(this);
  txtLoadFileName_->setObjectName("txtLoadFileName");
  txtLoadFileName_->setReadOnly(true);
  btnClearCurTab_ = new QPushButton(this);
  btnClearCurTab_->setObjectName("btnClearCurTab");
  btnClearAllTab_ = new QPushButton(this);
  btnClearAllTab_->setObjectName("btnClearAllTab");
  btnClose_ = new QPushButton(this);
  btnClose_->setObjectName("btnClose");
  bottom->addWidget(btnLoadFile_);
  bottom->addWidget(txtLoadFileName_, 1);
  bottom->addWidget(btnClearCurTab_);
  bottom->addWidget(btnClearAllTab_);
  bottom->addWidget(btnClose_);
  layout->addLayout(bottom);

  timHintTip_ = new QTimer(this);
  timHintTip_->setObjectName("timHintTip");
  timHintTip_->setSingleShot(true);
  timHintTip_->setInterval(kSendTipMs);
  // The tip is hidden kSendTipMs after each start; restarting the timer on a new send extends it.
  connect(timHintTip_, &QTimer::timeout, lblSendTip_, &QLabel::hide);

  connect(btnSend_, &QPushButton::clicked, this, &T_frmCommandTest::btnSendClick);
  connect(btnReadData_, &QPushButton::clicked, this, &T_frmCommandTest::btnReadDataClick);
  connect(btnLoadFile_, &QPushButton::clicked, this, &T_frmCommandTest::btnLoadFileClick);
  connect(btnClearCurTab_, &QPushButton::clicked, this, &T_frmCommandTest::btnClearCurTabClick);
  connect(btnClearAllTab_, &QPushButton::clicked, this, &T_frmCommandTest::btnClearAllTabClick);
  connect(btnClose_, &QPushButton::clicked, this, &QDialog::close);
  // Only rdoHex_ is connected: checking rdoChar_ unchecks rdoHex_, so either change fires this
  // signal once.
  connect(rdoHex_, &QRadioButton::toggled, this, &T_frmCommandTest::DataTypeChanged);
  connect(chkRecycle_, &QCheckBox::toggled, this, &T_frmCommandTest::chkRecycleClick);
  // A hand-typed interval or length is corrected as soon as the field loses focus or Return is
  // pressed.
  connect(txtSleepTime_, &QLineEdit::editingFinished, this,
          [this] { txtSleepTime_->setText(Q(CorrectInterval(S(txtSleepTime_->text())))); });
  connect(txtReadLen_, &QLineEdit::editingFinished, this,
          [this] { txtReadLen_->setText(Q(CorrectReadLength(S(txtReadLen_->text())))); });
  resize(640, 560);
}

// Runs on the first show; the send caption follows stopCaption_ so a running repeat keeps its stop
// caption.
void T_frmCommandTest::ApplyTexts() {
  setWindowTitle(Q(LookupText("FormCommandTest_Caption")));
  btnLoadFile_->setText(Q(LookupText("FormCommandTest_btnLoadFilee")));
  lblReadData_->setText(Q(LookupText("FormCommandTest_lblReadData")));
  btnReadData_->setText(Q(LookupText("FormCommandTest_btnReadData")));
  gpbDataType_->setTitle(Q(LookupText("FormCommandTest_gpbDataType")));
  rdoChar_->setText(Q(LookupText("FormCommandTest_rdoChar")));
  rdoHex_->setText(Q(LookupText("FormCommandTest_rdoHex")));
  chkRecycle_->setText(Q(LookupText("FormCommandTest_chkRecycle")));
  lblRecycleTerTime_->setText(Q(LookupText("FormCommandTest_lblRecycleTerTime")));
  chkSendAndRead_->setText(Q(LookupText("FormCommandTest_chkSendAndRead")));
  lblReadDataLen_->setText(Q(LookupText("FormCommandTest_lblReadDataLen")));
  lblSendTip_->setText(Q(LookupText("FormCommandTest_lblSendTip")));
  findChild<QAction*>("PopMenu_Copy")->setText(Q(LookupText("FormCommandTest_PopMenu_Copy")));
  findChild<QAction*>("PopMenu_Paste")->setText(Q(LookupText("FormCommandTest_PopMenu_Paste")));
  btnClearCurTab_->setText(Q(LookupText("FormCommandTest_btnClearCurTab")));
  btnClearAllTab_->setText(Q(LookupText("FormCommandTest_btnClearAllTab")));
  btnClose_->setText(Q(LookupText("_Close")));
  btnSend_->setText(Q(LookupText(stopCaption_ ? "FormCommandTest_btnSend2" : "FormCommandTest_btnSend1")));
  ShowCounter();
  ApplyLanguageFont(this);
}

// Only the first show sets up the window; showing it again leaves the counter, the texts and the
// port alone.
void T_frmCommandTest::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  setWindowIcon(QIcon(Q(Module().ProgramFolder + "icons/icon.ico")));
  counter_ = 0;
  ApplyTexts();
  port_.Close();
  const int created = port_.Create();
  // The message box shows the creation result code after the language text.
  if (created != kResultOk) ErrorBox(LookupText("_Err_CreatePrinter") + ":" + std::to_string(created));
}

// The repeat is stopped first because the sender writes to port_; closing the port under it would
// break its writes.
void T_frmCommandTest::closeEvent(QCloseEvent* event) {
  StopRepeat();
  port_.Close();
  QDialog::closeEvent(event);
}

// Returning true consumes the key press, so the watched edit never receives it.
bool T_frmCommandTest::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if (watched == txtSleepTime_ || watched == txtReadLen_) {
      // Tab moves the focus on (and so corrects the field); it types nothing here.
      const bool focusKey = key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
      if (!focusKey && DropTypedKey(key, IsDigitFieldCharacter)) return true;
    } else if (rdoHex_->isChecked()) {
      for (QPlainTextEdit* page : pages_) {
        if (watched == page && DropTypedKey(key, IsHexPageCharacter)) return true;
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

// An index of -1 (no current tab) or one out of range falls back to the first page.
QPlainTextEdit* T_frmCommandTest::CurrentPage() const {
  const int index = tabCommandPages_->currentIndex();
  return pages_[index >= 0 && index < 5 ? index : 0];
}

// Only the first "{0}" in the busy text is replaced with the printer's name.
std::string T_frmCommandTest::BusyText() const {
  std::string text = LookupText("_Busy_Printer");
  const std::size_t at = text.find("{0}");
  if (at != std::string::npos) text.replace(at, 3, Module().PrinterDefName);
  return text;
}

// A port that is already open is reused. The open runs inside RunExchange with the busy text, and
// an "already open" result counts as success. On failure the port is closed, so the next try
// starts fresh.
bool T_frmCommandTest::OpenPort() {
  if (port_.IsOpen()) return true;
  int result = kResultOk;
  const std::string portString = CurrentPortString();
  RunExchange(this, BusyText(), [&] { result = port_.Open(portString); });
  if (result != kResultOk && result != kErrAlreadyOpen) {
    port_.Close();
    ErrorBox(LookupText("_Err_OpenPort") + ":" + std::to_string(result));
    return false;
  }
  return port_.IsOpen();
}

// Replies are appended at the end as hex, with no separator between replies.
void T_frmCommandTest::AppendReceived(const std::string& bytes) {
  txtReadData_->moveCursor(QTextCursor::End);
  txtReadData_->insertPlainText(Q(BytesToHexText(bytes)));
}

void T_frmCommandTest::ShowCounter() {
  // The language file cannot keep a leading blank in a value, so the blank is put here.
  lblRecycleTimes_->setText(QString::number(counter_) + " " +
                            Q(LookupText("FormCommandTest_lblRecycleTimes")));
}

// Also true in the gap after the sender has ended but before RepeatEnded has reset stopCaption_.
bool T_frmCommandTest::Repeating() const { return repeat_.Running() || stopCaption_; }

// While a repeat runs, the button stops it instead of sending.
void T_frmCommandTest::btnSendClick() {
  if (stopCaption_) {
    StopRepeat();
    return;
  }
  const QString pageText = CurrentPage()->toPlainText();
  // An empty page sends nothing and does not open the port.
  if (pageText.isEmpty()) return;
  if (!OpenPort()) return;

  const bool readAfterSend = chkSendAndRead_->isChecked();
  const int readLength = std::stoi(CorrectReadLength(S(txtReadLen_->text())));
  std::string bytes;
  if (rdoHex_->isChecked()) {
    // The page has "\n" line ends where the parser expects the CR LF of a Windows edit box.
    const HexParse parse = ParseConsoleHex(WithCrLf(S(pageText)));
    if (!parse.ok) {
      ErrorBox(HexErrorText(parse));
      return;
    }
    bytes = parse.bytes;
  } else {
    bytes = TextModeBytes(pageText);
  }

  // The plan copies the bytes now, so later edits of the page do not change what the repeat sends.
  if (chkRecycle_->isChecked()) {
    RepeatPlan plan;
    plan.bytes = bytes;
    plan.intervalMs = std::stoi(CorrectInterval(S(txtSleepTime_->text())));
    plan.readAfterSend = readAfterSend;
    plan.readLength = readLength;
    stopCaption_ = true;
    btnSend_->setText(Q(LookupText("FormCommandTest_btnSend2")));
    // The interval cannot change during a repeat; RepeatEnded enables it again if the box is still
    // ticked.
    txtSleepTime_->setEnabled(false);
    // The read button and the page switch would use the port the sender holds.
    btnReadData_->setEnabled(false);
    // The three callbacks run on the sender's thread. Each posts its work to the window thread,
    // and the reply is captured by value, so the widgets are touched only there.
    repeat_.Start(
        port_, std::move(plan),
        [this](int sent) {
          PostToThreadOf(this, [this, sent] {
            counter_ = sent;
            ShowCounter();
          });
        },
        [this](const std::string& reply) { PostToThreadOf(this, [this, reply] { AppendReceived(reply); }); },
        [this] { PostToThreadOf(this, [this] { RepeatEnded(); }); });
    return;
  }

  int written = kResultOk;
  std::string reply;
  const bool finished = RunExchange(this, BusyText(), [&] {
    written = port_.Write(bytes);
    if (written == kResultOk && readAfterSend) {
      Wait(kReadWaitMs);
      reply = port_.Read(readLength);
    }
  });
  // When RunExchange reports it did not finish, nothing is shown and the port is left as it is.
  if (!finished) return;
  if (written != kResultOk) {
    ErrorBox(LookupText("_Err_WriteData") + ":" + std::to_string(written));
    // The connection may be gone: the next send opens it again.
    port_.Close();
    return;
  }
  lblSendTip_->show();
  timHintTip_->start();
  if (!readAfterSend) return;
  // With read-after-send on, an empty reply is reported as a read error even though the write
  // succeeded.
  if (reply.empty()) {
    ErrorBox(LookupText("_Err_ReadData"));
    return;
  }
  AppendReceived(reply);
}

void T_frmCommandTest::StopRepeat() {
  // Nothing to stop when there is neither a running sender nor a stop caption.
  if (!stopCaption_ && !repeat_.Running()) return;
  repeat_.RequestStop();
  // The sender ends within its current tick (one bounded read at most); no message box can come
  // from it, so waiting here cannot deadlock.
  repeat_.Join();
  // The sender's end callback may also post RepeatEnded; its stopCaption_ check makes the later
  // call do nothing.
  RepeatEnded();
}

// Restores the send caption and the controls, closes the port and reports the sender's failure
// code, if any.
void T_frmCommandTest::RepeatEnded() {
  if (!stopCaption_) return;
  repeat_.Join();
  stopCaption_ = false;
  btnSend_->setText(Q(LookupText("FormCommandTest_btnSend1")));
  txtSleepTime_->setEnabled(chkRecycle_->isChecked());
  btnReadData_->setEnabled(true);
  // Closing after a repeat means the next send or read opens the port again.
  port_.Close();
  // A send that failed ended the repeat: said, as a single send's failure is.
  if (const int failed = repeat_.FailedCode(); failed != kResultOk) {
    ErrorBox(LookupText("_Err_WriteData") + ":" + std::to_string(failed));
  }
}

// A read on demand opens the port, reads with up to kReadAttempts tries, and closes the port again
// whether or not data came.
void T_frmCommandTest::btnReadDataClick() {
  if (!OpenPort()) return;
  const int readLength = std::stoi(CorrectReadLength(S(txtReadLen_->text())));
  std::string reply;
  RunExchange(this, BusyText(), [&] { reply = port_.ReadFull(readLength, kReadWaitMs, kReadAttempts); });
  if (!reply.empty()) AppendReceived(reply);
  port_.Close();
}

void T_frmCommandTest::btnLoadFileClick() {
  const QString path = QFileDialog::getOpenFileName(this);
  if (!path.isEmpty()) LoadFile(path);
}

// The path is shown even when opening fails; the error text then comes in an information box.
void T_frmCommandTest::LoadFile(const QString& path) {
  txtLoadFileName_->setText(path);
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    InformationBox(S(file.errorString()));
    return;
  }
  const QByteArray data = file.readAll();
  const std::string bytes(data.constData(), static_cast<std::size_t>(data.size()));
  if (rdoHex_->isChecked()) {
    // In hex mode the file's bytes appear as hex. In text mode they go through Q and CR LF is
    // turned into "\n" for the page.
    CurrentPage()->setPlainText(Q(BytesToHexText(bytes)));
  } else {
    QString text = Q(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    CurrentPage()->setPlainText(text);
  }
}

void T_frmCommandTest::btnClearCurTabClick() {
  CurrentPage()->clear();
  // Clearing a page also clears the reply box.
  txtReadData_->clear();
}

void T_frmCommandTest::btnClearAllTabClick() {
  for (QPlainTextEdit* page : pages_) page->clear();
  txtReadData_->clear();
}

// Only the current page is converted; the other pages keep their text as it was typed. Text goes
// to hex through the code-page bytes text mode would send, and hex comes back through the same
// code page.
void T_frmCommandTest::DataTypeChanged() {
  const bool toHex = rdoHex_->isChecked();
  if (toHex == hexMode_) return;
  hexMode_ = toHex;
  QPlainTextEdit* page = CurrentPage();
  if (toHex) {
    page->setPlainText(Q(BytesToHexText(TextModeBytes(page->toPlainText()))));
  } else {
    page->setPlainText(BytesAsPageText(HexTextToBytesOfText(S(page->toPlainText()))));
  }
}

// The interval box is editable only when repeating is ticked and no repeat is running.
void T_frmCommandTest::chkRecycleClick() { txtSleepTime_->setEnabled(chkRecycle_->isChecked() && !stopCaption_); }

}  // namespace tarq
