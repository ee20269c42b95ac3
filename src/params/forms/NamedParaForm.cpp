/*
 * Builds and runs the parameter dialog for the two named forms, M08 and M09, which read and write
 * printer settings by entry name. The constructor creates every group up front; other code places
 * the groups on pages and fills the model-dependent lists. ReadParameters runs the exchange away
 * from the window thread and applies each reply to one snapshot of the controls. It then records a
 * baseline of what was read, what goes back and what stayed unread. btnSetClick writes only after
 * a successful reading, and only the entries PlanWrites picks from that baseline and the current
 * controls. Settings profiles go through the same snapshot type: ApplyProfile checks the whole
 * profile against a copy, and only a profile that passes is shown.
 */
#include "params/forms/NamedParaForm.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "core/MessageBoxes.h"
#include "core/Settings.h"
#include "core/TextFile.h"
#include "device/mdlCommands.h"
#include "device/mdlDevBasePrt.h"
#include "params/BlockField.h"
#include "params/BlockFormRules.h"
#include "params/FieldRules.h"
#include "params/NamedFields.h"
#include "params/NumberedKeys.h"
#include "params/forms/ParaFormTexts.h"
#include "ui/EditRules.h"
#include "ui/ExchangeRunner.h"
#include "ui/LanguageFont.h"
#include "ui/QtText.h"
#include "ui/RadioGroup.h"
#include "ui/ThreadHandOff.h"

namespace tarq {

namespace {

// Looks up a text key in the current language and returns it as a QString for the widgets.
QString QT(std::string_view key) { return Q(ParaText(key)); }

// Typing limits: a Bluetooth name of up to 10 characters and a 4-digit PIN.
constexpr int kBluetoothNameChars = 10;
constexpr int kPinChars = 4;
// An address octet takes at most 3 digits. The tear-off edit takes 4 characters, so the widest
// value, "-120", still fits.
constexpr int kOctetChars = 3;
constexpr int kTearOffChars = 4;

// An empty name never counts as a member, so a context without a base name is in no list.
bool Member(std::string_view list, std::string_view name) {
  return !name.empty() && InModelList(list, name);
}
// Without a catalog callback the list is empty, so every catalog test fails for that context.
std::string CatalogOf(const ModelContext& c, std::string_view key) {
  return c.catalog ? c.catalog(key) : std::string();
}
std::string GroupOf(const ModelContext& c, std::string_view name) {
  return c.group ? c.group(name) : std::string();
}
// Supported only when the permission callback exists and returns exactly 1; a missing callback and
// any other result both mean unsupported.
bool Supported(const ModelContext& c, std::string_view code) {
  return c.permission && c.permission(code) == 1;
}

// Snapshot of a combo: every item text in order and the current index, which is -1 when nothing is
// selected.
ComboItems ItemsOf(const QComboBox* combo) {
  ComboItems items;
  for (int i = 0; i < combo->count(); ++i) items.items.push_back(S(combo->itemText(i)));
  items.selected = combo->currentIndex();
  return items;
}

// Shows the items in the combo: refilled when they differ, then the selection.
void Show(QComboBox* combo, const ComboItems& items) {
  // The list is rebuilt only when its texts differ, so an unchanged list keeps its state. The
  // blocker stops clear() and addItem() from firing change handlers, but setCurrentIndex below
  // runs unblocked, so a real change of selection still reaches slots such as cmbDHCPChange.
  if (ItemsOf(combo).items != items.items) {
    const QSignalBlocker block(combo);
    combo->clear();
    for (const std::string& item : items.items) combo->addItem(Q(item));
  }
  combo->setCurrentIndex(items.selected);
}

// With a list of items the first one is selected; with none the combo stays empty at index -1
// until something fills it.
QComboBox* NewCombo(QWidget* parent, const char* name, const std::vector<std::string>& items = {}) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(name);
  for (const std::string& item : items) combo->addItem(Q(item));
  if (!items.empty()) combo->setCurrentIndex(0);
  return combo;
}

// maxChars bounds typing only: a longer value the printer holds is shown and written back whole.
QLineEdit* NewEdit(QWidget* parent, const QString& name, int maxChars = 0) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(name);
  if (maxChars > 0) InstallTypingLimit(edit, maxChars);
  return edit;
}

QLabel* NewLabel(QWidget* parent, const char* name, const QString& text = {}) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(name);
  return label;
}

RadioGroup* NewRadioGroup(QWidget* parent, const char* name, std::string_view caption,
                          std::string_view item0, std::string_view item1) {
  // Each radio group has two captioned items and starts on item 0.
  auto* group = new RadioGroup(name, parent);
  group->setTitle(QT(caption));
  group->SetItems({QT(item0), QT(item1)});
  group->SetItemIndex(0);
  return group;
}

// A read-only edit drawn with the colours of the form.
void MakeReadOnly(QLineEdit* edit) {
  edit->setReadOnly(true);
  edit->setFocusPolicy(Qt::NoFocus);
  // The Window role gives the read-only edit the form's background, so it does not look editable.
  edit->setBackgroundRole(QPalette::Window);
}

// The bounds are inclusive: Range(-50, 50, 5) yields the 21 texts from "-50" to "50".
std::vector<std::string> Range(int from, int to, int step = 1) {
  std::vector<std::string> items;
  for (int v = from; v <= to; v += step) items.push_back(std::to_string(v));
  return items;
}

}  // namespace

