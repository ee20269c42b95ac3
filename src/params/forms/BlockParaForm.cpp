#include "params/forms/BlockParaForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <optional>
#include <stdexcept>

#include "core/DebugLog.h"
#include "core/MessageBoxes.h"
#include "core/Settings.h"
#include "device/DeviceErrors.h"
#include "device/mdlReplies.h"
#include "device/PrinterSession.h"
#include "params/BlockSettings.h"
#include "params/forms/ParaFormTexts.h"
#include "ui/EditRules.h"
#include "ui/ExchangeRunner.h"
#include "ui/LanguageFont.h"
#include "ui/QtText.h"
#include "ui/RadioGroup.h"

namespace tarq {

namespace {

bool IsNumberEdit(const BlockField& field) {
  return field.encoding == FieldEncoding::Number || field.encoding == FieldEncoding::Length;
}

std::optional<WholeRange> ExitRange(const BlockField& field) {
  if (!field.range) return std::nullopt;
  return WholeRange{static_cast<long long>(field.range->low),
                    static_cast<long long>(field.range->high)};
}

QWidget* CreateControl(const BoundField& bound, QWidget* parent) {
  const BlockField& field = bound.field;
  const QString name = Q(std::string(field.control));
  switch (KindOf(field)) {
    case ControlKind::Combo: {
      auto* combo = new QComboBox(parent);
      combo->setObjectName(name);
      // A name=value list shows its values; the names are what the block stores.
      const std::vector<std::string> shown = field.encoding == FieldEncoding::NamedNumber
                                                 ? NameValueTexts(bound.items)
                                                 : bound.items;
      for (const std::string& item : shown) combo->addItem(Q(item));
      return combo;
    }
    case ControlKind::Radio: {
      auto* group = new RadioGroup(name, parent);
      QStringList items;
      for (const std::string& item : bound.items) items << Q(item);
      group->SetItems(items);
      return group;
    }
    case ControlKind::Check: {
      auto* check = new QCheckBox(parent);
      check->setObjectName(name);
      return check;
    }
    case ControlKind::Edit: {
      auto* edit = new QLineEdit(parent);
      edit->setObjectName(name);
      // The limit bounds typing only: a longer value the printer holds is shown whole.
      if (field.maxChars > 0) InstallTypingLimit(edit, static_cast<int>(field.maxChars));
      if (IsNumberEdit(field)) {
        InstallKeyFilter(edit, KeyFilter::Number);
        InstallExitCorrection(edit, ExitRange(field));
      }
      return edit;
    }
  }
  return nullptr;
}

// The mark a user's choice leaves on a combo box, radio group or check box (an edit keeps its own,
// WasChangedByUser). Signals that only a user's action sends set it: a program that selects an
// item does not.
constexpr const char* kUserChose = "UserChose";

void TrackUserChoice(QWidget* control) {
  auto mark = [control] { control->setProperty(kUserChose, true); };
  if (auto* combo = qobject_cast<QComboBox*>(control)) {
    QObject::connect(combo, &QComboBox::activated, control, mark);
  } else if (auto* group = qobject_cast<RadioGroup*>(control)) {
    for (int i = 0; i < group->Count(); ++i) {
      QObject::connect(group->Button(i), &QAbstractButton::clicked, control, mark);
    }
  } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
    QObject::connect(check, &QAbstractButton::clicked, control, mark);
  }
}

bool ChangedByUser(QWidget* control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return WasChangedByUser(edit);
  return control->property(kUserChose).toBool();
}

void ForgetUserChoice(QWidget* control) {
  if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    ForgetUserChange(edit);
  } else {
    control->setProperty(kUserChose, false);
  }
}

// A label's text without its closing colon, for naming the field in a sentence.
void ShowValue(QWidget* control, const FieldValue& value) {
  if (auto* combo = qobject_cast<QComboBox*>(control)) {
    combo->setCurrentIndex(value.index);
  } else if (auto* group = qobject_cast<RadioGroup*>(control)) {
    group->SetItemIndex(value.index);
  } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
    check->setChecked(value.index == 1);
  } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
    edit->setText(Q(value.text));
  }
}

