/*
 * Reads the printer's status words into a read-only text box. The first show schedules a read
 * through a zero-delay timer, and Refresh and the auto-refresh timer call the same
 * btnRefreshClick. reading_ makes a click or tick that arrives while RunExchange is still running
 * return at once. Each reading counts in readings_. A port that cannot be opened unticks
 * auto-refresh before its error box, so the timer does not restart.
 */
#include "tools/forms/FormPrinterStatus.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/MessageBoxes.h"
#include "core/mdlGlobalVar.h"
#include "core/Settings.h"
#include "tools/PrinterQueries.h"
#include "ui/ExchangeRunner.h"
#include "ui/LanguageFont.h"
#include "ui/QtText.h"

namespace tarq {

T_frmPrinterStatus::T_frmPrinterStatus(QWidget* parent) : QDialog(parent) {
  setObjectName("T_frmPrinterStatus");
  auto* layout = new QVBoxLayout(this);
  lblPrinterStatus_ = new QLabel(this);
  lblPrinterStatus_->setObjectName("lblPrinterStatus");
  layout->addWidget(lblPrinterStatus_);
  RichEdit1_ = new QPlainTextEdit(this);
  RichEdit1_->setObjectName("RichEdit1");
  RichEdit1_->setReadOnly(true);
  RichEdit1_->setMinimumSize(300, 200);
  layout->addWidget(RichEdit1_, 1);
  auto* buttons = new QHBoxLayout;
  chkAutoRefresh_ = new QCheckBox(this);
  chkAutoRefresh_->setObjectName("chkAutoRefresh");
  buttons->addWidget(chkAutoRefresh_);
  buttons->addStretch(1);
  btnRefresh_ = new QPushButton(this);
  btnRefresh_->setObjectName("btnRefresh");
  btnClose_ = new QPushButton(this);
  btnClose_->setObjectName("btnClose");
  buttons->addWidget(btnRefresh_);
  buttons->addWidget(btnClose_);
  layout->addLayout(buttons);

  timRefresh_ = new QTimer(this);
  timRefresh_->setObjectName("timRefresh");
  // The interval is kAutoRefreshMs (2000 ms). Because each tick stops the timer and restarts it
  // afterwards, the next reading starts 2000 ms after the last one ended, not on a fixed beat.
  timRefresh_->setInterval(kAutoRefreshMs);
  // A tick stops the timer while its reading runs; ticking again once it has ended.
  connect(timRefresh_, &QTimer::timeout, this, [this] {
    timRefresh_->stop();
    btnRefreshClick();
    // The box is checked again here because the reading may have unticked it after a failed open.
    // In that case the timer stays stopped.
    if (chkAutoRefresh_->isChecked()) timRefresh_->start();
  });
  connect(chkAutoRefresh_, &QCheckBox::toggled, this, [this](bool on) {
    if (on) {
      timRefresh_->start();
    } else {
      timRefresh_->stop();
    }
  });
  connect(btnRefresh_, &QPushButton::clicked, this, &T_frmPrinterStatus::btnRefreshClick);
  connect(btnClose_, &QPushButton::clicked, this, &QDialog::close);
  // The timer stops when the dialog finishes, so no tick starts a reading after the window is
  // done.
  connect(this, &QDialog::finished, timRefresh_, &QTimer::stop);

  setWindowTitle(Q(LookupText("FormPrinterStatus_Caption")));
  lblPrinterStatus_->setText(Q(LookupText("FormPrinterStatus_lblPrinterStatus")));
  btnRefresh_->setText(Q(LookupText("FormPrinterStatus_btnRefresh")));
  chkAutoRefresh_->setText(Q(LookupText("FormPrinterStatus_chkAutoRefresh")));
  btnClose_->setText(Q(LookupText("_Close")));
  ApplyLanguageFont(this);
}

void T_frmPrinterStatus::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (shown_) return;
  shown_ = true;
  setWindowIcon(QIcon(Q(Module().ProgramFolder + "icons/icon.ico")));
  QTimer::singleShot(0, this, &T_frmPrinterStatus::btnRefreshClick);
}

void T_frmPrinterStatus::btnRefreshClick() {
  // This guard blocks re-entry from a tick or click that arrives while an earlier reading is still
  // inside RunExchange.
  if (reading_) return;
  reading_ = true;
  PrinterStatusReading reading;
  std::string busy = LookupText("_Busy_Printer");
  if (const auto at = busy.find("{0}"); at != std::string::npos) {
    busy.replace(at, 3, Module().PrinterDefName);
  }
  const bool finished = RunExchange(this, busy, [&] { reading = ReadPrinterStatus(); });
  reading_ = false;
  // The counter goes up for every ended reading, whether or not it finished or opened the port.
  ++readings_;
  if (!finished) return;
  if (!reading.opened) {
    // A printer that cannot be reached ends the watching too: one box, not one per tick.
    chkAutoRefresh_->setChecked(false);
    ErrorBox(LookupText("_Err_OpenPort"));
    return;
  }
  // The text is replaced only after a successful open. Missing words show the read-error text.
  // Otherwise each word's key is looked up and written on its own line; for example, two words
  // give two lines, each ending in a newline.
  RichEdit1_->clear();
  if (!reading.words) {
    RichEdit1_->setPlainText(Q(LookupText("_Err_ReadData")));
    return;
  }
  QString text;
  for (const StatusWord& word : *reading.words) text += Q(LookupText(word.key)) + "\n";
  RichEdit1_->setPlainText(text);
}

}  // namespace tarq