// The controls are built before the profile buttons because the profile callbacks read and write
// those controls through this form.
TNamedParaForm::TNamedParaForm(NamedForm form, ModelContext context, NamedExchange exchange,
                               QWidget* parent)
    : TParaFormDialog(parent), form_(form), context_(std::move(context)), exchange_(std::move(exchange)) {
  setObjectName(form == NamedForm::M08 ? "T_frmParaSet_M08" : "T_frmParaSet_M09");
  setWindowTitle(QT("_ParaSet"));
  BuildControls();
  ProfileFormAccess access;
  access.family = "named";
  access.form = form == NamedForm::M08 ? "M08" : "M09";
  // The profile names the model by its listed name, or by its base name when there is no listed
  // name.
  access.model = context_.listedName.empty() ? context_.baseName : context_.listedName;
  // Profiles become usable only after a successful reading, the same gate btnSetClick uses.
  access.ready = [this] { return readOk_; };
  // The firmware is the reply to "version", or empty when that entry was not read.
  access.firmware = [this] {
    const auto version = replies_.find("version");
    return version == replies_.end() ? std::string() : version->second;
  };
  access.capture = [this] { return ProfileSettings(); };
  access.check = [this](const std::vector<ProfileSetting>& s) { return CheckProfileSettings(s); };
  access.fill = [this](const std::vector<ProfileSetting>& s) { return FillProfileSettings(s); };
  profile_ = new ProfileButtons(this, std::move(access));
}

TNamedParaForm::~TNamedParaForm() = default;

bool TNamedParaForm::InCatalog(std::string_view list) const {
  return Member(CatalogOf(context_, list), context_.baseName);
}

bool TNamedParaForm::InGroup(std::string_view group) const {
  return Member(GroupOf(context_, group), context_.baseName);
}

bool TNamedParaForm::FeatureSupported(std::string_view code) const {
  return Supported(context_, code);
}

void TNamedParaForm::BuildControls() {
  btnSet_ = new QPushButton(QT("_Set"), this);
  btnSet_->setObjectName("btnSet");
  btnClose_ = new QPushButton(QT("_Close"), this);
  btnClose_->setObjectName("btnClose");
  connect(btnSet_, &QPushButton::clicked, this, &TNamedParaForm::btnSetClick);
  connect(btnClose_, &QPushButton::clicked, this, &TNamedParaForm::btnCloseClick);
  pagecA_ = new QTabWidget(this);
  pagecA_->setObjectName("pagecA");
  // This label stays hidden until ShowUnread finds entries that could not be read.
  lblUnread_ = NewLabel(this, "lblUnread");
  lblUnread_->setWordWrap(true);
  lblUnread_->setStyleSheet("color: #a00000");
  lblUnread_->hide();

  // Every group is created here; the derived forms put them on their pages.
  BuildParameterGroups(this);
  BuildNetworkGroup(this);
  BuildSerialGroup(this);
  BuildBluetoothGroup(this);
  BuildReleasePaperRow(this);

  // The protocol and paper-type handlers use activated, which fires only on a user's choice, so a
  // ShowControls update of those combos does not re-run them. The DHCP and release-paper handlers
  // use currentIndexChanged, so they also follow changes made in code.
  connect(cmbProtocol_, &QComboBox::activated, this, &TNamedParaForm::cmbProtocolChange);
  connect(cmbJudgePaperMode_, &QComboBox::activated, this,
          &TNamedParaForm::cmbJudgePaperModeChange);
  connect(cmbDHCP_, &QComboBox::currentIndexChanged, this, [this] { cmbDHCPChange(); });
  connect(cmbReleasePaper_, &QComboBox::currentIndexChanged, this,
          [this] { cmbReleasePaperChange(); });
}

// Creates the print and on/off groups, the "other" group and the language group. The print-type
// group exists only for M08. Only gpbOther_ is returned.
QWidget* TNamedParaForm::BuildParameterGroups(QWidget* parent) {
  gpbAutoPosition_ = NewRadioGroup(parent, "gpbAutoPosition", "FormParaSet_M50_gpbAutoPosition",
                                   "_Off", "_On");
  if (form_ == NamedForm::M08) {
    gpbPrintType_ = NewRadioGroup(parent, "gpbPrintType", "FormParaSet_M50_gpbPrintType",
                                  "_PrintType1", "_PrintType2");
  }
  gpbReprintWhenError_ = NewRadioGroup(parent, "gpbReprintWhenError",
                                       "FormParaSet_M50_gpbReprintWhenError", "_Disable", "_Enable");
  RadioGroup1_ = NewRadioGroup(parent, "RadioGroup1", "FormParaSet_M09_SST",
                               "FormParaSet_M09_SST_1", "FormParaSet_M09_SST_2");
  g5_ = NewRadioGroup(parent, "g5", "FormParaSet_M08_i9", "_Disable", "_Enable");

  gpbOther_ = new QGroupBox(parent);
  gpbOther_->setObjectName("gpbOther");
  auto* grid = new QGridLayout(gpbOther_);
  int row = 0;
  // Puts a named label in column 0 and the control in column 1, then moves down one row.
  auto pair = [&](const char* label, QWidget* control) {
    grid->addWidget(NewLabel(gpbOther_, label), row, 0);
    grid->addWidget(control, row++, 1);
  };
  cmbJudgePaperMode_ = NewCombo(gpbOther_, "cmbJudgePaperMode");
  pair("lblJudgePaperMode", cmbJudgePaperMode_);
  cmbDensity_ = NewCombo(gpbOther_, "cmbDensity");
  pair("lblDensity", cmbDensity_);
  // Heat adjustment runs from -50 to 50 in steps of 5. findText("0") selects index 10, the middle
  // of the 21 items.
  cmbHeatAdj_ = NewCombo(gpbOther_, "cmbHeatAdj", Range(-50, 50, 5));
  cmbHeatAdj_->setCurrentIndex(cmbHeatAdj_->findText("0"));
  pair("lblHeatAdj", cmbHeatAdj_);
  cmbPrintSpeed_ = NewCombo(gpbOther_, "cmbPrintSpeed");
  pair("lblPrintSpeed", cmbPrintSpeed_);
  cmbProtocol_ = NewCombo(gpbOther_, "cmbProtocol");
  pair("lblProtocol", cmbProtocol_);
  cmbPrintMode_ = NewCombo(gpbOther_, "cmbPrintMode");
  pair("lblPrintMode", cmbPrintMode_);
  // Signed-number input of at most 4 characters. The caption shows the range, but the bounds
  // actually used are tearOffRange_.
  txtTearOff_ = NewEdit(gpbOther_, "txtTearOff", kTearOffChars);
  InstallKeyFilter(txtTearOff_, KeyFilter::SignedNumber);
  lblTearOffRange_ = NewLabel(gpbOther_, "lblTearOffRange", "(-120~+120)");
  auto* tear = new QHBoxLayout;
  tear->addWidget(txtTearOff_);
  tear->addWidget(lblTearOffRange_);
  tear->addStretch(1);
  grid->addWidget(NewLabel(gpbOther_, "lblTearOff"), row, 0);
  grid->addLayout(tear, row++, 1);
  grid->setColumnStretch(1, 1);

  gpbLanguage_ = new QGroupBox(parent);
  gpbLanguage_->setObjectName("gpbLanguage");
  auto* language = new QGridLayout(gpbLanguage_);
  cmbCodepage_ = NewCombo(gpbLanguage_, "cmbCodepage");
  language->addWidget(NewLabel(gpbLanguage_, "lblCodepage"), 0, 0);
  language->addWidget(cmbCodepage_, 0, 1);
  language->setColumnStretch(1, 1);
  return gpbOther_;
}