FieldValue ValueOf(QWidget* control) {
  if (auto* combo = qobject_cast<QComboBox*>(control)) return FieldValue::Item(combo->currentIndex());
  if (auto* group = qobject_cast<RadioGroup*>(control)) return FieldValue::Item(group->ItemIndex());
  if (auto* check = qobject_cast<QCheckBox*>(control)) return FieldValue::Item(check->isChecked() ? 1 : 0);
  if (auto* edit = qobject_cast<QLineEdit*>(control)) return FieldValue::Edit(edit->text().toStdString());
  return {};
}


}  // namespace

BlockExchange DeviceBlockExchange() {
  BlockExchange exchange;
  exchange.Read = [](ParamBlock& block) { return ReadParameterBlock(block); };
  exchange.Write = [](ParamBlock& block) { return WriteParameterBlock(block); };
  exchange.Firmware = [] { return FirmwareVersionText(ReadFirmwareParts(false)); };
  return exchange;
}

TBlockParaForm::TBlockParaForm(std::string_view formName, ModelContext context,
                               BlockExchange exchange, QWidget* parent)
    : TParaFormDialog(parent),
      name_(formName),
      spec_(FindBlockForm(formName)),
      context_(std::move(context)),
      exchange_(std::move(exchange)) {
  if (spec_ == nullptr) throw std::logic_error("no block form " + name_);
  setObjectName(Q("T_frmParaSet_" + name_));
  setWindowTitle(Q(ParaText("_ParaSet")));
  btnSet_ = new QPushButton(Q(ParaText("_Set")), this);
  btnSet_->setObjectName("btnSet");
  btnClose_ = new QPushButton(Q(ParaText("_Close")), this);
  btnClose_->setObjectName("btnClose");
  connect(btnSet_, &QPushButton::clicked, this, &TBlockParaForm::btnSetClick);
  connect(btnClose_, &QPushButton::clicked, this, &TBlockParaForm::btnCloseClick);
  Timer1_ = new QTimer(this);
  Timer1_->setObjectName("Timer1");
  Timer1_->setInterval(100);
  connect(Timer1_, &QTimer::timeout, this, &TBlockParaForm::Timer1Timer);
  ProfileFormAccess access;
  access.family = "block";
  access.form = name_;
  access.model = context_.listedName.empty() ? context_.baseName : context_.listedName;
  access.ready = [this] { return readOk_; };
  access.firmware = [this] {
    return AskFirmwareOnce(this, exchange_.Firmware, ParaBusyText("_Busy_ReadSettings", name_),
                           &firmware_);
  };
  access.capture = [this] { return ProfileSettings(); };
  access.check = [this](const std::vector<ProfileSetting>& s) { return CheckProfileSettings(s); };
  access.fill = [this](const std::vector<ProfileSetting>& s) { return FillProfileSettings(s); };
  profile_ = new ProfileButtons(this, std::move(access));
}

TBlockParaForm::~TBlockParaForm() = default;

void TBlockParaForm::BuildControls(const std::string& speedModel, const FieldCondition& active,
                                   std::vector<std::string> protocols) {
  speedModel_ = speedModel;
  active_ = active;
  protocols_ = protocols;
  ItemEnvironment env;
  env.protocols = std::move(protocols);
  env.text = [](std::string_view key) { return ParaText(key); };
  ComboItems speeds;
  FillSpeedList(speeds, speedModel, context_);
  env.speeds = speeds.items;
  // Every field gets its control; only the fields shown for this model are bound.
  for (const BoundField& field : BindFormFields(*spec_, env)) {
    QWidget* control = CreateControl(field, this);
    TrackUserChoice(control);
    controls_.emplace(std::string(field.field.control), control);
  }
  bound_ = BindFormFields(*spec_, env, active);
}

QWidget* TBlockParaForm::Control(std::string_view name) const {
  auto it = controls_.find(name);
  return it != controls_.end() ? it->second : nullptr;
}

bool TBlockParaForm::IsBound(std::string_view control) const {
  for (const BoundField& field : bound_) {
    if (field.field.control == control) return true;
  }
  return false;
}

QLabel* TBlockParaForm::NewLabel(const char* objectName, const std::string& text) {
  auto* label = new QLabel(Q(text), this);
  label->setObjectName(objectName);
  return label;
}

void TBlockParaForm::SetCaption(QWidget* widget, const std::string& text) {
  if (auto* label = qobject_cast<QLabel*>(widget)) {
    label->setText(Q(text));
  } else if (auto* group = qobject_cast<QGroupBox*>(widget)) {
    group->setTitle(Q(text));
  } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
    button->setText(Q(text));
  }
}

