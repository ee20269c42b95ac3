/*
 * Runs the scan test window. The start button checks the print width and opens a TSPL session
 * once, only to prove the port opens; a timer then drives the cycles. Each tick stops the timer
 * and runs one scan cycle through RunExchange. It restarts the timer only when nothing printed and
 * the user did not cancel, so cycles_ counts ticks and the button stays disabled until the test
 * ends.
 */
#include "tools/forms/FormScanTest.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/MessageBoxes.h"
#include "core/mdlGlobalVar.h"
#include "core/Settings.h"
#include "device/PrinterSession.h"
#include "tools/ScanTest.h"
#include "ui/ExchangeRunner.h"
#include "ui/LanguageFont.h"
#include "ui/QtText.h"

namespace tarq {

namespace {

// Sets the object name and hands the widget back, so each control is created and named in one
// expression.
template <class W>
W* Named(W* widget, const char* name) {
  widget->setObjectName(name);
  return widget;
}

// Fills the first "{0}" of the busy text with the printer's name; 3 is the length of "{0}", and a
// text without it is used as it is.
std::string BusyText() {
  std::string text = LookupText("_Busy_Printer");
  const auto at = text.find("{0}");
  if (at != std::string::npos) text.replace(at, 3, Module().PrinterDefName);
  return text;
}

}  // namespace

T_frmScanTest::T_frmScanTest(QWidget* parent) : QDialog(parent) {
  setObjectName("T_frmScanTest");
  setWindowTitle(Q("扫描测试"));
  setWindowIcon(QIcon(Q(Module().ProgramFolder + "icons/icon.ico")));
  grpTestParam_ = Named(new QGroupBox(Q("测试参数"), this), "grpTestParam");
  lblPrintWidth_ = Named(new QLabel(Q("打印宽度："), grpTestParam_), "lblPrintWidth");
  edtPrintWidth_ = Named(new QLineEdit("50", grpTestParam_), "edtPrintWidth");
  lblPrintWidthUnit_ = Named(new QLabel("(<=108mm)", grpTestParam_), "lblPrintWidthUnit");
  lblPrintHeight_ = Named(new QLabel(Q("打印高度："), grpTestParam_), "lblPrintHeight");
  edtPrintHeight_ = Named(new QLineEdit("30", grpTestParam_), "edtPrintHeight");
  lblPrintHeightUnit_ = Named(new QLabel("mm", grpTestParam_), "lblPrintHeightUnit");
  btnScanTest_ = Named(new QPushButton(Q("扫描测试"), this), "btnScanTest");
  tmrScanTest_ = Named(new QTimer(this), "tmrScanTest");
  tmrScanTest_->setInterval(kScanTestTickMs);
  connect(tmrScanTest_, &QTimer::timeout, this, &T_frmScanTest::tmrScanTestTimer);
  connect(btnScanTest_, &QPushButton::clicked, this, &T_frmScanTest::btnScanTestClick);
  // Closing the window ends a running test.
  connect(this, &QDialog::finished, tmrScanTest_, &QTimer::stop);

  auto* grid = new QGridLayout(grpTestParam_);
  grid->addWidget(lblPrintWidth_, 0, 0);
  grid->addWidget(edtPrintWidth_, 0, 1);
  grid->addWidget(lblPrintWidthUnit_, 0, 2);
  grid->addWidget(lblPrintHeight_, 1, 0);
  grid->addWidget(edtPrintHeight_, 1, 1);
  grid->addWidget(lblPrintHeightUnit_, 1, 2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(grpTestParam_);
  layout->addWidget(btnScanTest_, 0, Qt::AlignHCenter);
  ApplyLanguageFont(this);
}

void T_frmScanTest::btnScanTestClick() {
  const std::string error = ScanWidthError(S(edtPrintWidth_->text()));
  if (!error.empty()) {
    ErrorBox(error);
    return;
  }
  SessionFailure failure;
  bool opened = false;
  // The session exists only inside the work, so just its open state and failure leave the worker
  // thread. A Cancel returns before any error box is shown.
  if (!RunExchange(this, BusyText(), [&] {
        PrinterSession session(SessionLibrary::Tspl);
        opened = session.IsOpen();
        failure = session.Failure();
      })) {
    return;
  }
  // The failure code is appended after a colon, e.g. the open-port text followed by ":5" for code
  // 5.
  if (!opened) {
    ErrorBox(LookupText("_Err_OpenPort") + ":" + std::to_string(failure.code));
    return;
  }
  // The button stays disabled for the whole test and is given back only by the timer handler.
  btnScanTest_->setEnabled(false);
  cycles_ = 0;
  tmrScanTest_->start();
}

void T_frmScanTest::tmrScanTestTimer() {
  // Stopped first because RunExchange turns the event loop while the cycle runs, and a running
  // timer could start a nested tick there. It is restarted below only when another cycle is due.
  tmrScanTest_->stop();
  ++cycles_;
  // With kScanTestCycles at 10, ticks 1 to 10 each run a cycle and tick 11 only gives the button
  // back.
  if (cycles_ > kScanTestCycles) {
    btnScanTest_->setEnabled(true);
    return;
  }
  // Copied here because the work runs off the window thread and must not read widgets.
  const std::string width = S(edtPrintWidth_->text());
  const std::string height = S(edtPrintHeight_->text());
  bool printed = false;
  const bool finished = RunExchange(this, BusyText(), [&] { printed = RunScanCycle(width, height); });
  if (printed || !finished) {
    // A printed label ends the test; so does a Cancel.
    btnScanTest_->setEnabled(true);
    return;
  }
  tmrScanTest_->start();
}

}  // namespace tarq