QWidget* TNamedParaForm::BuildNetworkGroup(QWidget* parent) {
  gpbEthernetSetting_ = new QGroupBox(parent);
  gpbEthernetSetting_->setObjectName("gpbEthernetSetting");
  auto* grid = new QGridLayout(gpbEthernetSetting_);
  // Item 0 is "ON" and item 1 is "OFF". Which index enables the address edits is decided by
  // NamedAddressEditsEnabled.
  cmbDHCP_ = NewCombo(gpbEthernetSetting_, "cmbDHCP", {"ON", "OFF"});
  grid->addWidget(NewLabel(gpbEthernetSetting_, "lblDHCP"), 0, 0);
  grid->addWidget(cmbDHCP_, 0, 1);
  // The prefixes follow the order of rows; each edit is named prefix plus octet 1–4, for example
  // txtIP1 to txtIP4. CollectControls and the profile code find octets by the field's control name
  // followed by 1–4, so these names must keep that form.
  const std::pair<const char*, std::array<QLineEdit*, 4>*> rows[] = {
      {"lblIPAddress", &txtIP_}, {"lblSubnet", &txtSubnet_}, {"lblDefautGateway", &txtGateway_}};
  const char* prefixes[] = {"txtIP", "txtSubnet", "txtGateway"};
  int row = 1;
  for (const auto& [label, edits] : rows) {
    grid->addWidget(NewLabel(gpbEthernetSetting_, label), row, 0);
    auto* octets = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
      if (i > 0) octets->addWidget(new QLabel(".", gpbEthernetSetting_));
      QLineEdit* edit = NewEdit(gpbEthernetSetting_,
                                QString("%1%2").arg(prefixes[row - 1]).arg(i + 1), kOctetChars);
      edit->setMaximumWidth(48);
      InstallKeyFilter(edit, KeyFilter::Number);
      (*edits)[i] = edit;
      octets->addWidget(edit);
    }
    octets->addStretch(1);
    grid->addLayout(octets, row++, 1);
  }
  return gpbEthernetSetting_;
}

QWidget* TNamedParaForm::BuildSerialGroup(QWidget* parent) {
  gpbCOMPortSet_ = new QGroupBox(parent);
  gpbCOMPortSet_->setObjectName("gpbCOMPortSet");
  auto* grid = new QGridLayout(gpbCOMPortSet_);
  // The serial combos hold fixed item lists and start on their first item.
  cmbBaudrate_ = NewCombo(gpbCOMPortSet_, "cmbBaudrate",
                          {"9600", "19200", "38400", "57600", "115200"});
  cmbDataBits_ = NewCombo(gpbCOMPortSet_, "cmbDataBits", {"7", "8"});
  cmbStopBits_ = NewCombo(gpbCOMPortSet_, "cmbStopBits", {"1", "2"});
  cmbParity_ = NewCombo(gpbCOMPortSet_, "cmbParity", {"NONE", "ODD", "EVEN"});
  const std::pair<const char*, QComboBox*> rows[] = {{"lblBaudRate", cmbBaudrate_},
                                                     {"lblDataBits", cmbDataBits_},
                                                     {"lblStopBits", cmbStopBits_},
                                                     {"lblParity", cmbParity_}};
  int row = 0;
  for (const auto& [label, combo] : rows) {
    grid->addWidget(NewLabel(gpbCOMPortSet_, label), row, 0);
    grid->addWidget(combo, row++, 1);
  }
  grid->setColumnStretch(1, 1);
  return gpbCOMPortSet_;
}

QWidget* TNamedParaForm::BuildBluetoothGroup(QWidget* parent) {
  gpbBTSet_ = new QGroupBox(parent);
  gpbBTSet_->setObjectName("gpbBTSet");
  auto* grid = new QGridLayout(gpbBTSet_);
  txtBTName_ = NewEdit(gpbBTSet_, "txtBTName", kBluetoothNameChars);
  InstallKeyFilter(txtBTName_, KeyFilter::BluetoothName);
  txtBTPWD_ = NewEdit(gpbBTSet_, "txtBTPWD", kPinChars);
  InstallKeyFilter(txtBTPWD_, KeyFilter::BluetoothPin);
  grid->addWidget(NewLabel(gpbBTSet_, "lblBTName"), 0, 0);
  grid->addWidget(txtBTName_, 0, 1);
  grid->addWidget(NewLabel(gpbBTSet_, "lblBTNameLen"), 0, 2);
  grid->addWidget(NewLabel(gpbBTSet_, "lblBTPWD"), 1, 0);
  grid->addWidget(txtBTPWD_, 1, 1);
  grid->addWidget(NewLabel(gpbBTSet_, "lblBTPWDLen"), 1, 2);
  grid->setColumnStretch(1, 1);
  return gpbBTSet_;
}