void TBlockParaForm::SetCaptions(std::span<const ControlCaption> captions) {
  for (const ControlCaption& caption : captions) {
    if (auto* widget = findChild<QWidget*>(caption.object)) SetCaption(widget, ParaText(caption.key));
  }
}

QHBoxLayout* TBlockParaForm::ButtonRow() {
  auto* row = new QHBoxLayout;
  profile_->AddTo(row);
  row->addStretch(1);
  row->addWidget(btnSet_);
  row->addWidget(btnClose_);
  return row;
}

QGroupBox* TBlockParaForm::NewGroup(const char* objectName) {
  auto* group = new QGroupBox(this);
  group->setObjectName(objectName);
  return group;
}

QGroupBox* TBlockParaForm::Group(const char* objectName) const {
  return findChild<QGroupBox*>(objectName);
}

bool TBlockParaForm::AddRow(QGridLayout* grid, int& row, const char* label, const char* control,
                            const std::string& range) {
  QWidget* widget = Control(control);
  if (widget == nullptr) return false;
  grid->addWidget(NewLabel(label, ""), row, 0);
  grid->addWidget(widget, row, 1);
  if (!range.empty()) {
    widget->setMaximumWidth(64);
    grid->addWidget(NewLabel((std::string(label) + "Range").c_str(), range), row, 2);
  }
  ++row;
  return true;
}

QGroupBox* TBlockParaForm::NewBluetoothGroup() {
  auto* group = NewGroup("gpbBTSet");
  auto* grid = new QGridLayout(group);
  grid->addWidget(NewLabel("lblBTName", ""), 0, 0);
  grid->addWidget(Control("txtBTName"), 0, 1);
  grid->addWidget(NewLabel("lblBTNameLen", ""), 0, 2);
  grid->addWidget(NewLabel("lblBTPWD", ""), 1, 0);
  grid->addWidget(Control("txtBTPWD"), 1, 1);
  grid->addWidget(NewLabel("lblBTPWDLen", ""), 1, 2);
  if (QWidget* pairing = Control("chkSimplePairing")) grid->addWidget(pairing, 2, 0, 1, 3);
  grid->setColumnStretch(1, 1);
  return group;
}

void TBlockParaForm::AddAddressRows(QGridLayout* grid, int& row) {
  static constexpr const char* kRows[3][2] = {
      {"lblIPAddress", "txtIP"}, {"lblSubnet", "txtSubnet"}, {"lblDefautGateway", "txtGateway"}};
  for (const auto& [label, prefix] : kRows) {
    grid->addWidget(NewLabel(label, ""), row, 0);
    auto* octets = new QHBoxLayout;
    for (int i = 1; i <= 4; ++i) {
      if (i > 1) octets->addWidget(new QLabel(".", this));
      QWidget* edit = Control(std::string(prefix) + std::to_string(i));
      edit->setMaximumWidth(48);
      octets->addWidget(edit);
    }
    octets->addStretch(1);
    grid->addLayout(octets, row++, 1);
  }
}

QHBoxLayout* TBlockParaForm::NewStopPrintLine() {
  auto* line = new QHBoxLayout;
  line->setSpacing(3);
  line->addWidget(NewLabel("lblStopPrint1", ""));
  Control("txtStopPrint")->setMaximumWidth(48);
  line->addWidget(Control("txtStopPrint"));
  line->addWidget(NewLabel("lblStopPrint2", ""));
  line->addStretch(1);
  return line;
}

void TBlockParaForm::FinishOpening() {
  ApplyLanguageFont(this);
  if (!context_.debugMode) adjustSize();
}

