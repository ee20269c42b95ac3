/*
 * Builds the M01-family parameter forms on the shared block life cycle. The constructor creates
 * the controls from the form's block spec and conditions, Arrange lays them out row by row from
 * kRows, InitLanguage sets the captions from the same table, and FinishOpening comes last, after
 * the texts. Both passes walk kRows and skip any row whose control the form did not create, so
 * T_frmParaSet_M01 reuses the whole layout under its own form name.
 */
#include "params/forms/FormParaSet_M01.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "params/BlockFormRules.h"
#include "params/forms/ParaFormTexts.h"

namespace tarq {

namespace {

// Rows of the form in screen order: the control, its label key (a group's caption key for radio
// groups) and the text of a range label beside it.
struct M01Row {
  const char* control;
  const char* label;  // label object name; nullptr for radio groups
  const char* key;
  const char* range;  // range label text, or nullptr
};

// The order here is the grid's row order. A row whose control Control cannot find is skipped
// rather than left blank, so the remaining rows close up.
constexpr M01Row kRows[] = {
    {"cmbBaudRate", "lblBaudRate", "FormParaSet_M01_lblBaudRate", nullptr},
    {"cmbCodepage", "lblCodepage", "FormParaSet_M01_lblCodepage", nullptr},
    {"cmbDensity", "lblDensity", "FormParaSet_M01_lblDensity", nullptr},
    {"cmbBuzzerSound", "lblBuzzerSound", "FormParaSet_M01_lblBuzzerSound", nullptr},
    {"cmbBackLight", "lblBackLight", "FormParaSet_M01_lblBackLight", nullptr},
    {"cmbSenserLoaction", "lblSenserLoaction", "FormParaSet_M01_lblSenserLoaction", nullptr},
    {"txtPrintToStop", "lblPrintToStop", "FormParaSet_M01_lblPrintToStop", "(0-89)"},
    {"txtVOrigin", "lblVOrigin", "FormParaSet_M01_lblVOrigin", "(0-89)"},
    {"txtHOrigin", "lblHOrigin", "FormParaSet_M01_lblHOrigin", "(0-89)"},
    {"txtStopPrint", "lblStopPrint1", "FormParaSet_M01_lblStopPrint1", nullptr},
    {"gpbReprintWhenError", nullptr, "FormParaSet_M01_gpbReprintWhenError", nullptr},
    {"gpbPrintReprint", nullptr, "FormParaSet_M01_gpbPrintReprint", nullptr},
    {"RadioGroup1", nullptr, "FormParaSet_M01_gpbPowerProtect", nullptr},
    {"cmbHeatAdj", "lblHeatAdj", "FormParaSet_M02_lblHeatAdj", nullptr},
    {"cmbPrintSpeed", "lblPrintSpeed", "FormParaSet_M02_lblPrintSpeed", nullptr},
};

}  // namespace

T_frmParaSet_M01_Deruvuz::T_frmParaSet_M01_Deruvuz(ModelContext context, BlockExchange exchange,
                                                   QWidget* parent)
    : T_frmParaSet_M01_Deruvuz("M01_Deruvuz", std::move(context), std::move(exchange), parent) {}

T_frmParaSet_M01_Deruvuz::T_frmParaSet_M01_Deruvuz(std::string_view formName, ModelContext context,
                                                   BlockExchange exchange, QWidget* parent)
    : TBlockParaForm(formName, std::move(context), std::move(exchange), parent) {
  // The controls must exist before Arrange places them and InitLanguage captions them; the speed
  // list is built for the model's base name.
  BuildControls(Context().baseName, BlockFormConditions(formName, Context()));
  Arrange();
  InitLanguage();
  // A model that only speaks Chinese keeps its code page: the combo is shown but cannot change.
  if (IsOnlyChineseModel(Context())) {
    Control("cmbCodepage")->setEnabled(false);
    // The label is found by name, so this has to run after Arrange created it.
    findChild<QLabel*>("lblCodepage")->setEnabled(false);
  }
  FinishOpening();
}

void T_frmParaSet_M01_Deruvuz::Arrange() {
  auto* grid = new QGridLayout;
  int row = 0;
  for (const M01Row& r : kRows) {
    QWidget* control = Control(r.control);
    if (control == nullptr) continue;  // not a field of this form
    if (r.label == nullptr) {
      // A radio group carries its own caption and spans all three columns.
      grid->addWidget(control, row++, 0, 1, 3);
      continue;
    }
    grid->addWidget(NewLabel(r.label, ""), row, 0);
    // The anti-stick row has no range label; its second label follows the edit inside columns 1
    // and 2.
    if (std::string_view(r.control) == "txtStopPrint") {
      // The edit sits between its two labels, 3 pixels from each.
      auto* line = new QHBoxLayout;
      line->setSpacing(3);
      line->addWidget(control);
      line->addWidget(NewLabel("lblStopPrint2", ""));
      line->addStretch(1);
      grid->addLayout(line, row++, 1, 1, 2);
      continue;
    }
    grid->addWidget(control, row, 1);
    if (r.range != nullptr) {
      // The range label is named after the row's label, e.g. lblPrintToStop gets
      // lblPrintToStopRange showing "(0-89)".
      grid->addWidget(NewLabel((std::string(r.label) + "Range").c_str(), r.range), row, 2);
    }
    ++row;
  }
  // Column 1 holds the controls and takes the spare width.
  grid->setColumnStretch(1, 1);
  auto* page = new QVBoxLayout(this);
  page->addLayout(grid);
  page->addLayout(ButtonRow());
}

void T_frmParaSet_M01_Deruvuz::InitLanguage() {
  for (const M01Row& r : kRows) {
    if (Control(r.control) == nullptr) continue;
    // Labelled rows caption their label; radio-group rows caption the group control itself.
    QWidget* target = r.label != nullptr ? findChild<QLabel*>(r.label) : Control(r.control);
    SetCaption(target, ParaText(r.key));
  }
  // The second anti-stick label is not in kRows, so it is captioned separately.
  SetCaption(findChild<QLabel*>("lblStopPrint2"), ParaText("FormParaSet_M01_lblStopPrint2"));
}

// Same controls and layout under the form name "M01", so its block spec and conditions decide
// which rows appear; this constructor adds only the window title.
T_frmParaSet_M01::T_frmParaSet_M01(ModelContext context, BlockExchange exchange, QWidget* parent)
    : T_frmParaSet_M01_Deruvuz("M01", std::move(context), std::move(exchange), parent) {
  setWindowTitle(QString::fromStdString(ParaText("TARQ_ParaSet", ParaText("_ParaSet"))));
}

}  // namespace tarq