// Builds the release-paper label, its combo and two read-only edits. The combo stays empty until
// BuildReleasePaperList fills it.
QWidget* TNamedParaForm::BuildReleasePaperRow(QWidget* parent) {
  lblReleasePaper_ = NewLabel(parent, "lblReleasePaper");
  cmbReleasePaper_ = NewCombo(parent, "cmbReleasePaper");
  txtReleasePaperTip_ = NewEdit(parent, "txtReleasePaperTip");
  MakeReadOnly(txtReleasePaperTip_);
  txtSupport_ReleasePaper_ = NewEdit(parent, "txtSupport_ReleasePaper");
  MakeReadOnly(txtSupport_ReleasePaper_);
  return cmbReleasePaper_;
}

// Finds a tab page by object name; returns nullptr when no page has that name.
QWidget* TNamedParaForm::Page(const char* objectName) {
  for (int i = 0; i < pagecA_->count(); ++i) {
    if (pagecA_->widget(i)->objectName() == objectName) return pagecA_->widget(i);
  }
  return nullptr;
}

// Looks labels up by object name, so a label this form does not have is skipped.
void TNamedParaForm::InitLanguage() {
  auto setLabel = [this](const char* name, std::string_view key) {
    if (auto* label = findChild<QLabel*>(name)) label->setText(QT(key));
  };
  setLabel("lblJudgePaperMode", "FormParaSet_M50_lblJudgePaperMode");
  setLabel("lblHeatAdj", "FormParaSet_M02_lblHeatAdj");
  setLabel("lblPrintSpeed", "FormParaSet_M02_lblPrintSpeed");
  setLabel("lblDensity", "FormParaSet_M50_lblDensity");
  setLabel("lblProtocol", "FormParaSet_M08_lblProtocol");
  setLabel("lblPrintMode", "FormParaSet_M08_lblPrintMode");
  setLabel("lblTearOff", "FormParaSet_M08_lblTearOff");
  setLabel("lblCodepage", "FormParaSet_M08_lblCodepage");
  setLabel("lblDHCP", "FormParaSet_M50_lblDHCP");
  setLabel("lblIPAddress", "FormParaSet_M50_lblIPAddress");
  setLabel("lblSubnet", "FormParaSet_M50_lblSubnet");
  setLabel("lblDefautGateway", "FormParaSet_M50_lblDefautGateway");
  setLabel("lblBaudRate", "FormParaSet_M08_lblBaudRate");
  setLabel("lblDataBits", "FormParaSet_M08_lblDataBits");
  setLabel("lblStopBits", "FormParaSet_M08_lblStopBits");
  setLabel("lblParity", "FormParaSet_M08_lblParity");
  setLabel("lblBTName", "_BTName");
  setLabel("lblBTPWD", "_BTPWD");
  setLabel("lblBTNameLen", "FormParaSet_M08_lblBTNameLen");
  setLabel("lblBTPWDLen", "FormParaSet_M50_lblBTPWDLen");
  setLabel("lblReleasePaper", "Lang_All_00210024_11");
  gpbOther_->setTitle(QT("FormParaSet_M50_gpbOther"));
  gpbLanguage_->setTitle(QT("FormParaSet_M50_gpbLanguage"));
  gpbBTSet_->setTitle(QT("_BTSet"));
  // The network and serial groups sit on pages of their own (M08) that carry the caption.
  gpbEthernetSetting_->setTitle(form_ == NamedForm::M08 ? QString()
                                                        : QT("FormParaSet_M50_gpbEthernetSetting"));
  gpbCOMPortSet_->setTitle(form_ == NamedForm::M08 ? QString() : QT("FormParaSet_M50_gpbCOMPortSet"));

  // The paper-type and print-mode lists are rebuilt in the current language at the same index. An
  // empty combo (index -1) starts on item 0.
  const int paper = cmbJudgePaperMode_->currentIndex();
  cmbJudgePaperMode_->clear();
  for (const char* key : {"_PaperType_Label", "_PaperType_BlackMark", "_PaperType_Receipt"}) {
    cmbJudgePaperMode_->addItem(QT(key));
  }
  cmbJudgePaperMode_->setCurrentIndex(paper < 0 ? 0 : paper);
  const int mode = cmbPrintMode_->currentIndex();
  cmbPrintMode_->clear();
  for (const char* key : {"FormParaSet_M08_cmbPrintMode_Item1", "FormParaSet_M08_cmbPrintMode_Item2",
                          "FormParaSet_M08_cmbPrintMode_Item3"}) {
    cmbPrintMode_->addItem(QT(key));
  }
  cmbPrintMode_->setCurrentIndex(mode < 0 ? 0 : mode);
}

// Fills the model-dependent lists. The protocol list selects its first item, or nothing when the
// model has none. The density list is built for a maximum of 15 with index 0 selected.
void TNamedParaForm::FillLists() {
  ComboItems speeds;
  FillSpeedList(speeds, context_.baseName, context_);
  Show(cmbPrintSpeed_, speeds);
  ComboItems protocols;
  protocols.items = NamedProtocolItems(form_, context_);
  protocols.selected = protocols.items.empty() ? -1 : 0;
  Show(cmbProtocol_, protocols);
  SetDensityRange(15, 0);
  ShowCodePages(CodePageListKind::Tsc);
}

// The language group is hidden and its combo disabled only when the code page is locked for this
// model. ApplyProfile treats code_page as locked under the same test.
void TNamedParaForm::HideLanguageForOnlyChinese() {
  if (!NamedCodePageLocked(context_)) return;
  gpbLanguage_->hide();
  cmbCodepage_->setEnabled(false);
}

// The text function lets the same list be built in the shown language or in the profile language,
// so a profile item can be mapped between the two. The maximum depends on the listed model, the
// long-range group and feature 0135000052.
std::vector<std::string> TNamedParaForm::ReleaseListIn(
    const std::function<std::string(std::string_view)>& text) const {
  const int maximum = ReleasePaperMaximum(context_.listedName,
                                          GroupOf(context_, "ReleasePaperLongRangeModels"),
                                          Supported(context_, "0135000052"));
  return ReleasePaperList(maximum, text("Lang_All_00210026_11"));
}