// The read runs away from the window thread, over one session of the TSPL library (the block
// exchange's): the hook before the read and the read itself. The window keeps repainting and
// offers Cancel; the controls are filled and any box shown here, after the work returned.
void TBlockParaForm::FormShow() {
  buffer_.fill(0);
  ParamBlock read{};
  std::string result;
  const bool finished = RunExchange(this, ParaBusyText("_Busy_ReadSettings", name_), [&] {
    PrinterSession session(SessionLibrary::Tspl);
    if (!session.IsOpen()) {
      result = LookupText("_Err_OpenPort");  // what the block read itself reports
      return;
    }
    BeforeRead();
    result = exchange_.Read ? exchange_.Read(read) : std::string("");
  });
  // A cancelled read is a failed one, also when its last bytes came in just then.
  if (!finished && result == kBlockReadOk) result = LookupText("_Err_ReadData");
  if (result == kBlockReadOk) {
    buffer_ = read;
    readOk_ = true;
    SplitSetting();
    AfterFill();
    RememberShownValues();
    return;
  }
  readOk_ = false;
  buffer_.fill(0);
  btnSet_->setEnabled(false);
  ErrorBox(result);
  if (readFailure_ == ReadFailure::CloseByTimer) Timer1_->start();
}

void TBlockParaForm::SplitSetting() {
  const std::vector<FieldValue> values = DecodeForm(bound_, buffer_);
  for (std::size_t i = 0; i < bound_.size(); ++i) {
    ShowValue(Control(bound_[i].field.control), values[i]);
  }
}

// What the controls show once filled is the baseline of Set: a field counts as changed when the
// user acted on its control or its value differs from this (a dependent control the form itself
// changes later counts too). Anything filled in by the program before now is not the user's.
void TBlockParaForm::RememberShownValues() {
  shown_.clear();
  for (const BoundField& field : bound_) {
    QWidget* control = Control(field.field.control);
    ForgetUserChoice(control);
    shown_.push_back(ValueOf(control));
  }
  notShownExactly_ = FieldsNotShownExactly(bound_, buffer_);
  ShowKeptAsRead();
}

std::string TBlockParaForm::FieldCaption(std::string_view control) const {
  const std::string suffix(control.substr(std::min<std::size_t>(3, control.size())));
  if (auto* label = findChild<QLabel*>(Q("lbl" + suffix))) {
    const std::string text = CaptionWithoutColon(label->text().toStdString());
    if (!text.empty()) return text;
  }
  if (auto* group = qobject_cast<QGroupBox*>(Control(control))) {
    const std::string text = CaptionWithoutColon(group->title().toStdString());
    if (!text.empty()) return text;
  }
  return suffix;
}

// Names the fields whose stored value the form shows by a stand-in: they are written back as
// read unless the user picks a value for them.
void TBlockParaForm::ShowKeptAsRead() {
  if (notShownExactly_.empty()) return;
  std::string names;
  for (const std::string& control : notShownExactly_) {
    names += (names.empty() ? "" : ", ") + FieldCaption(control);
    WriteDebugLog("T_frmParaSet_" + name_ + ": " + control + " holds a value the form cannot show");
  }
  if (lblKeptAsRead_ == nullptr) {
    lblKeptAsRead_ = new QLabel(this);
    lblKeptAsRead_->setObjectName("lblKeptAsRead");
    lblKeptAsRead_->setWordWrap(true);
    if (auto* box = qobject_cast<QBoxLayout*>(layout())) {
      // Above the buttons where they close the form's layout, else at its end.
      box->insertWidget(box->count() > 1 ? box->count() - 1 : box->count(), lblKeptAsRead_);
    }
  }
  lblKeptAsRead_->setText(Q(ParaText("FormParaSet_Block_lblKeptAsRead") + " " + names));
  lblKeptAsRead_->show();
}

void TBlockParaForm::ReplacePrintSetting() {
  std::vector<FieldValue> values;
  std::vector<bool> changed;
  for (std::size_t i = 0; i < bound_.size(); ++i) {
    QWidget* control = Control(bound_[i].field.control);
    const bool byUser = ChangedByUser(control);
    // The exit correction of an edit the user changed but did not leave before Set.
    if (auto* edit = qobject_cast<QLineEdit*>(control); edit != nullptr && byUser) {
      CorrectEditNow(edit);
    }
    values.push_back(ValueOf(control));
    changed.push_back(byUser || i >= shown_.size() || values.back() != shown_[i]);
  }
  for (const std::string& control : EncodeForm(bound_, values, buffer_, changed)) {
    WriteDebugLog("T_frmParaSet_" + name_ + ": " + control + " kept its stored bytes");
  }
}

