/*
 * Builds the M13 parameter form on TBlockParaForm, whose named controls are created by
 * BuildControls and fetched here with Control. The constructor derives the model conditions and
 * Bluetooth capability, builds two tabs in FormCreate, sets texts in InitLanguage, applies the
 * language font and only then places the rows, because row heights come from the finished texts
 * and font. Each NewRow call registers one row in rows_ with its visibility and pushes one
 * WidgetRowControl, so rows_ and rowControls_ share indexes. After values are filled, AfterFill
 * reapplies the detect-mode rule and the Bluetooth enabling, and cmbDetectModeChange runs again on
 * every detect-mode change.
 */
#include "params/forms/FormParaSet_M13.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "params/BlockFormRules.h"
#include "params/forms/ParaFormTexts.h"
#include "ui/LanguageFont.h"
#include "ui/RadioGroup.h"
#include "ui/WidgetRowControl.h"

namespace tarq {

namespace {

// Left inset of every row on the first page and the top handed to LayOut for the first row.
constexpr int kRowLeft = 8;
constexpr int kFirstRowTop = 8;

// Pairs of object name and text key; InitLanguage hands them to SetCaptions, so renaming a control
// here also needs the matching name in FormCreate or BuildControls.
constexpr ControlCaption kCaptions[] = {
    {"gpbBTSet", "_BTSet"},
    {"lblBTName", "_BTName"},
    {"lblBTNameLen", "FormParaSet_M17_lblBTNameLen"},
    {"lblBTPWD", "_BTPWD"},
    {"lblBTPWDLen", "FormParaSet_M50_lblBTPWDLen"},
    {"chkSimplePairing", "FormParaSet_M17_chkSimplePairing"},
    {"lblDensity", "FormParaSet_M01_lblDensity"},
    {"lblHeatAdj", "FormParaSet_M02_lblHeatAdj"},
    {"lblDetectMode", "FormParaSet_M13_lblDetectMode"},
    {"lblPrintSpeed", "FormParaSet_M02_lblPrintSpeed"},
    {"lblCodepage", "FormParaSet_M01_lblCodepage"},
    {"lblVOrigin", "FormParaSet_M01_lblVOrigin"},
    {"lblHOrigin", "FormParaSet_M01_lblHOrigin"},
    {"lblStopPrint1", "FormParaSet_M01_lblStopPrint1"},
    {"lblStopPrint2", "FormParaSet_M01_lblStopPrint2"},
    {"gpbReprintWhenError", "FormParaSet_M01_gpbReprintWhenError"},
    {"gpbPrintReprint", "FormParaSet_M01_gpbPrintReprint"},
    {"lblPrintToStop", "FormParaSet_M01_lblPrintToStop"},
};

}  // namespace

T_frmParaSet_M13::T_frmParaSet_M13(ModelContext context, BlockExchange exchange, QWidget* parent)
    : TBlockParaForm("M13", std::move(context), std::move(exchange), parent) {
  // With DisableSet, a failed read leaves the form open with Set disabled rather than closing it.
  SetReadFailure(ReadFailure::DisableSet);
  const FieldCondition conditions = BlockFormConditions("M13", Context());
  // Read once here: it decides the Bluetooth row's visibility in FormCreate and the Bluetooth
  // widgets' enabled state in AfterFill.
  bluetooth_ = conditions(kWhenBluetooth);
  // FormCreate places controls fetched by name through Control, so BuildControls must run before
  // it.
  BuildControls(M13SpeedListModel(Context()), conditions);
  FormCreate();
  InitLanguage();
  ApplyLanguageFont(this);
  PlaceRows();
  // In debug mode the form keeps its designed size; PlaceRows skips the page minimum for the same
  // reason.
  if (!Context().debugMode) adjustSize();
}

// The destructor body runs before any member is destroyed, and rowControls_ is declared after
// rows_, so it is freed first; clearing rows_ here drops its raw pointers to those controls before
// they go.
T_frmParaSet_M13::~T_frmParaSet_M13() { rows_.Clear(); }

QWidget* T_frmParaSet_M13::NewRow(const char* name, bool visible,
                                  std::initializer_list<QWidget*> widgets) {
  // The caller's list must not be empty, because the first widget is read to decide whether the
  // row has a label.
  auto* row = new QWidget(page1_);
  row->setObjectName(QString("pnlRow") + name);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(3);
  for (QWidget* widget : widgets) line->addWidget(widget);
  line->addStretch(1);
  // Only a leading QLabel joins rowLabels_, which PlaceRows uses to give all row labels one width.
  if (auto* label = qobject_cast<QLabel*>(*widgets.begin())) rowLabels_.push_back(label);
  TObj_Ult_PrtPara* entry = rows_.Add();
  entry->Name = name;
  entry->Visible = visible;
  // rowControls_ owns the row control; rows_ only keeps the pointer, and index i in both lists is
  // the same row.
  rowControls_.push_back(std::make_unique<WidgetRowControl>(row));
  entry->AddControl(rowControls_.back().get());
  return row;
}

void T_frmParaSet_M13::FormCreate() {
  PageControl1_ = new QTabWidget(this);
  PageControl1_->setObjectName("PageControl1");
  page1_ = new QWidget;
  page1_->setObjectName("TabSheet1");
  auto* page2 = new QWidget;
  page2->setObjectName("TabSheet2");
  PageControl1_->addTab(page1_, QString());
  PageControl1_->addTab(page2, QString());

  QGroupBox* bt = NewBluetoothGroup();

  const FieldCondition conditions = BlockFormConditions("M13", Context());
  // The Bluetooth row is registered for every model but visible only when bluetooth_ is set.
  NewRow("BT", bluetooth_, {bt});
  NewRow("Density", true, {NewLabel("lblDensity", ""), Control("cmbDensity")});
  NewRow("HeatAdj", true, {NewLabel("lblHeatAdj", ""), Control("cmbHeatAdj")});
  NewRow("DetectMode", true, {NewLabel("lblDetectMode", ""), Control("cmbDetectMode")});
  NewRow("PrintSpeed", true, {NewLabel("lblPrintSpeed", ""), Control("cmbPrintSpeed")});
  NewRow("Codepage", conditions(kWhenCodePageRow), {NewLabel("lblCodepage", ""), Control("cmbCodepage")});
  NewRow("VOrigin", true,
         {NewLabel("lblVOrigin", ""), Control("txtVOrigin"), NewLabel("lblVOriginRange", "(0-89)")});
  NewRow("HOrigin", true,
         {NewLabel("lblHOrigin", ""), Control("txtHOrigin"), NewLabel("lblHOriginRange", "(0-89)")});
  NewRow("StopPrint", true,
         {NewLabel("lblStopPrint1", ""), Control("txtStopPrint"), NewLabel("lblStopPrint2", "")});
  NewRow("ReprintWhenError", conditions(kWhenReprintRow), {Control("gpbReprintWhenError")});
  NewRow("PrintReprint", conditions(kWhenReprintNoticeRow), {Control("gpbPrintReprint")});
  auto* buttons = new QWidget(page1_);
  buttons->setObjectName("pnlButtons");
  auto* buttonRow = ButtonRow();
  buttonRow->setContentsMargins(0, 0, 0, 0);
  buttons->setLayout(buttonRow);
  // The buttons are the last row, so they move up with the rows above them.
  NewRow("Buttons", true, {buttons});

  // The second page: the print stop position.
  auto* page2Grid = new QGridLayout(page2);
  page2Grid->addWidget(NewLabel("lblPrintToStop", ""), 0, 0);
  page2Grid->addWidget(Control("txtPrintToStop"), 0, 1);
  page2Grid->addWidget(NewLabel("lblPrintToStopRange", "(0-89)"), 0, 2);
  page2Grid->setRowStretch(1, 1);
  page2Grid->setColumnStretch(3, 1);

  // Every detect-mode change reapplies whether the two reprint groups can be edited.
  connect(ControlAs<QComboBox>("cmbDetectMode"), &QComboBox::currentIndexChanged, this,
          [this] { cmbDetectModeChange(); });
  auto* form = new QVBoxLayout(this);
  form->addWidget(PageControl1_);
}

void T_frmParaSet_M13::InitLanguage() {
  // Both tabs get the same caption.
  const QString caption = QString::fromStdString(ParaText("_ParaSet"));
  PageControl1_->setTabText(0, caption);
  PageControl1_->setTabText(1, caption);
  SetCaptions(kCaptions);
}

// The rows take their heights from their texts and font, so they are placed after both are set.
void T_frmParaSet_M13::PlaceRows() {
  // The rows' controls line up behind labels of one width.
  int labelWidth = 0;
  // For example, labels hinting 60 and 85 pixels both get a minimum width of 85.
  for (QLabel* label : rowLabels_) labelWidth = std::max(labelWidth, label->sizeHint().width());
  for (QLabel* label : rowLabels_) label->setMinimumWidth(labelWidth);
  int width = 0;
  // The first pass measures each row's height and the widest row; the second gives every row that
  // width, leaving the vertical place to LayOut.
  for (std::size_t i = 0; i < rows_.Count(); ++i) {
    QWidget* row = rowControls_[i]->Widget();
    row->adjustSize();
    rows_.Row(i).Height = row->sizeHint().height();
    width = std::max(width, row->sizeHint().width());
  }
  for (std::size_t i = 0; i < rows_.Count(); ++i) {
    QWidget* row = rowControls_[i]->Widget();
    row->setGeometry(kRowLeft, 0, width, rows_.Row(i).Height);
  }
  // LayOut is given the first row's top and returns the bottom edge, which with the widest row
  // sets the first page's minimum size.
  const int bottom = rows_.LayOut(kFirstRowTop);
  if (!Context().debugMode) page1_->setMinimumSize(width + 2 * kRowLeft, bottom);
}

void T_frmParaSet_M13::AfterFill() {
  // Filling values can change the detect-mode index without user input, so the reprint-group rule
  // is applied again here.
  cmbDetectModeChange();
  for (const char* name : {"gpbBTSet", "lblBTName", "txtBTName", "lblBTNameLen", "lblBTPWD",
                           "txtBTPWD", "lblBTPWDLen", "chkSimplePairing"}) {
    // Names without a matching child are skipped; the listed widgets are disabled on models
    // without Bluetooth.
    if (QWidget* widget = findChild<QWidget*>(name)) widget->setEnabled(bluetooth_);
  }
}

void T_frmParaSet_M13::cmbDetectModeChange() {
  auto* mode = ControlAs<QComboBox>("cmbDetectMode");
  // The enabled state of both reprint groups follows from the model context and the chosen
  // detect-mode index.
  const bool enabled = M13ReprintGroupsEnabled(Context(), mode->currentIndex());
  Control("gpbReprintWhenError")->setEnabled(enabled);
  Control("gpbPrintReprint")->setEnabled(enabled);
}

}  // namespace tarq