// Stores the list that readings, writes and profiles use to map the release-paper combo, selects
// its first item and refreshes the tip.
void TNamedParaForm::BuildReleasePaperList() {
  releaseList_ = ReleaseListIn([](std::string_view key) { return ParaText(key); });
  ComboItems items;
  items.items = NameValueTexts(releaseList_);
  items.selected = 0;
  Show(cmbReleasePaper_, items);
  cmbReleasePaperChange();
}

void TNamedParaForm::SetDensityRange(int maximum, int selected) {
  ComboItems density;
  FillNumberList(density, maximum);
  density.selected = selected;
  Show(cmbDensity_, density);
}

void TNamedParaForm::ShowCodePages(CodePageListKind kind) {
  ComboItems pages;
  FillCodePages(pages, kind);
  Show(cmbCodepage_, pages);
}

// Whether this form handles an entry for this model. The answer also depends on whether release
// paper is settable and whether Bluetooth values were read.
bool TNamedParaForm::Takes(std::string_view name) const {
  return NamedParamTaken(form_, context_, releaseSettable_, BluetoothValuesRead(), name);
}

bool TNamedParaForm::ReadParameters() {
  // The exchange runs away from the window thread; the reading status follows it there.
  NamedReadResult read;
  // The status callback runs on the exchange thread and is posted back to the window. QPointer
  // drops it if the dialog is gone, and reading_ drops it once the exchange has returned.
  QPointer<TNamedParaForm> self(this);
  reading_ = true;
  // finished is false when the exchange was cancelled; replies received before the cancel are
  // still applied below.
  const bool finished = RunExchange(this, ParaBusyText("_Busy_ReadSettings", S(objectName())), [&] {
    read = ReadNamedValues(exchange_, form_, context_, releaseSettable_, [self](std::string_view entry) {
      PostToThreadOf(self, [self, name = std::string(entry)] {
        if (self && self->reading_) self->BeforeReading(name);
      });
    });
  });
  reading_ = false;  // a status posted by the exchange but not yet shown stays unshown
  if (!read.openFailure.empty()) ErrorBox(read.openFailure);
  // When the printer could not be opened, the earlier replies and baseline are left as they were.
  if (!read.opened) return false;
  replies_.clear();
  const bool anyAnswer = read.anyAnswer;
  // Every reply is applied in turn to one snapshot of the controls, and all of them are shown
  // together afterwards.
  NamedControls controls = CollectControls();
  NamedReadNotes notes;
  notes.coverName = coverName_;
  for (const NamedReading& reading : read.replies) {
    replies_[reading.entry] = reading.reply;  // the second "ppl" read is the protocol's
    ApplyNamedReply(form_, context_, releaseList_, reading.entry, reading.reply, notes, controls);
  }
  ShowControls(controls);
  pplReads_ = notes.pplReads;
  protocolReply_ = notes.protocolReply;
  readCodePage_ = notes.readCodePage;
  btMac_ = notes.btMac;
  coverName_ = read.coverName;
  // The read release-paper index is taken only when a stickers_times reply came and matched an
  // item; otherwise the earlier index stays.
  if (read.Reply("stickers_times").size() > 0 && notes.releaseReadIndex != -1) {
    releaseReadIndex_ = notes.releaseReadIndex;
    cmbReleasePaperChange();
  }
  if (notes.releaseEmpty) {
    InformationBox(NamedStatusText(ParaText("Lang_All_00010011_11"), S(lblReleasePaper_->text())));
  }
  // Without a Bluetooth address nothing of the Bluetooth group is read or written.
  gpbBTSet_->setEnabled(BluetoothValuesRead());
  // The baseline is recorded after the read values are shown, so an unchanged control compares
  // equal to what was read.
  NoteWhatWasRead();
  ShowUnread();
  if (!finished) return false;  // cancelled: what came is not the whole reading
  if (!anyAnswer) {
    // A printer that accepts the connection but answers nothing: there is nothing to write back.
    ErrorBox(ParaText("_Err_ReadData"));
    return false;
  }
  // readOk_ is set only here, after a complete reading with at least one answer.
  readOk_ = true;
  return true;
}

// The text that would go to the printer for this entry, derived from the current controls.
std::optional<std::string> TNamedParaForm::WireValue(std::string_view entry) const {
  return NamedWireValue(CollectControls(), releaseList_, entry);
}

// Walks the field table and records each control this form has; a field whose control is not on
// the form is skipped. An address field contributes four edits keyed by the control name plus 1–4.
NamedControls TNamedParaForm::CollectControls() const {
  NamedControls controls;
  for (const NamedField& field : NamedFieldTable()) {
    const QString name = Q(field.control);
    switch (field.kind) {
      case NamedControlKind::Combo:
        if (const auto* combo = findChild<QComboBox*>(name)) controls.combos[std::string(field.control)] = ItemsOf(combo);
        break;
      case NamedControlKind::Edit:
        if (const auto* edit = findChild<QLineEdit*>(name)) controls.edits[std::string(field.control)] = S(edit->text());
        break;
      case NamedControlKind::Radio:
        if (const auto* group = findChild<RadioGroup*>(name)) controls.radios[std::string(field.control)] = group->ItemIndex();
        break;
      case NamedControlKind::Address:
        for (int i = 1; i <= 4; ++i) {
          const std::string octet = std::string(field.control) + std::to_string(i);
          if (const auto* edit = findChild<QLineEdit*>(Q(octet))) controls.edits[octet] = S(edit->text());
        }
        break;
      case NamedControlKind::None:
        break;
    }
  }
  return controls;
}

