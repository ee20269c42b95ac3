/*
 * Shows the printer information window: production date, printed length and firmware rows. The
 * constructor builds a label grid, sets captions and hides the rows the model lacks, as reported
 * by InformationRowsFor. The first show schedules ReadInformation through a zero-delay timer.
 * ReadInformation works out the rows again from the same inputs, reads under RunExchange, sets
 * readDone_, and fills each shown value label with its value or the read-error text. A failed port
 * open gives a single error box with its code and leaves all values empty.
 */
#include "tools/forms/FormPrinterInformation.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/FunctionDispatch.h"
#include "core/MessageBoxes.h"
#include "core/mdlGlobalVar.h"
#include "core/Settings.h"
#include "language/TextTable.h"
#include "tools/PrinterQueries.h"
#include "ui/ExchangeRunner.h"
#include "ui/LanguageFont.h"
#include "ui/QtText.h"

namespace tarq {

namespace {

QLabel* NewLabel(QWidget* parent, const char* name) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  return label;
}

}  // namespace

T_frmPrinterInformation::T_frmPrinterInformation(QWidget* parent) : QDialog(parent) {
  setObjectName("T_frmPrinterInformation");
  auto* layout = new QVBoxLayout(this);
  pnlPrinterInformation_ = new QWidget(this);
  pnlPrinterInformation_->setObjectName("pnlPrinterInformation");
  auto* grid = new QGridLayout(pnlPrinterInformation_);
  lblProduceDate_ = NewLabel(pnlPrinterInformation_, "lblProduceDate");
  lblProduceDateV_ = NewLabel(pnlPrinterInformation_, "lblProduceDateV");
  lblPrintLength_ = NewLabel(pnlPrinterInformation_, "lblPrintLength");
  lblPrintLengthV_ = NewLabel(pnlPrinterInformation_, "lblPrintLengthV");
  lblFirmwareVer_ = NewLabel(pnlPrinterInformation_, "lblFirmwareVer");
  lblFirmwareVerV_ = NewLabel(pnlPrinterInformation_, "lblFirmwareVerV");
  // The row manager's stacking: a hidden row's widgets leave the grid row empty, and an empty
  // grid row takes no height.
  grid->addWidget(lblProduceDate_, 0, 0, Qt::AlignRight);
  grid->addWidget(lblProduceDateV_, 0, 1);
  grid->addWidget(lblPrintLength_, 1, 0, Qt::AlignRight);
  grid->addWidget(lblPrintLengthV_, 1, 1);
  grid->addWidget(lblFirmwareVer_, 2, 0, Qt::AlignRight);
  grid->addWidget(lblFirmwareVerV_, 2, 1);
  grid->setColumnStretch(1, 1);
  // Value labels can be selected with the mouse so their text can be copied. The minimum width
  // keeps the window from narrowing while the values are still empty.
  for (QLabel* value : {lblProduceDateV_, lblPrintLengthV_, lblFirmwareVerV_}) {
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    value->setMinimumWidth(160);
  }
  layout->addWidget(pnlPrinterInformation_);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnClose_ = new QPushButton(this);
  btnClose_->setObjectName("btnClose");
  buttons->addWidget(btnClose_);
  layout->addLayout(buttons);
  // With a fixed-size constraint the dialog takes its layout's size, so hiding rows also shrinks
  // the window.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(btnClose_, &QPushButton::clicked, this, &QDialog::close);

  setWindowTitle(Q(LookupText("FormPrinterInformation_Caption")));
  lblProduceDate_->setText(Q(LookupText("FormPrinterInformation_lblProduceDate")));
  lblPrintLength_->setText(Q(LookupText("FormPrinterInformation_lblPrintLength")));
  // The firmware caption joins two table texts.
  lblFirmwareVer_->setText(
      Q(LookupTableText("Lang_All_00210179_13") + LookupTableText("Lang_All_00010002_11")));
  btnClose_->setText(Q(LookupText("_Close")));

  const ModelListSource lists = ModelListSource::Program();
  const InformationRows rows =
      InformationRowsFor(lists, Module().PrinterDefName, Module().PrinterBasName);
  lblProduceDate_->setVisible(rows.produceDate);
  lblProduceDateV_->setVisible(rows.produceDate);
  lblPrintLength_->setVisible(rows.printLength);
  lblPrintLengthV_->setVisible(rows.printLength);
  lblFirmwareVer_->setVisible(rows.firmware);
  lblFirmwareVerV_->setVisible(rows.firmware);
  ApplyLanguageFont(this);
}

void T_frmPrinterInformation::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // shown_ limits the icon and the read to the first show. Showing the window again after hiding
  // it does not read again.
  if (shown_) return;
  shown_ = true;
  setWindowIcon(QIcon(Q(Module().ProgramFolder + "icons/icon.ico")));
  // The read starts once the window is on the screen, so its busy line has a window to show on.
  QTimer::singleShot(0, this, &T_frmPrinterInformation::ReadInformation);
}

void T_frmPrinterInformation::ReadInformation() {
  // Values are cleared first, so an abandoned or failed read shows no old values.
  lblProduceDateV_->clear();
  lblPrintLengthV_->clear();
  lblFirmwareVerV_->clear();
  const ModelListSource lists = ModelListSource::Program();
  const std::string defName = Module().PrinterDefName;
  const std::string basName = Module().PrinterBasName;
  const InformationRows rows = InformationRowsFor(lists, defName, basName);
  PrinterInformation info;
  std::string busy = LookupText("_Busy_Printer");
  if (const auto at = busy.find("{0}"); at != std::string::npos) busy.replace(at, 3, defName);
  const bool finished = RunExchange(this, busy, [&] {
    info = ReadPrinterInformation(lists, defName, basName, rows);
  });
  // readDone_ is set whether or not the exchange finished, which matches the meaning ReadDone
  // gives it.
  readDone_ = true;
  if (!finished) return;
  if (!info.opened) {
    ErrorBox(LookupText("_Err_OpenPort") + ":" + std::to_string(info.openCode));
    return;
  }
  const QString readError = Q(LookupText("_Err_ReadData"));
  // A shown row whose value is missing gets the read-error text, and hidden rows are left
  // untouched. For example, a visible production date row with no produceDate shows the
  // "_Err_ReadData" text.
  auto show = [&](QLabel* label, bool shown, const std::optional<std::string>& value) {
    if (shown) label->setText(value ? Q(*value) : readError);
  };
  show(lblProduceDateV_, rows.produceDate, info.produceDate);
  show(lblPrintLengthV_, rows.printLength, info.printLength);
  show(lblFirmwareVerV_, rows.firmware, info.firmware);
}

}  // namespace tarq
