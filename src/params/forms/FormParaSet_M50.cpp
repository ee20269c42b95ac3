/*
 * Builds the parameter forms of the M50 block layout. The TM50FamilyForm constructor first creates
 * the controls from the block form table for the form name and the model's conditions. Arrange
 * then lays out whichever of those controls exist in two columns, and the DHCP combo is wired to
 * the address edits. Each model's constructor then sets its captions with InitLanguage, makes its
 * own model-specific adjustments, and calls FinishOpening last. Arrange and the constructors find
 * controls by object name, and Control gives nullptr for a control the table did not create.
 */
#include "params/forms/FormParaSet_M50.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "core/Settings.h"
#include "params/BlockFormRules.h"
#include "params/FieldRules.h"
#include "params/forms/ParaFormTexts.h"

namespace tarq {

namespace {

// Maps object names to text keys for SetCaptions. Entries for controls a form does not have are
// part of the shared list; M22 applies its own list after this one so its keys replace these.
constexpr ControlCaption kCaptions[] = {
    {"gpbBTSet", "_BTSet"},
    {"lblBTName", "_BTName"},
    {"lblBTNameLen", "FormParaSet_M17_lblBTNameLen"},
    {"lblBTPWD", "_BTPWD"},
    {"lblBTPWDLen", "FormParaSet_M50_lblBTPWDLen"},
    {"chkSimplePairing", "FormParaSet_M17_chkSimplePairing"},
    {"gpbCOMPortSet", "FormParaSet_M50_gpbCOMPortSet"},
    {"lblBaudRate", "FormParaSet_M50_lblBaudRate"},
    {"lblParity", "FormParaSet_M50_lblParity"},
    {"lblStopBits", "FormParaSet_M50_lblStopBits"},
    {"gpbLanguage", "FormParaSet_M50_gpbLanguage"},
    {"lblInternationalCharacter", "FormParaSet_M50_lblInternationalCharacter"},
    {"lblCodepage", "FormParaSet_M50_lblCodepage"},
    {"gpbReprintWhenError", "FormParaSet_M50_gpbReprintWhenError"},
    {"gpbPrintReprint", "FormParaSet_M50_gpbPrintReprint"},
    {"lblDensity", "FormParaSet_M50_lblDensity"},
    {"gpbPrintType", "FormParaSet_M50_gpbPrintType"},
    {"gpbEthernetSetting", "FormParaSet_M50_gpbEthernetSetting"},
    {"lblDHCP", "FormParaSet_M50_lblDHCP"},
    {"lblIPAddress", "FormParaSet_M50_lblIPAddress"},
    {"lblSubnet", "FormParaSet_M50_lblSubnet"},
    {"lblDefautGateway", "FormParaSet_M50_lblDefautGateway"},
    {"gpbSmallLabel", "FormParaSet_M50_gpbSmallLabel"},
    {"gpbAutoPosition", "FormParaSet_M50_gpbAutoPosition"},
    {"gpbOther", "FormParaSet_M50_gpbOther"},
    {"lblLabelMaxLength", "FormParaSet_M50_lblLabelMaxLength"},
    {"lblMarkMaxLength", "FormParaSet_M50_lblMarkMaxLength"},
    {"lblLabelMinLength", "FormParaSet_M50_lblLabelMinLength"},
    {"lblJudgePaperMode", "FormParaSet_M50_lblJudgePaperMode"},
    {"lblStopPrint1", "FormParaSet_M50_lblStopPrint1"},
    {"lblStopPrint2", "FormParaSet_M50_lblStopPrint2"},
    {"lblHeatAdj", "FormParaSet_M02_lblHeatAdj"},
    {"lblPrintSpeed", "FormParaSet_M02_lblPrintSpeed"},
};

// The command languages of the model (M22): a fixed pair for the models of the built-in group
// M22FixedProtocolListModels, otherwise the languages whose feature codes are supported.
std::vector<std::string> ProtocolListOf(const ModelContext& context) {
  // Without a group lookup in the context, the group text is left empty.
  const std::string group = context.group ? context.group("M22FixedProtocolListModels") : "";
  // An empty base name never counts as a fixed-list model, so the list is not consulted for it.
  const bool fixed = !context.baseName.empty() && InModelList(group, context.baseName);
  auto supported = [&](std::string_view code) {
    // A feature counts as supported only when the permission callback returns exactly 1. A context
    // without a permission callback supports none.
    return context.permission && context.permission(code) == 1;
  };
  // Item texts go through ParaText, so the list is in the current language.
  return M22ProtocolList(fixed, supported("0142031002"), supported("0142031006"),
                         [](std::string_view key) { return ParaText(key); });
}

// "(38-400)mm" for a length edit with that range; empty without a range.
std::string LengthRangeText(const BlockFormSpec& table, std::string_view control) {
  for (const BlockField& field : FormFields(table)) {
    // Fields without a range are skipped, so a later field for the same control that has a range
    // can still supply the text.
    if (field.control != control || !field.range) continue;
    // Bounds are truncated to int: a range of 12.5 to 99.9 gives "(12-99)mm".
    return "(" + std::to_string(static_cast<int>(field.range->low)) + "-" +
           std::to_string(static_cast<int>(field.range->high)) + ")mm";
  }
  return {};
}

}  // namespace

TM50FamilyForm::TM50FamilyForm(std::string_view formName, ModelContext context,
                               BlockExchange exchange, QWidget* parent, bool withProtocolList)
    : TBlockParaForm(formName, std::move(context), std::move(exchange), parent) {
  // The controls must exist before Arrange, which places them by name. Only M22 passes
  // withProtocolList; the other forms get an empty list.
  BuildControls(Context().baseName, BlockFormConditions(formName, Context()),
                withProtocolList ? ProtocolListOf(Context()) : std::vector<std::string>{});
  Arrange();
  // The DHCP combo exists only on forms whose table has it. Its index decides whether the address
  // edits are enabled.
  if (auto* dhcp = ControlAs<QComboBox>("cmbDHCP")) {
    connect(dhcp, &QComboBox::currentIndexChanged, this, [this] { cmbDHCPChange(); });
  }
}

void TM50FamilyForm::Arrange() {
  // Column 1 holds the controls and takes all spare width; the labels stay at their natural size.
  auto finish = [](QGridLayout* grid) { grid->setColumnStretch(1, 1); };
  // The pointer is dereferenced unchecked, so a block form must be registered under FormName().
  const BlockFormSpec& table = *FindBlockForm(FormName());

  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;

  // The Bluetooth group is built only when the table created the name edit.
  if (Control("txtBTName") != nullptr) {
    left->addWidget(NewBluetoothGroup());
  }
  if (Control("cmbBaudRate") != nullptr) {
    auto* com = NewGroup("gpbCOMPortSet");
    auto* grid = new QGridLayout(com);
    int row = 0;
    AddRow(grid, row, "lblBaudRate", "cmbBaudRate");
    AddRow(grid, row, "lblParity", "cmbParity");
    AddRow(grid, row, "lblStopBits", "cmbStopBits");
    finish(grid);
    left->addWidget(com);
  }
  // The language group holds the character set and the code page; a form without the character
  // set keeps its code page with the print settings.
  const bool languageGroup = Control("cmbInternationalCharacter") != nullptr;
  // The code page row is placed exactly once: here when the character set exists, otherwise in the
  // print panel below.
  if (languageGroup) {
    auto* language = NewGroup("gpbLanguage");
    auto* grid = new QGridLayout(language);
    int row = 0;
    AddRow(grid, row, "lblInternationalCharacter", "cmbInternationalCharacter");
    AddRow(grid, row, "lblCodepage", "cmbCodepage");
    finish(grid);
    left->addWidget(language);
  }
  if (Control("cmbDHCP") != nullptr) {
    auto* ethernet = NewGroup("gpbEthernetSetting");
    auto* grid = new QGridLayout(ethernet);
    int row = 0;
    AddRow(grid, row, "lblDHCP", "cmbDHCP");
    AddAddressRows(grid, row);
    finish(grid);
    left->addWidget(ethernet);
  }
  // The print settings: a panel without caption.
  auto* print = new QWidget(this);
  print->setObjectName("pnlPrint");
  auto* printGrid = new QGridLayout(print);
  printGrid->setContentsMargins(0, 0, 0, 0);
  int printRow = 0;
  if (!languageGroup) AddRow(printGrid, printRow, "lblCodepage", "cmbCodepage");
  AddRow(printGrid, printRow, "lblDensity", "cmbDensity");
  // AddRow reports whether it placed the row. Only then does the read-only remark go on its own
  // row under the combo, in column 1.
  if (AddRow(printGrid, printRow, "lblProtocolType", "cmbProtocolType")) {
    auto* support = new QLineEdit(print);
    // M22's InitLanguage finds this edit by this object name to set its text and width.
    support->setObjectName("txtSupport_ProtocolType");
    support->setReadOnly(true);
    support->setFocusPolicy(Qt::NoFocus);
    support->setBackgroundRole(QPalette::Window);
    // The remark takes a row of its own, so the row counter is advanced past it.
    printGrid->addWidget(support, printRow++, 1);
  }
  AddRow(printGrid, printRow, "lblHeatAdj", "cmbHeatAdj");
  AddRow(printGrid, printRow, "lblPrintSpeed", "cmbPrintSpeed");
  finish(printGrid);
  left->addWidget(print);
  // The stretch keeps the left column's groups packed at the top.
  left->addStretch(1);

  for (const char* group : {"gpbPrintType", "gpbReprintWhenError", "gpbPrintReprint",
                            "gpbSmallLabel", "gpbAutoPosition"}) {
    // These groups already come from BuildControls and are moved here in this order; groups absent
    // for the model are skipped.
    if (QWidget* widget = Control(group)) right->addWidget(widget);
  }
  // The "other" group is created on every form, even when none of its rows exist.
  auto* other = NewGroup("gpbOther");
  auto* otherGrid = new QGridLayout(other);
  int otherRow = 0;
  AddRow(otherGrid, otherRow, "lblJudgePaperMode", "cmbJudgePaperMode");
  for (const auto& [label, edit] : {std::pair{"lblLabelMaxLength", "txtLabelMaxLength"},
                                    std::pair{"lblMarkMaxLength", "txtMarkMaxLength"},
                                    std::pair{"lblLabelMinLength", "txtLabelMinLength"}}) {
    // The range text, such as "(38-400)mm", is passed to the row with the edit.
    if (AddRow(otherGrid, otherRow, label, edit, LengthRangeText(table, edit))) {
      // Length edits are capped at 64 pixels because they hold only short numbers.
      Control(edit)->setMaximumWidth(64);
    }
  }
  finish(otherGrid);
  right->addWidget(other);

  right->addLayout(NewStopPrintLine());
  right->addStretch(1);

  // Both columns get equal stretch, so they share the width evenly.
  auto* columns = new QHBoxLayout;
  columns->addLayout(left, 1);
  columns->addLayout(right, 1);
  auto* page = new QVBoxLayout(this);
  page->addLayout(columns);
  // The Set and Close buttons go below both columns.
  page->addLayout(ButtonRow());
}

// M22 calls this first and then applies its own captions, so its keys override these.
void TM50FamilyForm::InitLanguage() { SetCaptions(kCaptions); }

void TM50FamilyForm::HideLanguageGroupForOnlyChinese() {
  // Only models judged only-Chinese lose the language group, and only when the form has one.
  if (!IsOnlyChineseModel(Context())) return;
  if (QGroupBox* language = Group("gpbLanguage")) language->hide();
}

void TM50FamilyForm::cmbDHCPChange() {
  auto* dhcp = ControlAs<QComboBox>("cmbDHCP");
  if (dhcp == nullptr) return;
  // Whether the address edits are enabled depends on both the form and the selected index.
  const bool enabled = AddressEditsEnabled(FormName(), dhcp->currentIndex());
  for (const char* prefix : {"txtIP", "txtSubnet", "txtGateway"}) {
    // This expects all twelve edits txtIP1–4, txtSubnet1–4 and txtGateway1–4 to exist whenever
    // cmbDHCP does. A missing one would be dereferenced as nullptr.
    for (int i = 1; i <= 4; ++i) Control(std::string(prefix) + std::to_string(i))->setEnabled(enabled);
  }
}

// The order is the same in every model form: captions, then the model's adjustments, then
// FinishOpening.
T_frmParaSet_M05::T_frmParaSet_M05(ModelContext context, BlockExchange exchange, QWidget* parent)
    : TM50FamilyForm("M05", std::move(context), std::move(exchange), parent) {
  InitLanguage();
  HideLanguageGroupForOnlyChinese();
  // Some models print only one way: the group shows the stored method and writes it back.
  Control("gpbPrintType")->setEnabled(!IsPrintMethodFixed(Context()));
  FinishOpening();
}

T_frmParaSet_M05_Deruvuz::T_frmParaSet_M05_Deruvuz(ModelContext context, BlockExchange exchange,
                                                   QWidget* parent)
    : TM50FamilyForm("M05_Deruvuz", std::move(context), std::move(exchange), parent) {
  InitLanguage();
  HideLanguageGroupForOnlyChinese();
  FinishOpening();
}

T_frmParaSet_M06::T_frmParaSet_M06(ModelContext context, BlockExchange exchange, QWidget* parent)
    : TM50FamilyForm("M06", std::move(context), std::move(exchange), parent) {
  InitLanguage();
  HideLanguageGroupForOnlyChinese();
  FinishOpening();
}

T_frmParaSet_M15::T_frmParaSet_M15(ModelContext context, BlockExchange exchange, QWidget* parent)
    : TM50FamilyForm("M15", std::move(context), std::move(exchange), parent) {
  InitLanguage();
  // The group and both of its combos are disabled, so neither can be changed for these models.
  if (IsLanguageDisabledM15(Context())) {
    Group("gpbLanguage")->setEnabled(false);
    Control("cmbInternationalCharacter")->setEnabled(false);
    Control("cmbCodepage")->setEnabled(false);
  }
  HideLanguageGroupForOnlyChinese();
  FinishOpening();
}

// M16, M18 and M21 keep the language group even on only-Chinese models.
T_frmParaSet_M16::T_frmParaSet_M16(ModelContext context, BlockExchange exchange, QWidget* parent)
    : TM50FamilyForm("M16", std::move(context), std::move(exchange), parent) {
  InitLanguage();
  FinishOpening();
}

T_frmParaSet_M18::T_frmParaSet_M18(ModelContext context, BlockExchange exchange, QWidget* parent)
    : TM50FamilyForm("M18", std::move(context), std::move(exchange), parent) {
  InitLanguage();
  FinishOpening();
}

T_frmParaSet_M20::T_frmParaSet_M20(ModelContext context, BlockExchange exchange, QWidget* parent)
    : TM50FamilyForm("M20", std::move(context), std::move(exchange), parent) {
  InitLanguage();
  HideLanguageGroupForOnlyChinese();
  FinishOpening();
}

T_frmParaSet_M21::T_frmParaSet_M21(ModelContext context, BlockExchange exchange, QWidget* parent)
    : TM50FamilyForm("M21", std::move(context), std::move(exchange), parent) {
  InitLanguage();
  FinishOpening();
}

}  // namespace tarq
