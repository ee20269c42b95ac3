/*
 * Downloads a user font one packet at a time. DownloadClick opens a printer session and does the
 * encoding handshake inside RunExchange. It then builds a TransferState from the file's bytes and
 * starts the 10 ms timer. Each Tick stops the timer and sends one packet on the tick_ thread, and
 * the worker posts TickDone back to the window. TickDone joins the thread, updates the progress,
 * and then restarts the timer, stops on failure or cancel, or reports success. sending_ and
 * tickRunning_ together say a transfer is live, and session_ is reset only when no packet is out.
 */
#include "download/forms/FormDLUF.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <cctype>
#include <exception>

#include "core/mdlGlobalVar.h"
#include "core/MessageBoxes.h"
#include "core/Settings.h"
#include "core/TextFile.h"
#include "device/mdlDevBasePrt.h"
#include "download/DownloadPacket.h"
#include "download/forms/DownloadFormKit.h"
#include "ui/ExchangeRunner.h"
#include "ui/LanguageFont.h"
#include "ui/QtText.h"

namespace tarq {

namespace {

// Sets the Qt object name and returns the same widget, so a control can be created, named and
// stored in one expression.
template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// Lowercases byte by byte through unsigned char, so bytes above 127 never reach tolower as
// negative values; "BIG5" becomes "big5".
std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

TfrmDLUF::TfrmDLUF(QWidget* parent) : QDialog(parent) {
  setObjectName("TfrmDLUF");
  setModal(true);
  auto* grid = new QGridLayout(this);
  lblSelectFile_ = Named(new QLabel(this), "lblSelectFile");
  txtFileName_ = Named(new QLineEdit(this), "txtFileName");
  txtFileName_->setReadOnly(true);
  txtFileName_->setMinimumWidth(300);
  Button2_ = Named(new QPushButton("...", this), "Button2");
  grid->addWidget(lblSelectFile_, 0, 0);
  grid->addWidget(txtFileName_, 0, 1);
  grid->addWidget(Button2_, 0, 2);
  lblFontID_ = Named(new QLabel(this), "lblFontID");
  cmbFontID_ = Named(new QComboBox(this), "cmbFontID");
  // The encodings in combo order; DownloadClick lowercases the chosen text and passes it to the
  // handshake.
  for (const char* item : {"GBK", "BIG5", "JIS", "EUC", "ASCII"}) cmbFontID_->addItem(item);
  cmbFontID_->setCurrentIndex(0);
  grid->addWidget(lblFontID_, 1, 0);
  grid->addWidget(cmbFontID_, 1, 1, Qt::AlignLeft);
  proDLFont_ = Named(new QProgressBar(this), "proDLFont");
  proDLFont_->setTextVisible(false);
  proDLFont_->setValue(0);
  grid->addWidget(proDLFont_, 2, 0, 1, 3);
  lblProgressInfo_ = Named(new QLabel(this), "lblProgressInfo");
  grid->addWidget(lblProgressInfo_, 3, 0, 1, 3);
  btnDownload_ = Named(new QPushButton(this), "btnDownload");
  btnClose_ = Named(new QPushButton(this), "btnClose");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(btnDownload_);
  buttons->addWidget(btnClose_);
  grid->addLayout(buttons, 4, 0, 1, 3);

  // Although the timer repeats, Tick stops it on entry, so it never fires while a packet is out;
  // only DownloadClick and TickDone start it again.
  timSend_ = new QTimer(this);
  timSend_->setObjectName("timSend");
  timSend_->setInterval(10);
  timSend_->setSingleShot(false);

  connect(Button2_, &QPushButton::clicked, this, [this] { Browse(); });
  connect(btnDownload_, &QPushButton::clicked, this, [this] { DownloadClick(); });
  connect(btnClose_, &QPushButton::clicked, this, [this] { close(); });
  connect(timSend_, &QTimer::timeout, this, [this] { Tick(); });
  ApplyTexts();
}

// The order matters: stop the timer so no new worker starts, cancel and join a worker still
// sending, and only then drop the session it sends through.
TfrmDLUF::~TfrmDLUF() {
  timSend_->stop();
  if (tick_.joinable()) {
    // The worker only posts its result (never waits for this window), so joining is safe.
    if (state_) state_->cancel = true;
    RequestCancel();
    tick_.join();
  }
  session_.reset();
}

void TfrmDLUF::ApplyTexts() {
  setWindowTitle(DlQ("FormDownloadFont_Caption"));
  lblSelectFile_->setText(DlQ("FormDownloadFont_lblSelectFile"));
  lblFontID_->setText(DlQ("FormParaSet_M07_lblLanguage"));
  btnDownload_->setText(DlQ("FormDownloadFont_btnDownload"));
  btnClose_->setText(DlQ("_Close"));
  lblProgressInfo_->setText(QString());
  ApplyLanguageFont(this);
}

void TfrmDLUF::Browse() {
  const QString path = QFileDialog::getOpenFileName(this);
  if (!path.isEmpty()) ChooseFile(path);
}

void TfrmDLUF::ChooseFile(const QString& path) {
  // A file of kUserFontSizeLimit bytes or more is refused, and the field keeps whatever path it
  // had.
  if (QFileInfo(path).size() >= kUserFontSizeLimit) {
    ErrorBox(DlText("_Err_FileToBig"));
    return;
  }
  txtFileName_->setText(path);
}

void TfrmDLUF::DownloadClick() {
  // The button doubles as cancel: while a transfer runs its caption is the btnDownload1 text, so a
  // press stops instead of starting.
  if (btnDownload_->text() == DlQ("FormDownloadFont_btnDownload1")) {
    StopTransfer();
    btnDownload_->setText(DlQ("FormDownloadFont_btnDownload"));
    return;
  }
  const std::string path = S(txtFileName_->text());
  // An empty path field makes the press do nothing, without a message.
  if (path.empty()) return;
  if (!QFileInfo::exists(txtFileName_->text())) {
    ErrorBox(DlText("_Err_FileNotExist"));
    return;
  }
  const std::string encoding = Lower(S(cmbFontID_->currentText()));
  const std::string model = Module().PrinterMapName;
  std::optional<std::string> bytes;
  bool accepted = false;
  std::string failure;
  // The steps run inside RunExchange under the busy text; failure carries the message of the step
  // that stopped out of the lambda, to be shown afterwards.
  const bool ran = RunExchange(this, DownloadBusyText(), [&] {
    // A printer object the library cannot create is reported; the attempt goes on.
    if (!PrinterSession::Active()) {
      const int created = CreateTspl(model);
      if (created != 0) ErrorBoxWithCode("_Err_CreatePrinter", created);
    }
    auto session = std::make_unique<PrinterSession>();
    if (!session->IsOpen()) {
      failure = session->Failure().text;
      return;
    }
    bytes = ReadFileBytes(path);
    // A file that cannot be read and a file with no bytes get different messages.
    if (!bytes || bytes->empty()) {
      failure = DlText(bytes ? "_Err_FileEmpty" : "_Err_FileNotExist");
      return;
    }
    accepted = StartUserFontHandshake(encoding);
    if (!accepted) {
      failure = DlText("FormDownloadFont_ErrIO");
      return;
    }
    // The session is kept only after the handshake is accepted; on any earlier return the local
    // one is destroyed with the lambda.
    session_ = std::move(session);
  });
  // When RunExchange returns false or the handshake was refused, no transfer starts and the
  // collected message, if any, is shown.
  if (!ran || !accepted) {
    session_.reset();
    if (!failure.empty()) ErrorBox(failure);
    return;
  }
  // accepted is true only after bytes held data, so the dereference always has file contents; the
  // state splits them into kDownloadPacketSize packets.
  state_ = std::make_unique<TransferState>(std::move(*bytes), kDownloadPacketSize);
  pacing_ = UserFontPacing(FastTransferEnabled());
  btnDownload_->setText(DlQ("FormDownloadFont_btnDownload1"));
  proDLFont_->setMaximum(state_->PacketCount());
  proDLFont_->setValue(0);
  ShowProgress();
  // sending_ is set before the timer starts so the first Tick passes its guard; browsing stays off
  // so the file cannot change mid-transfer.
  sending_ = true;
  Button2_->setEnabled(false);
  timSend_->start();
}

void TfrmDLUF::ShowProgress() {
  // The total rounds up to whole kilobytes: 2049 bytes gives (2049 + 1023) / 1024 = 3. {2} becomes
  // packets sent times kilobytes per packet.
  const int total = (state_->Size() + 1023) / 1024;
  std::string text = DlTextWith("FormDownloadFont_lblProgressInfo", "{1}", std::to_string(total));
  const int sent = state_->sent.load() * state_->KilobytesPerPacket();
  const auto at = text.find("{2}");
  if (at != std::string::npos) text.replace(at, 3, std::to_string(sent));
  lblProgressInfo_->setText(Q(text));
}

void TfrmDLUF::Tick() {
  timSend_->stop();
  if (!sending_ || tickRunning_ || !state_) return;
  // With every packet already sent, the transfer finishes on the window thread without starting a
  // worker.
  if (state_->sent.load() >= state_->PacketCount()) {
    TickDone(PacketOutcome::Accepted);
    return;
  }
  tickRunning_ = true;
  // The worker gets a raw pointer to the state and a copy of the pacing, so state_ must stay alive
  // until TickDone has joined the thread.
  TransferState* state = state_.get();
  const Pacing pacing = pacing_;
  tick_ = std::thread([this, state, pacing] {
    const PacketOutcome outcome = SendNextPacket(*state, kPaddingTimerDriven, pacing);
    // The outcome is posted, so TickDone always runs on the window thread, never on the worker.
    PostTo(this, [this, outcome] { TickDone(outcome); });
  });
}

void TfrmDLUF::TickDone(PacketOutcome outcome) {
  if (tick_.joinable()) tick_.join();
  tickRunning_ = false;
  // sending_ is false here only if StopTransfer ran while the packet was out; it left the session
  // open for this point.
  if (!sending_) {
    // Cancelled while the packet was out: the port closes now.
    session_.reset();
    return;
  }
  proDLFont_->setValue(state_->sent.load());
  ShowProgress();
  // A failed outcome ends the transfer, closes the port and shows the message; browsing is allowed
  // again.
  if (auto failure = PacketFailure(outcome, "FormDownloadFont_ErrIO")) {
    // The timer stays off; the caption keeps its cancel text until the user presses it.
    sending_ = false;
    session_.reset();
    Button2_->setEnabled(true);
    ShowDownloadFailure(*failure);
    return;
  }
  if (outcome == PacketOutcome::Cancelled) {
    sending_ = false;
    session_.reset();
    Button2_->setEnabled(true);
    return;
  }
  // Packets remain: re-arming the timer lets the next Tick send the next one.
  if (state_->sent.load() < state_->PacketCount()) {
    timSend_->start();
    return;
  }
  sending_ = false;
  session_.reset();
  Button2_->setEnabled(true);
  btnDownload_->setText(DlQ("FormDownloadFont_btnDownload"));
  InformationBox(DlText("_DownloadSuccess"));
}

void TfrmDLUF::StopTransfer() {
  timSend_->stop();
  sending_ = false;
  Button2_->setEnabled(true);
  if (tickRunning_) {
    if (state_) state_->cancel = true;
    RequestCancel();
    return;  // TickDone closes the port when the packet's exchange has returned
  }
  session_.reset();
}

// Only the posted TickDone clears tickRunning_, so the loop keeps processing events; a plain sleep
// would never let that post run.
void TfrmDLUF::WaitForTick() {
  while (tickRunning_) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (tickRunning_) QThread::msleep(5);
  }
}

bool TfrmDLUF::StopBeforeClosing() {
  // Stopping leaves an incomplete font in the printer: asked first, and said afterwards.
  if (Sending() && !WarningQuestion(DlText("FormDownloadFont_StopQuestion"))) return false;
  const bool stopped = Sending();  // it may have ended while the question was open
  StopTransfer();
  WaitForTick();
  if (stopped) InformationBox(DlText("FormDownloadFont_Stopped"));
  return true;
}

// A refused stop question ignores the close, so the window and its transfer stay.
void TfrmDLUF::closeEvent(QCloseEvent* event) {
  if (!StopBeforeClosing()) {
    event->ignore();
    return;
  }
  QDialog::closeEvent(event);
}

// Escape, accept and reject all end here; when the user keeps the download running the dialog does
// not close.
void TfrmDLUF::done(int result) {
  if (!StopBeforeClosing()) return;
  QDialog::done(result);
}

}  // namespace tarq