// The controls as given; a control already showing its value is left alone.
void TNamedParaForm::ShowControls(const NamedControls& controls) {
  // Skipping controls that already match keeps their change signals quiet. This avoids needless
  // runs of the DHCP and release-paper handlers.
  for (const auto& [name, items] : controls.combos) {
    auto* combo = findChild<QComboBox*>(Q(name));
    if (combo == nullptr) continue;
    const ComboItems now = ItemsOf(combo);
    if (now.items != items.items || now.selected != items.selected) Show(combo, items);
  }
  for (const auto& [name, text] : controls.edits) {
    auto* edit = findChild<QLineEdit*>(Q(name));
    if (edit != nullptr && S(edit->text()) != text) edit->setText(Q(text));
  }
  for (const auto& [name, index] : controls.radios) {
    auto* group = findChild<RadioGroup*>(Q(name));
    if (group != nullptr && group->ItemIndex() != index) group->SetItemIndex(index);
  }
}

// Compares the replies with the controls now shown, and keeps what was read, what goes back and
// what stayed unread.
void TNamedParaForm::NoteWhatWasRead() {
  const NamedBaseline baseline = NamedBaselineOf(form_, replies_, CollectControls(), releaseList_, coverName_);
  readValues_ = baseline.readValues;
  writesBack_ = baseline.writesBack;
  unread_ = baseline.unread;
}

void TNamedParaForm::ShowUnread() {
  std::string names;
  for (const std::string& name : unread_) {
    // The cover entry is looked up under its shared variable name for the caption. An entry
    // without a caption is listed by its raw name.
    const std::string_view entry = name == coverName_ ? kCoverVariable : std::string_view(name);
    std::string label = CaptionWithoutColon(ParaText(NamedStatusLabelKey(entry)));
    if (label.empty()) label = name;
    if (!names.empty()) names += ", ";
    names += label;
  }
  lblUnread_->setText(Q(NamedStatusText(ParaText("FormParaSet_lblUnread"), names)));
  // The unread notice shows only when something was left unread.
  lblUnread_->setVisible(!unread_.empty());
}

void TNamedParaForm::CorrectEdits() {
  // Only the edits the user changed: a value nobody touched goes back as the printer holds it.
  for (auto* edits : {&txtIP_, &txtSubnet_, &txtGateway_}) {
    for (QLineEdit* edit : *edits) {
      // A blank octet stays blank: that address is then not written.
      if (!edit->text().trimmed().isEmpty()) CorrectEditNow(edit);
    }
  }
  // The tear-off within its range; a text that is no number (a lone "-") is written as "0".
  if (!WasChangedByUser(txtTearOff_)) return;
  const std::string tear = S(txtTearOff_->text());
  // The tear-off is clamped to tearOffRange_. For example, "200" becomes whatever CorrectOnExit
  // returns at the range's upper bound.
  const std::string corrected = CorrectOnExit(tear, tearOffRange_);
  if (corrected != tear) txtTearOff_->setText(Q(corrected));
}

// Packs the stored reading so that the planning and change checks work from one value.
NamedBaseline TNamedParaForm::Baseline() const {
  NamedBaseline baseline;
  baseline.replies = replies_;
  baseline.readValues = readValues_;
  baseline.writesBack = writesBack_;
  baseline.unread = unread_;
  return baseline;
}

bool TNamedParaForm::ChangedSinceReading(std::string_view entry) const {
  return NamedChangedSinceReading(Baseline(), CollectControls(), releaseList_, entry);
}

// Plans writes from the baseline and the current controls, keeping only entries that Takes accepts
// for this form and model.
std::vector<NamedPlannedWrite> TNamedParaForm::PlanWrites() const {
  return PlanNamedWrites(form_, Baseline(), CollectControls(), releaseList_, coverName_,
                         [this](std::string_view entry) { return Takes(entry); });
}

void TNamedParaForm::btnSetClick() {
  if (!readOk_) return;  // nothing was read: unread values are never written
  CorrectEdits();
  const std::vector<NamedPlannedWrite> writes = PlanWrites();
  // A PIN is checked only if it is both planned for writing and changed since reading; a PIN shown
  // as the printer reported it is sent back unchecked.
  const bool pinWritten = std::any_of(writes.begin(), writes.end(),
                                      [](const NamedPlannedWrite& w) { return w.name == "bt_pwd"; });
  // The PIN rule is for a PIN the user typed; one the printer reported goes back as it was.
  if (pinWritten && ChangedSinceReading("bt_pwd") &&
      !BluetoothPinLengthValid(S(txtBTPWD_->text()))) {
    ErrorBox(ParaText("_Err_BTPWD_Len"));
    return;
  }
  // Nothing to write: no restart either.
  std::vector<NamedWrite> values;
  for (const NamedPlannedWrite& write : writes) values.push_back({write.name, write.value, write.lower});
  std::string openFailure;
  // The write runs through the same busy exchange as the reading, and the dialog closes accepted
  // once it returns.
  RunExchange(this, ParaBusyText("_Busy_WriteSettings", S(objectName())),
              [&] { WriteNamedValues(exchange_, values, &openFailure); });
  if (!openFailure.empty()) ErrorBox(openFailure);
  accept();
}

void TNamedParaForm::btnCloseClick() { reject(); }

// The read protocol reply and code page let the protocol choice rebuild dependent controls
// consistently. The rebuilt snapshot is then shown.
void TNamedParaForm::cmbProtocolChange(int index) {
  NamedControls controls = CollectControls();
  NamedReadNotes notes;
  notes.protocolReply = protocolReply_;
  notes.readCodePage = readCodePage_;
  ApplyNamedProtocolChoice(form_, index, notes, controls);
  ShowControls(controls);
}

void TNamedParaForm::cmbJudgePaperModeChange(int index) {
  NamedControls controls = CollectControls();
  ApplyNamedPaperTypeChoice(index, controls);
  ShowControls(controls);
}

// All twelve octet edits share one enabled state, derived from the address mode.
void TNamedParaForm::cmbDHCPChange() {
  const bool enabled = NamedAddressEditsEnabled(cmbDHCP_->currentIndex());
  for (auto* edits : {&txtIP_, &txtSubnet_, &txtGateway_}) {
    for (QLineEdit* edit : *edits) edit->setEnabled(enabled);
  }
}

