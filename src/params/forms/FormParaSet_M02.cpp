#include "FormParaSet_M02.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "BlockFormRules.h"
#include "ParaFormTexts.h"

namespace tarq {

namespace {

constexpr const char* kAddressRows[3][2] = {
    {"lblIPAddress", "txtIP"}, {"lblSubnet", "txtSubnet"}, {"lblDefautGateway", "txtGateway"}};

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
  BuildControls(Context().baseName, BlockFormConditions(formName, Context()));
  Arrange();
  if (auto* dhcp = ControlAs<QComboBox>("cmbDHCP")) {
    connect(dhcp, &QComboBox::currentIndexChanged, this, [this] { cmbDHCPChange(); });
  }
}

QGroupBox* TM02FamilyForm::Group(const char* objectName) {
  auto* group = new QGroupBox(this);
  group->setObjectName(objectName);
  return group;
}

void TM02FamilyForm::Arrange() {
  auto* page = new QVBoxLayout(this);
  // A label and its control in a grid row.
  auto pair = [this](QGridLayout* grid, int row, const char* label, const char* control) {
    if (QWidget* widget = Control(control)) {
      grid->addWidget(NewLabel(label, ""), row, 0);
      grid->addWidget(widget, row, 1);
      return true;
    }
    return false;
  };

  auto* density = Group("gpbDensity");
  auto* densityGrid = new QGridLayout(density);
  pair(densityGrid, 0, "lblDensity", "cmbDensity");
  page->addWidget(density);
  page->addWidget(Control("gpbPrintType"));

  if (Control("cmbDHCP") != nullptr) {
    auto* ethernet = Group("gpbEthernetSetting");
    auto* grid = new QGridLayout(ethernet);
    pair(grid, 0, "lblDHCP", "cmbDHCP");
    for (int r = 0; r < 3; ++r) {
      grid->addWidget(NewLabel(kAddressRows[r][0], ""), r + 1, 0);
      auto* octets = new QHBoxLayout;
      for (int i = 1; i <= 4; ++i) {
        if (i > 1) octets->addWidget(new QLabel(".", ethernet));
        QWidget* edit = Control(std::string(kAddressRows[r][1]) + std::to_string(i));
        edit->setMaximumWidth(48);
        octets->addWidget(edit);
      }
      octets->addStretch(1);
      grid->addLayout(octets, r + 1, 1);
    }
    page->addWidget(ethernet);
  }
  page->addWidget(Control("gpbReprintWhenError"));
  page->addWidget(Control("gpbSmallLabel"));
  page->addWidget(Control("gpbAutoPosition"));

  auto* other = Group("gpbOther");
  auto* otherGrid = new QGridLayout(other);
  int row = 0;
  if (pair(otherGrid, row, "lblJudgePaperMode", "cmbJudgePaperMode")) ++row;
  if (pair(otherGrid, row, "lblLabelMaxLength", "txtLabelMaxLength")) {
    otherGrid->addWidget(NewLabel("lblLabelMaxLengthRange", "(0-500)mm"), row, 2);
    ++row;
  }
  if (pair(otherGrid, row, "lblHeatAdj", "cmbHeatAdj")) ++row;
  if (pair(otherGrid, row, "lblPrintSpeed", "cmbPrintSpeed")) ++row;
  otherGrid->setColumnStretch(1, 1);
  page->addWidget(other);

  auto* language = Group("gpbLanguage");
  auto* languageGrid = new QGridLayout(language);
  pair(languageGrid, 0, "lblCodepage", "cmbCodepage");
  languageGrid->setColumnStretch(1, 1);
  page->addWidget(language);

  // The anti-stick edit sits between its two labels, 3 pixels from each.
  auto* stop = new QHBoxLayout;
  stop->setSpacing(3);
  stop->addWidget(NewLabel("lblStopPrint1", ""));
  stop->addWidget(Control("txtStopPrint"));
  stop->addWidget(NewLabel("lblStopPrint2", ""));
  stop->addStretch(1);
  page->addLayout(stop);
  page->addLayout(ButtonRow());
}

void TM02FamilyForm::InitLanguage(std::string_view stopPrint1Default,
                                  std::string_view stopPrint2Default,
                                  std::string_view stopPrint2Fixed) {
  SetCaptions(kCaptions);
  SetCaption(findChild<QLabel*>("lblStopPrint1"),
             ParaText("FormParaSet_M02_lblStopPrint1", stopPrint1Default));
  SetCaption(findChild<QLabel*>("lblStopPrint2"),
             stopPrint2Fixed.empty() ? ParaText("FormParaSet_M02_lblStopPrint2", stopPrint2Default)
                                     : std::string(stopPrint2Fixed));
  // A model that only speaks Chinese has no language settings to change.
  if (IsOnlyChineseModel(Context())) findChild<QGroupBox*>("gpbLanguage")->hide();
}

void TM02FamilyForm::cmbDHCPChange() {
  auto* dhcp = ControlAs<QComboBox>("cmbDHCP");
  if (dhcp == nullptr) return;
  const bool enabled = AddressEditsEnabled(FormName(), dhcp->currentIndex());
  for (const char* prefix : {"txtIP", "txtSubnet", "txtGateway"}) {
    for (int i = 1; i <= 4; ++i) Control(std::string(prefix) + std::to_string(i))->setEnabled(enabled);
  }
}

T_frmParaSet_M02::T_frmParaSet_M02(ModelContext context, BlockExchange exchange, QWidget* parent)
    : TM02FamilyForm("M02", std::move(context), std::move(exchange), parent) {
  InitLanguage(ParaDefaultCaption("FormParaSet_M02_lblStopPrint1"),
               ParaDefaultCaption("FormParaSet_M02_lblStopPrint2"));
  FinishOpening();
}

T_frmParaSet_M02_Deruvuz::T_frmParaSet_M02_Deruvuz(ModelContext context, BlockExchange exchange,
                                                   QWidget* parent)
    : TM02FamilyForm("M02_Deruvuz", std::move(context), std::move(exchange), parent) {
  InitLanguage(ParaDefaultCaption("FormParaSet_M02_lblStopPrint1"), {},
               "(0-255) mins,enable the anti-adhesive paper function.");
  FinishOpening();
}

T_frmParaSet_M02_M03::T_frmParaSet_M02_M03(ModelContext context, BlockExchange exchange,
                                           QWidget* parent)
    : TM02FamilyForm("M02_M03", std::move(context), std::move(exchange), parent) {
  InitLanguage("Anti-adhesive paper time:", "(0-255) mins");
  FinishOpening();
}

}  // namespace tarq