void TBlockParaForm::btnSetClick() {
  if (!readOk_) return;  // the buffer holds nothing the printer sent
  if (!CheckBeforeSet()) return;
  ReplacePrintSetting();
  // The write runs away from the window thread over one session; a failed open is reported as
  // the block write reports it.
  ParamBlock block = buffer_;
  bool written = false;
  int openFailure = kResultOk;
  RunExchange(this, ParaBusyText("_Busy_WriteSettings", name_), [&] {
    PrinterSession session(SessionLibrary::Tspl);
    if (!session.IsOpen()) {
      openFailure = session.Failure().code;
      return;
    }
    written = exchange_.Write && exchange_.Write(block);
  });
  buffer_ = block;  // with the checksum the write stored
  if (openFailure != kResultOk) ErrorBoxWithCodeFirst("_Err_OpenPort", openFailure);
  if (written) {
    AfterWrite();
    InformationBox(ParaText("_ParaSet_OK"));
  } else {
    ErrorBox(ParaText("_Err_ParaSet"));
  }
  done(written ? QDialog::Accepted : QDialog::Rejected);
}

void TBlockParaForm::btnCloseClick() { reject(); }

std::vector<BoundField> TBlockParaForm::ProfileFields() const {
  ItemEnvironment env;
  env.protocols = protocols_;
  env.text = [](std::string_view key) { return ProfileText(key); };
  ComboItems speeds;
  FillSpeedList(speeds, speedModel_, context_);
  env.speeds = speeds.items;
  return BindFormFields(*spec_, env, active_);
}

std::vector<ProfileSetting> TBlockParaForm::ProfileSettings() {
  const std::vector<BoundField> english = ProfileFields();
  std::vector<ProfileSetting> settings;
  for (std::size_t i = 0; i < bound_.size() && i < english.size(); ++i) {
    const std::string name(bound_[i].field.control);
    QWidget* control = Control(name);
    const bool byUser = ChangedByUser(control);
    // What Set would write: an edit the user changed but did not leave is corrected first.
    if (auto* edit = qobject_cast<QLineEdit*>(control); edit != nullptr && byUser) {
      CorrectEditNow(edit);
    }
    const FieldValue value = ValueOf(control);
    const bool changed = byUser || i >= shown_.size() || value != shown_[i];
    const bool standIn = std::find(notShownExactly_.begin(), notShownExactly_.end(), name) !=
                         notShownExactly_.end();
    if (standIn && !changed) continue;  // Set keeps its stored bytes; the form cannot name them
    settings.push_back({FieldSettingName(english[i].field),
                        ShownText(english[i].field, value, english[i].items)});
  }
  return settings;
}

std::string TBlockParaForm::CheckProfileSettings(const std::vector<ProfileSetting>& settings) const {
  std::vector<std::string> assignments;
  for (const ProfileSetting& setting : settings) assignments.push_back(setting.name + "=" + setting.value);
  // The same checks as a typed change; the copy of the block only takes the trial.
  ParamBlock trial = buffer_;
  const ApplyResult result = ApplySettings(ProfileFields(), assignments, trial);
  return result.ok ? std::string() : result.error;
}

ProfileFill TBlockParaForm::FillProfileSettings(const std::vector<ProfileSetting>& settings) {
  const std::vector<BoundField> english = ProfileFields();
  ProfileFill fill;
  // In the form's order, so a mode is chosen before the fields it unlocks.
  for (std::size_t i = 0; i < bound_.size() && i < english.size(); ++i) {
    const std::string name = FieldSettingName(english[i].field);
    const auto setting = std::find_if(settings.begin(), settings.end(),
                                      [&name](const ProfileSetting& s) { return s.name == name; });
    if (setting == settings.end()) continue;
    const std::optional<FieldValue> value =
        ParseShownText(english[i].field, setting->value, english[i].items);
    if (!value) continue;  // checked before: does not happen
    QWidget* control = Control(bound_[i].field.control);
    if (!ChangeableOnForm(control, this)) {
      if (ValueOf(control) != *value) fill.locked.push_back(name);
      continue;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      // Typed over, as the user would: the edit counts as changed and its rules apply.
      edit->selectAll();
      if (value->text.empty()) {
        edit->del();
      } else {
        edit->insert(Q(value->text));
      }
    } else {
      ShowValue(control, *value);
      control->setProperty(kUserChose, true);
    }
    ++fill.filled;
  }
  return fill;
}

void TBlockParaForm::Timer1Timer() {
  Timer1_->stop();
  reject();
}

}  // namespace tarq