// The tip tells whether the chosen item is the one read from the printer, which it detects by
// comparing against releaseReadIndex_.
void TNamedParaForm::cmbReleasePaperChange() {
  const int index = cmbReleasePaper_->currentIndex();
  txtReleasePaperTip_->setText(Q(ReleasePaperTip(index == releaseReadIndex_,
                                                 S(cmbReleasePaper_->currentText()),
                                                 [](std::string_view key) { return ParaText(key); })));
}

// --- Settings profiles ---

namespace {

// A setting of the form: the parameter's field and, for an address, the octet (1–4).
struct NamedSetting {
  // The field the setting belongs to; an address field yields four settings.
  const NamedField* field = nullptr;
  // 0 for a single-valued control; otherwise the octet number from 1 to 4.
  int octet = 0;
  // The profile name: the field name, with the octet digit appended for an address. A field X
  // gives X1 to X4.
  std::string name;
};

// The control key in NamedControls: the control name, plus the octet digit for an address.
std::string ControlName(const NamedSetting& setting) {
  std::string name(setting.field->control);
  if (setting.field->kind == NamedControlKind::Address) name += std::to_string(setting.octet);
  return name;
}

// What the setting's control shows ("" for a combo without selection).
std::string ShownValue(const NamedSetting& setting, const NamedControls& controls) {
  const std::string control = ControlName(setting);
  switch (setting.field->kind) {
    case NamedControlKind::Radio: {
      const auto radio = controls.radios.find(control);
      // A radio group is reported as its index written as text, "0" or "1"; a control missing from
      // the snapshot gives "".
      return radio == controls.radios.end() ? std::string() : std::to_string(radio->second);
    }
    case NamedControlKind::Address:
    case NamedControlKind::Edit: {
      const auto edit = controls.edits.find(control);
      return edit == controls.edits.end() ? std::string() : edit->second;
    }
    case NamedControlKind::Combo: {
      const auto combo = controls.combos.find(control);
      if (combo == controls.combos.end()) return {};
      const std::string* text = combo->second.SelectedText();
      return text ? *text : std::string();
    }
    case NamedControlKind::None: break;
  }
  return {};
}

}  // namespace

// Captures the profile in the form's write order. Entries with no profile name, or that this form
// does not take, are skipped.
std::vector<ProfileSetting> TNamedParaForm::ProfileSettings() const {
  const NamedControls controls = CollectControls();
  const auto text = [](std::string_view key) { return ParaText(key); };
  const auto english = [](std::string_view key) { return ProfileText(key); };
  // Both lists are built for the same form and model. A combo item's position in the shown list
  // maps it to the same position in the profile-language list, so a profile does not depend on the
  // UI language.
  const NamedControls shownItems = InitialNamedControls(form_, context_, releaseList_, text);
  const NamedControls englishItems =
      InitialNamedControls(form_, context_, ReleaseListIn(english), english);
  std::vector<ProfileSetting> settings;
  for (std::string_view entry : NamedWriteOrder(form_)) {
    const NamedField* field = FindNamedField(entry);
    if (field == nullptr || field->field.empty() || !Takes(entry)) continue;
    // A value that was not read or cannot be shown exactly goes into the profile only as the
    // user's own choice.
    const std::string name = entry == kCoverVariable ? coverName_ : std::string(entry);
    // An entry counts as unread when no reply came for it or when the baseline lists its name as
    // unread.
    const bool unread = replies_.find(entry) == replies_.end() ||
                        std::find(unread_.begin(), unread_.end(), name) != unread_.end();
    if (unread && !ChangedSinceReading(entry)) continue;
    const int octets = field->kind == NamedControlKind::Address ? 4 : 1;
    for (int octet = 1; octet <= octets; ++octet) {
      NamedSetting setting{field, field->kind == NamedControlKind::Address ? octet : 0,
                           std::string(field->field)};
      if (setting.octet > 0) setting.name += std::to_string(octet);
      std::string value = ShownValue(setting, controls);
      if (field->kind == NamedControlKind::Combo) {
        const std::string control(field->control);
        const auto from = shownItems.combos.find(control);
        const auto to = englishItems.combos.find(control);
        if (from != shownItems.combos.end() && to != englishItems.combos.end()) {
          value = TranslatedItem(from->second.items, to->second.items, value);
        }
      }
      settings.push_back({setting.name, value});
    }
  }
  return settings;
}

