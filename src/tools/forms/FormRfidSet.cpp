/*
 * Builds the RFID settings window. A panel grid holds the write, read, power, RSSI, version and
 * calibrate controls, and a log box below stays hidden until the panel is double-clicked. Each
 * button handler first checks its input, then runs its Rfid call through Run, which disables that
 * button during the exchange. Afterwards it shows the outcome as an information or error box, and
 * reads also fill the read box and the log. versionModel_ is fixed at construction and decides
 * whether the version box is editable, which support note appears, and whether read parameters
 * fill the version.
 */
#include "tools/forms/FormRfidSet.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "core/MessageBoxes.h"
#include "core/mdlGlobalVar.h"
#include "core/Roles.h"
#include "core/Settings.h"
#include "language/TextTable.h"
#include "params/FieldRules.h"
#include "tools/Rfid.h"
#include "ui/EditRules.h"
#include "ui/ExchangeRunner.h"
#include "ui/LanguageFont.h"
#include "ui/QtText.h"

namespace tarq {

namespace {

// When the log holds more than this many lines, it is cleared before the next entry.
constexpr int kLogLimit = 1000;

// Sets the object name and returns the same pointer with its own type, so construction and naming
// fit in one expression.
template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

QLabel* Label(QWidget* parent, const char* name, const std::string& text) {
  return Named(new QLabel(Q(text), parent), name);
}

QPushButton* Button(QWidget* parent, const char* name, std::string_view key) {
  return Named(new QPushButton(Q(LookupText(key)), parent), name);
}

// The first "{0}" in the busy text is replaced by PrinterDefName. A text without "{0}" is returned
// unchanged.
std::string BusyText() {
  std::string text = LookupText("_Busy_Printer");
  const auto at = text.find("{0}");
  if (at != std::string::npos) text.replace(at, 3, Module().PrinterDefName);
  return text;
}

}  // namespace

TfrmRfidSet::TfrmRfidSet(QWidget* parent) : QDialog(parent) {
  setObjectName("TfrmRfidSet");
  setWindowTitle(Q(LookupText("Lang00010014")));
  setWindowIcon(QIcon(Q(Module().ProgramFolder + "icons/icon.ico")));
  setMinimumSize(591, 359);
  // The model check runs once. Later handlers use this stored value rather than asking again.
  versionModel_ = RfidIsVersionModel();

  pnlC_ = Named(new QFrame(this), "pnlC");
  pnlC_->setFrameShape(QFrame::StyledPanel);
  // The filter lets eventFilter catch double-clicks on the panel itself.
  pnlC_->installEventFilter(this);

  lblRfidW_ = Label(pnlC_, "lblRfidW", LookupText("Lang00010015"));
  edtRfidW_ = Named(new QLineEdit(pnlC_), "edtRfidW");
  edtRfidW_->setMaxLength(kRfidMaxDataChars);
  lblRfidIpnutLen_ = Label(pnlC_, "lblRfidIpnutLen", "");
  chkWR_ = Named(new QCheckBox(Q(LookupText("Lang00010016")), pnlC_), "chkWR");
  btnRfidW_ = Button(pnlC_, "btnRfidW", "Lang00010021");
  lblRfidRLen_ = Label(pnlC_, "lblRfidRLen", LookupText("Lang00010017"));
  // The read length starts at 12, and the key filter admits numbers only. The value is checked
  // against RfidReadLength before each read.
  edtRfidRLen_ = Named(new QLineEdit("12", pnlC_), "edtRfidRLen");
  InstallKeyFilter(edtRfidRLen_, KeyFilter::Number);
  lblRfidR_ = Label(pnlC_, "lblRfidR", LookupText("Lang00010018"));
  edtRfidR_ = Named(new QLineEdit(pnlC_), "edtRfidR");
  btnRfidR_ = Button(pnlC_, "btnRfidR", "Lang00010022");
  btnRfidLearn_ = Button(pnlC_, "btnRfidLearn", "Lang00010025");
  lblTranPower_ = Label(pnlC_, "lblTranPower", LookupText("Lang00010019"));
  edtTranPower_ = Named(new QLineEdit(pnlC_), "edtTranPower");
  InstallKeyFilter(edtTranPower_, KeyFilter::Number);
  lblTranPowerRange_ = Label(pnlC_, "lblTranPowerRange", "0-150");
  btnWTranPower_ = Button(pnlC_, "btnWTranPower", "Lang00010021");
  lblRssiStrength_ = Label(pnlC_, "lblRssiStrength", LookupText("Lang00010020"));
  edtRssiStrength_ = Named(new QLineEdit(pnlC_), "edtRssiStrength");
  InstallKeyFilter(edtRssiStrength_, KeyFilter::Number);
  lblRssiStrengthRange_ = Label(pnlC_, "lblRssiStrengthRange", "0-255");
  btnWRssiStrength_ = Button(pnlC_, "btnWRssiStrength", "Lang00010021");
  btnReadPara_ = Button(pnlC_, "btnReadPara", "Lang00010022");
  lblRfidVersion_ = Label(pnlC_, "lblRfidVersion", LookupTableText("Lang_All_00210121_12"));
  edtRfidVersion_ = Named(new QLineEdit(pnlC_), "edtRfidVersion");
  // The support note depends on versionModel_. In debug mode it is prefixed with the version
  // caption.
  std::string note = LookupTableText(versionModel_ ? "Lang_All_00010024_11" : "Lang_All_00010023_11");
  if (IsDebugMode()) note = LookupTableText("Lang_All_00210121_12") + ":" + note;
  txtSupport_RfidVersion_ = Label(pnlC_, "txtSupport_RfidVersion", note);
  txtSupport_RfidVersion_->setWordWrap(true);
  edtRfidVersion_->setReadOnly(!versionModel_);
  btnClose_ = Button(this, "btnClose", "Lang00010023");
  mmoInfo_ = Named(new QPlainTextEdit(this), "mmoInfo");
  mmoInfo_->setReadOnly(true);
  mmoInfo_->hide();
  if (IsDebugMode()) edtRfidW_->setText("ABcd0123000043212222DCBA");

  auto* grid = new QGridLayout(pnlC_);
  grid->addWidget(lblRfidW_, 0, 0);
  grid->addWidget(edtRfidW_, 0, 1, 1, 2);
  grid->addWidget(btnRfidW_, 0, 3);
  grid->addWidget(lblRfidIpnutLen_, 1, 1);
  grid->addWidget(chkWR_, 1, 2);
  grid->addWidget(lblRfidRLen_, 2, 0);
  grid->addWidget(edtRfidRLen_, 2, 1);
  grid->addWidget(lblRfidR_, 3, 0);
  grid->addWidget(edtRfidR_, 3, 1, 1, 2);
  grid->addWidget(btnRfidR_, 3, 3);
  grid->addWidget(lblTranPower_, 4, 0);
  grid->addWidget(edtTranPower_, 4, 1);
  grid->addWidget(lblTranPowerRange_, 4, 2);
  grid->addWidget(btnWTranPower_, 4, 3);
  grid->addWidget(lblRssiStrength_, 5, 0);
  grid->addWidget(edtRssiStrength_, 5, 1);
  grid->addWidget(lblRssiStrengthRange_, 5, 2);
  grid->addWidget(btnWRssiStrength_, 5, 3);
  grid->addWidget(lblRfidVersion_, 6, 0);
  grid->addWidget(edtRfidVersion_, 6, 1);
  grid->addWidget(btnReadPara_, 6, 3);
  grid->addWidget(txtSupport_RfidVersion_, 7, 1, 1, 3);
  grid->addWidget(btnRfidLearn_, 8, 3);
  grid->setColumnStretch(1, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pnlC_);
  layout->addWidget(mmoInfo_, 1);
  layout->addWidget(btnClose_, 0, Qt::AlignHCenter);

  // textEdited fires only for user edits, not for setText. The rewrite inside edtRfidWChange
  // therefore does not call it again.
  connect(edtRfidW_, &QLineEdit::textEdited, this, &TfrmRfidSet::edtRfidWChange);
  connect(btnRfidR_, &QPushButton::clicked, this, &TfrmRfidSet::btnRfidRClick);
  connect(btnRfidW_, &QPushButton::clicked, this, &TfrmRfidSet::btnRfidWClick);
  connect(btnRfidLearn_, &QPushButton::clicked, this, &TfrmRfidSet::btnRfidLearnClick);
  connect(btnReadPara_, &QPushButton::clicked, this, &TfrmRfidSet::btnReadParaClick);
  connect(btnWTranPower_, &QPushButton::clicked, this, &TfrmRfidSet::btnWTranPowerClick);
  connect(btnWRssiStrength_, &QPushButton::clicked, this, &TfrmRfidSet::btnWRssiStrengthClick);
  connect(btnClose_, &QPushButton::clicked, this, &QDialog::close);
  ApplyLanguageFont(this);
}

bool TfrmRfidSet::eventFilter(QObject* watched, QEvent* event) {
  // Returning true consumes the double-click, so the panel does not handle it as well.
  if (watched == pnlC_ && event->type() == QEvent::MouseButtonDblClick) {
    pnlCDblClick();
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

void TfrmRfidSet::pnlCDblClick() { mmoInfo_->setVisible(!mmoInfo_->isVisible()); }

void TfrmRfidSet::edtRfidWChange() {
  // Only digits and letters are kept, letters in upper case.
  const std::string filtered = RfidFilterData(S(edtRfidW_->text()));
  // The text is rewritten only when filtering changed it. The cursor keeps its position, capped at
  // the new length; for example, "ab-" with the cursor at 3 becomes "AB" with the cursor at 2.
  if (Q(filtered) != edtRfidW_->text()) {
    const int cursor = edtRfidW_->cursorPosition();
    edtRfidW_->setText(Q(filtered));
    edtRfidW_->setCursorPosition(std::min(cursor, static_cast<int>(filtered.size())));
  }
  // The byte-count label is refreshed on every edit from the filtered text.
  lblRfidIpnutLen_->setText(Q(RfidByteCountText(filtered)));
}

bool TfrmRfidSet::Run(QPushButton* button, const std::function<void()>& work) {
  // Disabling the button blocks a second press of it while the event loop runs during the
  // exchange. It is re-enabled whether or not the exchange finished.
  button->setEnabled(false);
  const bool finished = RunExchange(this, BusyText(), work);
  button->setEnabled(true);
  return finished;
}

void TfrmRfidSet::ShowOutcome(const RfidOutcome& outcome) {
  if (outcome.error) {
    ErrorBox(outcome.text);
  } else {
    InformationBox(outcome.text);
  }
}

void TfrmRfidSet::Log(const std::string& text) {
  // Entries are numbered with three digits from ++logNumber_ % 1000. For example, entries 1 to 999
  // read "001" to "999", and the 1000th reads "000".
  if (mmoInfo_->document()->blockCount() > kLogLimit) {
    mmoInfo_->clear();
  }
  char number[8];
  std::snprintf(number, sizeof number, "%03d", ++logNumber_ % 1000);
  mmoInfo_->appendPlainText(Q(std::string(number) + ":" + text));
}

bool TfrmRfidSet::ReadLengthAccepted(int* length) {
  const auto accepted = RfidReadLength(S(edtRfidRLen_->text()));
  if (!accepted) {
    // The first "%s" in the error text becomes kRfidMaxReadLength. *length is written only when
    // RfidReadLength accepts the text.
    std::string text = LookupText("Lang00010001");
    const auto at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, std::to_string(kRfidMaxReadLength));
    ErrorBox(text);
    return false;
  }
  *length = *accepted;
  return true;
}

void TfrmRfidSet::btnRfidRClick() {
  int length = 0;
  if (!ReadLengthAccepted(&length)) return;
  RfidOutcome outcome;
  // The read data is shown byte for byte as Latin-1 and logged only when it is non-empty. The
  // outcome box appears either way.
  if (!Run(btnRfidR_, [&] { outcome = RfidRead(length); })) return;
  if (!outcome.data.empty()) {
    edtRfidR_->setText(QString::fromLatin1(outcome.data.data(), static_cast<int>(outcome.data.size())));
    Log(outcome.data);
  }
  ShowOutcome(outcome);
}

void TfrmRfidSet::btnRfidWClick() {
  const std::string data = S(edtRfidW_->text());
  RfidOutcome outcome;
  // When write-and-read is ticked, the read length is checked before anything is sent. The read
  // box is cleared so earlier data cannot pass for the verify result.
  if (chkWR_->isChecked()) {
    int length = 0;
    if (!ReadLengthAccepted(&length)) return;
    edtRfidR_->clear();
    // The byte-count label is refreshed from the exact text being written.
    lblRfidIpnutLen_->setText(Q(RfidByteCountText(data)));
    if (!Run(btnRfidW_, [&] { outcome = RfidWriteVerify(data, length); })) return;
    if (!outcome.data.empty()) {
      edtRfidR_->setText(Q(outcome.data));
      Log(outcome.data);
    }
  } else {
    lblRfidIpnutLen_->setText(Q(RfidByteCountText(data)));
    if (!Run(btnRfidW_, [&] { outcome = RfidWrite(data); })) return;
  }
  ShowOutcome(outcome);
}

void TfrmRfidSet::btnRfidLearnClick() {
  RfidOutcome outcome;
  if (!Run(btnRfidLearn_, [&] { outcome = RfidCalibrate(); })) return;
  ShowOutcome(outcome);
}

void TfrmRfidSet::btnReadParaClick() {
  RfidParameters parameters;
  const bool versionModel = versionModel_;
  // Power and RSSI are set from the returned text. When the port did not open, the failure text is
  // shown instead and no box is changed.
  if (!Run(btnReadPara_, [&] { parameters = RfidReadParameters(versionModel); })) return;
  if (!parameters.opened) {
    ErrorBox(parameters.failure);
    return;
  }
  edtTranPower_->setText(Q(parameters.power));
  edtRssiStrength_->setText(Q(parameters.rssi));
  // The version is filled only on version models, where the box is also editable.
  if (versionModel_) edtRfidVersion_->setText(Q(parameters.version));
}

void TfrmRfidSet::btnWTranPowerClick() {
  const std::string value = S(edtTranPower_->text());
  // When RfidLevel rejects the value against kRfidMaxPower, RfidWritePower is called directly,
  // outside Run. Its outcome is shown without a busy line and without disabling the button.
  if (!RfidLevel(value, kRfidMaxPower)) {
    ShowOutcome(RfidWritePower(value));  // refused before anything is sent
    return;
  }
  RfidOutcome outcome;
  if (!Run(btnWTranPower_, [&] { outcome = RfidWritePower(value); })) return;
  ShowOutcome(outcome);
}

void TfrmRfidSet::btnWRssiStrengthClick() {
  const std::string value = S(edtRssiStrength_->text());
  // The RSSI write follows the same path, checked against kRfidMaxRssi.
  if (!RfidLevel(value, kRfidMaxRssi)) {
    ShowOutcome(RfidWriteRssi(value));
    return;
  }
  RfidOutcome outcome;
  if (!Run(btnWRssiStrength_, [&] { outcome = RfidWriteRssi(value); })) return;
  ShowOutcome(outcome);
}

}  // namespace tarq
