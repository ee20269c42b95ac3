/*
 * Builds the M02-family parameter forms on top of the block form. The shared base creates the
 * controls for the model, places them in group boxes on one page, and keeps the network address
 * edits enabled or disabled by the DHCP choice. The three concrete forms differ only in the form
 * name they pass to the base and in the texts of the two anti-stick labels. Each derived
 * constructor sets captions only after the base constructor has built and arranged the controls,
 * because InitLanguage finds them by object name, and then calls FinishOpening.
 */
#include "params/forms/FormParaSet_M02.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "params/BlockFormRules.h"
#include "params/forms/ParaFormTexts.h"

namespace tarq {

namespace {

// Label and group captions: object name → language key.
constexpr ControlCaption kCaptions[] = {
    {"gpbDensity", "FormParaSet_M02_gpbDensity"},
    {"lblDensity", "FormParaSet_M02_lblDensity"},
    {"gpbPrintType", "FormParaSet_M02_gpbPrintType"},
    {"gpbEthernetSetting", "FormParaSet_M02_gpbEthernetSetting"},
    {"lblDHCP", "FormParaSet_M02_lblDHCP"},
    {"lblIPAddress", "FormParaSet_M02_lblIPAddress"},
    {"lblSubnet", "FormParaSet_M02_lblSubnet"},
    {"lblDefautGateway", "FormParaSet_M02_lblDefautGateway"},
    {"gpbReprintWhenError", "FormParaSet_M02_gpbReprintWhenError"},
    {"gpbSmallLabel", "FormParaSet_M02_gpbSmallLabel"},
    {"gpbAutoPosition", "FormParaSet_M02_gpbAutoPosition"},
    {"gpbOther", "FormParaSet_M02_gpbOther"},
    {"lblJudgePaperMode", "FormParaSet_M02_lblJudgePaperMode"},
    {"lblLabelMaxLength", "FormParaSet_M02_lblLabelMaxLength"},
    {"lblHeatAdj", "FormParaSet_M02_lblHeatAdj"},
    {"lblPrintSpeed", "FormParaSet_M02_lblPrintSpeed"},
    {"gpbLanguage", "FormParaSet_M50_gpbLanguage"},
    {"lblCodepage", "FormParaSet_M02_lblCodepage"},
};

}  // namespace

TM02FamilyForm::TM02FamilyForm(std::string_view formName, ModelContext context,
                               BlockExchange exchange, QWidget* parent)
    : TBlockParaForm(formName, std::move(context), std::move(exchange), parent) {
  // Which controls exist depends on the conditions for this form name and model, so later code
  // checks for a missing control (cmbDHCP) instead of assuming it.
  BuildControls(Context().baseName, BlockFormConditions(formName, Context()));
  Arrange();
  // The DHCP combo is not built for every model, so the handler is connected only when it exists.
  if (auto* dhcp = ControlAs<QComboBox>("cmbDHCP")) {
    connect(dhcp, &QComboBox::currentIndexChanged, this, [this] { cmbDHCPChange(); });
  }
}

void TM02FamilyForm::Arrange() {
  auto* page = new QVBoxLayout(this);
  // Column 1 holds the editing control and is the only one that stretches, so the labels keep
  // their width and the combos and edits take the rest.
  auto grid = [](QGroupBox* group) {
    auto* layout = new QGridLayout(group);
    layout->setColumnStretch(1, 1);
    return layout;
  };

  auto* density = NewGroup("gpbDensity");
  // Each grid counts its rows from its own top, so row restarts at 0 before every new group.
  int row = 0;
  AddRow(grid(density), row, "lblDensity", "cmbDensity");
  page->addWidget(density);
  page->addWidget(Control("gpbPrintType"));

  // The Ethernet group, including its address rows, is added only when the DHCP combo was built.
  if (Control("cmbDHCP") != nullptr) {
    auto* ethernet = NewGroup("gpbEthernetSetting");
    auto* layout = grid(ethernet);
    row = 0;
    AddRow(layout, row, "lblDHCP", "cmbDHCP");
    AddAddressRows(layout, row);
    page->addWidget(ethernet);
  }
  page->addWidget(Control("gpbReprintWhenError"));
  page->addWidget(Control("gpbSmallLabel"));
  page->addWidget(Control("gpbAutoPosition"));

  auto* other = NewGroup("gpbOther");
  auto* otherGrid = grid(other);
  row = 0;
  AddRow(otherGrid, row, "lblJudgePaperMode", "cmbJudgePaperMode");
  AddRow(otherGrid, row, "lblLabelMaxLength", "txtLabelMaxLength", "(0-500)mm");
  AddRow(otherGrid, row, "lblHeatAdj", "cmbHeatAdj");
  AddRow(otherGrid, row, "lblPrintSpeed", "cmbPrintSpeed");
  page->addWidget(other);

  auto* language = NewGroup("gpbLanguage");
  row = 0;
  AddRow(grid(language), row, "lblCodepage", "cmbCodepage");
  page->addWidget(language);

  // The anti-stick line and the button row close the page below all groups.
  page->addLayout(NewStopPrintLine());
  page->addLayout(ButtonRow());
}

void TM02FamilyForm::InitLanguage(std::string_view stopPrint1Default,
                                  std::string_view stopPrint2Default,
                                  std::string_view stopPrint2Fixed) {
  // When a fixed second text is given it is used as is, without a lookup. For example, Deruvuz
  // passes an empty default and its own text, while M02_M03 passes literal defaults that apply
  // only when the language file has no entry.
  SetCaptions(kCaptions);
  SetCaption(findChild<QLabel*>("lblStopPrint1"),
             ParaText("FormParaSet_M02_lblStopPrint1", stopPrint1Default));
  SetCaption(findChild<QLabel*>("lblStopPrint2"),
             stopPrint2Fixed.empty() ? ParaText("FormParaSet_M02_lblStopPrint2", stopPrint2Default)
                                     : std::string(stopPrint2Fixed));
  // A model that only speaks Chinese has no language settings to change.
  if (IsOnlyChineseModel(Context())) findChild<QGroupBox*>("gpbLanguage")->hide();
}

// Also runs from AfterFill, so the enabled state matches the DHCP value read from the printer.
// When the combo exists, all twelve edits (three prefixes times octets 1 to 4) must exist as well.
void TM02FamilyForm::cmbDHCPChange() {
  auto* dhcp = ControlAs<QComboBox>("cmbDHCP");
  if (dhcp == nullptr) return;
  // The form name is passed along, so the same DHCP index can enable or disable the edits
  // differently per form.
  const bool enabled = AddressEditsEnabled(FormName(), dhcp->currentIndex());
  for (const char* prefix : {"txtIP", "txtSubnet", "txtGateway"}) {
    for (int i = 1; i <= 4; ++i) Control(std::string(prefix) + std::to_string(i))->setEnabled(enabled);
  }
}

T_frmParaSet_M02::T_frmParaSet_M02(ModelContext context, BlockExchange exchange, QWidget* parent)
    : TM02FamilyForm("M02", std::move(context), std::move(exchange), parent) {
  // Plain M02 takes both label texts from the language file's default captions.
  InitLanguage(ParaDefaultCaption("FormParaSet_M02_lblStopPrint1"),
               ParaDefaultCaption("FormParaSet_M02_lblStopPrint2"));
  FinishOpening();
}

T_frmParaSet_M02_Deruvuz::T_frmParaSet_M02_Deruvuz(ModelContext context, BlockExchange exchange,
                                                   QWidget* parent)
    : TM02FamilyForm("M02_Deruvuz", std::move(context), std::move(exchange), parent) {
  // The second label always shows this English text, whatever the language file holds.
  InitLanguage(ParaDefaultCaption("FormParaSet_M02_lblStopPrint1"), {},
               "(0-255) mins,enable the anti-adhesive paper function.");
  FinishOpening();
}

T_frmParaSet_M02_M03::T_frmParaSet_M02_M03(ModelContext context, BlockExchange exchange,
                                           QWidget* parent)
    : TM02FamilyForm("M02_M03", std::move(context), std::move(exchange), parent) {
  // These literals apply when the language file has no M02 stop-print entries.
  InitLanguage("Anti-adhesive paper time:", "(0-255) mins");
  FinishOpening();
}

}  // namespace tarq