// Returns an error text, or an empty string when every setting is acceptable. It edits only the
// given snapshot and counts filled and locked settings in fill. Because CheckProfileSettings
// passes a trial copy, the same checks serve both checking and filling.
std::string TNamedParaForm::ApplyProfile(const std::vector<ProfileSetting>& settings,
                                         NamedControls& controls, ProfileFill& fill) const {
  const auto text = [](std::string_view key) { return ParaText(key); };
  const auto english = [](std::string_view key) { return ProfileText(key); };
  const NamedControls shownItems = InitialNamedControls(form_, context_, releaseList_, text);
  const NamedControls englishItems =
      InitialNamedControls(form_, context_, ReleaseListIn(english), english);
  // Every setting the form has, and whether the form takes it for this model and printer.
  std::vector<std::pair<NamedSetting, bool>> known;
  for (std::string_view entry : NamedWriteOrder(form_)) {
    const NamedField* field = FindNamedField(entry);
    if (field == nullptr || field->field.empty()) continue;
    // An excluded entry is left out of the known names, so a profile naming it is rejected. An
    // entry that is merely not taken stays known and ends up locked instead.
    if (NamedParamExcluded(entry, context_)) continue;  // the form has no such setting here
    const bool taken = Takes(entry);
    if (field->kind == NamedControlKind::Address) {
      for (int i = 1; i <= 4; ++i) known.push_back({{field, i, std::string(field->field) + std::to_string(i)}, taken});
    } else {
      known.push_back({{field, 0, std::string(field->field)}, taken});
    }
  }
  struct Step {
    NamedSetting setting;
    std::string value;
    bool taken;
  };
  std::vector<Step> steps;
  // One unknown name rejects the whole profile, and the message lists every name this form knows.
  for (const ProfileSetting& s : settings) {
    const auto it = std::find_if(known.begin(), known.end(),
                                 [&s](const auto& k) { return k.first.name == s.name; });
    if (it == known.end()) {
      std::vector<std::string> names;
      for (const auto& k : known) names.push_back(k.first.name);
      return UnknownSettingText(s.name, names);
    }
    steps.push_back({it->first, s.value, it->second});
  }
  // The command language first, then the paper type, then the rest in the form's order.
  std::stable_sort(steps.begin(), steps.end(), [](const Step& a, const Step& b) {
    const auto rank = [](const Step& s) {
      return s.setting.field->entry == "ppl" ? 0 : s.setting.field->entry == "media_sensor" ? 1 : 2;
    };
    return rank(a) < rank(b);
  });
  NamedReadNotes notes;
  notes.protocolReply = protocolReply_;
  notes.readCodePage = readCodePage_;
  for (const Step& step : steps) {
    const NamedField& field = *step.setting.field;
    const std::string control = ControlName(step.setting);
    const std::string refused = step.setting.name + ": \"" + step.value + "\" is not a value this form takes";
    std::string value = step.value;
    switch (field.kind) {
      case NamedControlKind::Radio:
        // A radio value must be exactly "0" or "1".
        if (value != "0" && value != "1") return refused;
        break;
      case NamedControlKind::Address: {
        const std::optional<long long> n = WholeNumber(value);
        // An octet must be a whole number from 0 to 255 written in at most 3 characters, so "0255"
        // is refused even though its value fits.
        if (!n || *n < 0 || *n > 255 || value.size() > static_cast<std::size_t>(kOctetChars)) return refused;
        break;
      }
      case NamedControlKind::Edit:
        if (field.entry == "bt_name") {
          // A longer name the printer held is written back whole, so a profile may hold one.
          if (value.empty() || !TextPassesFilter(KeyFilter::BluetoothName, value)) {
            return step.setting.name + ": characters 33-126 except the double quote, no blanks";
          }
        } else if (field.entry == "bt_pwd") {
          if (!TextPassesFilter(KeyFilter::BluetoothPin, value) || !BluetoothPinLengthValid(value)) {
            return step.setting.name + ": exactly 4 digits";
          }
        } else {
          const std::optional<long long> n = WholeNumber(value);
          // Any other edit is the tear-off: a whole number within tearOffRange_ and at most 4
          // characters.
          if (!n || *n < tearOffRange_.low || *n > tearOffRange_.high || value.size() > static_cast<std::size_t>(kTearOffChars)) {
            return refused;
          }
        }
        break;
      case NamedControlKind::Combo: {
        // The value is mapped from the profile language to the shown language before it is checked
        // against the items.
        const auto from = englishItems.combos.find(field.control);
        const auto to = shownItems.combos.find(field.control);
        if (from != englishItems.combos.end() && to != shownItems.combos.end()) {
          value = TranslatedItem(from->second.items, to->second.items, value);
        }
        // The items as they are now: the density and code page lists follow the command
        // language chosen before.
        const std::vector<std::string>& items = controls.combos[control].items;
        if (std::find(items.begin(), items.end(), value) == items.end()) return refused;
        break;
      }
      case NamedControlKind::None:
        break;
    }
    // A value already shown counts as filled without the lock test, so a locked setting that
    // matches is not reported.
    if (value == ShownValue(step.setting, controls)) {  // already so
      ++fill.filled;
      continue;
    }
    // What the user could not change now stays as it is.
    const bool locked = !step.taken || (field.entry == "code_page" && NamedCodePageLocked(context_)) ||
                        (field.entry == "ppl" && !cmbProtocol_->isEnabled()) ||
                        (field.entry == "stickers_times" && !releaseSettable_) ||
                        (field.kind == NamedControlKind::Address &&
                         !NamedAddressEditsEnabled(controls.combos["cmbDHCP"].selected));
    if (locked) {
      fill.locked.push_back(step.setting.name);
      continue;
    }
    switch (field.kind) {
      case NamedControlKind::Radio: controls.radios[control] = value == "1" ? 1 : 0; break;
      case NamedControlKind::Address:
      case NamedControlKind::Edit: controls.edits[control] = value; break;
      case NamedControlKind::Combo: {
        const std::vector<std::string>& items = controls.combos[control].items;
        // The value was found in the items above, so the index is within the list.
        const int index = static_cast<int>(std::find(items.begin(), items.end(), value) - items.begin());
        if (field.entry == "ppl") {
          // A protocol or paper-type choice goes through the same rules as the user's own choice,
          // which may rewrite other combos in the snapshot for later steps.
          ApplyNamedProtocolChoice(form_, index, notes, controls);
        } else if (field.entry == "media_sensor") {
          ApplyNamedPaperTypeChoice(index, controls);
        } else {
          controls.combos[control].selected = index;
        }
        break;
      }
      case NamedControlKind::None: break;
    }
    ++fill.filled;
  }
  return {};
}

// Runs the full application on a copy of the controls, leaving the form unchanged.
std::string TNamedParaForm::CheckProfileSettings(const std::vector<ProfileSetting>& settings) const {
  NamedControls trial = CollectControls();
  ProfileFill fill;
  return ApplyProfile(settings, trial, fill);
}

ProfileFill TNamedParaForm::FillProfileSettings(const std::vector<ProfileSetting>& settings) {
  NamedControls controls = CollectControls();
  ProfileFill fill;
  // All or nothing: when any setting is refused, no control changes and an empty fill is returned.
  if (!ApplyProfile(settings, controls, fill).empty()) return {};
  ShowControls(controls);
  // The tip is refreshed explicitly because ShowControls leaves an unchanged release-paper combo
  // alone.
  cmbReleasePaperChange();
  return fill;
}

}  // namespace tarq
