/*
 * Implements the shared numbered-key form TNumberedKeyForm and the M14 form built on it. The base
 * builds the key layout for the form kind, model and setkey group, reads all keys through the
 * exchange on show, fills the matching controls, keeps the read values as baseline_ and names the
 * keys that could not be read. Set goes through WriteSettings to WriteKeys, which plans writes
 * against baseline_ and the shown values, so only differing keys are sent and an unchanged form is
 * closed without any exchange. Settings profiles are served through ProfileButtons callbacks that
 * capture, check and fill values, translating combo items between shown and profile texts.
 * T_frmParaSet_M14 lays out its rows, sets texts and font, then places the rows.
 */
#include "params/forms/FormParaSet_M14.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <iterator>
#include <tuple>

#include "core/DebugLog.h"
#include "core/mdlGlobalVar.h"
#include "core/MessageBoxes.h"
#include "device/mdlCommands.h"
#include "device/mdlDevBasePrt.h"
#include "params/BlockField.h"
#include "params/BlockFormRules.h"
#include "params/FieldRules.h"
#include "params/forms/ParaFormTexts.h"
#include "params/NumberedKeys.h"
#include "ui/EditRules.h"
#include "ui/ExchangeRunner.h"
#include "ui/LanguageFont.h"
#include "ui/QtText.h"
#include "ui/WidgetRowControl.h"

namespace tarq {

namespace {

namespace key = numbered_key;


// Left inset of the rows and of the Bluetooth page, and the top of the first row.
constexpr int kRowLeft = 8;
constexpr int kFirstRowTop = 8;

// Text source handed to NumberedLayoutFor so that the combo items come out in the shown language.
std::string Text(std::string_view key) { return ParaText(key); }

}  // namespace

// --- The shared part ---

TNumberedKeyForm::TNumberedKeyForm(const char* objectName, NumberedForm kind, ModelContext context,
                                   NumberedKeyExchange exchange, QWidget* parent)
    : TParaFormDialog(parent), kind_(kind), context_(std::move(context)), x_(std::move(exchange)) {
  setObjectName(objectName);
  // Without a SetkeyGroup callback the layout is built for group 1.
  const std::uint8_t group = x_.SetkeyGroup ? x_.SetkeyGroup() : 1;
  layout_ = NumberedLayoutFor(kind_, context_, group, Text);
  // Whether the layout takes the release-paper key decides the support note and whether its combo
  // can be changed.
  releaseCapable_ = layout_.Takes(key::kReleasePaper);
  btnSet_ = new QPushButton(Q(ParaText("_Set")), this);
  btnSet_->setObjectName("btnSet");
  btnClose_ = new QPushButton(Q(ParaText("_Close")), this);
  btnClose_->setObjectName("btnClose");
  connect(btnSet_, &QPushButton::clicked, this, &TNumberedKeyForm::btnSetClick);
  connect(btnClose_, &QPushButton::clicked, this, &TNumberedKeyForm::btnCloseClick);
  lblUnread_ = new QLabel(this);
  lblUnread_->setObjectName("lblUnread");
  lblUnread_->setWordWrap(true);
  lblUnread_->setStyleSheet("color: #a00000");
  lblUnread_->hide();
  ProfileFormAccess access;
  access.family = "numbered";
  access.form = kind_ == NumberedForm::M14 ? "M14" : "M01P";
  access.model = context_.listedName.empty() ? context_.baseName : context_.listedName;
  // Profile actions are only offered after a complete, opened read with Set still enabled.
  access.ready = [this] { return read_.opened && read_.complete && btnSet_->isEnabled(); };
  access.firmware = [this] {
    return AskFirmwareOnce(this, x_.Firmware, ParaBusyText("_Busy_ReadSettings", S(this->objectName())),
                           &firmware_);
  };
  // The profile callbacks capture this, so they must not outlive the form.
  access.capture = [this] { return ProfileSettings(); };
  access.check = [this](const std::vector<ProfileSetting>& s) { return CheckProfileSettings(s); };
  access.fill = [this](const std::vector<ProfileSetting>& s) { return FillProfileSettings(s); };
  profile_ = new ProfileButtons(this, std::move(access));
}

TNumberedKeyForm::~TNumberedKeyForm() = default;

void TNumberedKeyForm::btnSetClick() {
  if (!btnSet_->isEnabled()) return;  // nothing was read: nothing is written
  WriteSettings();
}

// Close writes nothing.
void TNumberedKeyForm::btnCloseClick() { reject(); }

QLabel* TNumberedKeyForm::NewLabel(QWidget* parent, const char* objectName,
                                   const std::string& text) {
  auto* label = new QLabel(Q(text), parent);
  label->setObjectName(objectName);
  return label;
}

QComboBox* TNumberedKeyForm::NewCombo(QWidget* parent, const char* objectName,
                                      const std::vector<std::string>& items) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(objectName);
  for (const std::string& item : items) combo->addItem(Q(item));
  return combo;
}

QLineEdit* TNumberedKeyForm::NewNoteEdit(QWidget* parent, const char* objectName) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(objectName);
  // Note edits show text like a label but can hold text wider than the row, so FitNote widens them
  // and scrolls them back to the start.
  edit->setReadOnly(true);
  edit->setFrame(false);
  edit->setFocusPolicy(Qt::NoFocus);
  return edit;
}

void TNumberedKeyForm::CreateReleasePaper(QWidget* parent) {
  // The combo is filled from the layout's release-paper items, which reflect the model, not the
  // read.
  cmbReleasePaper_ = NewCombo(parent, "cmbReleasePaper");
  for (const std::string& item : layout_.items[key::kReleasePaper]) cmbReleasePaper_->addItem(Q(item));
  cmbReleasePaper_->setCurrentIndex(0);
  txtSupportRelease_ = NewNoteEdit(parent, "txtSupport_ReleasePaper");
  txtTipRelease_ = NewNoteEdit(parent, "txtTip_ReleasePaper");
  // The support note tells whether this model can release paper; the combo stays disabled when it
  // cannot.
  txtSupportRelease_->setText(
      Q(ParaText(releaseCapable_ ? "Lang_Pos_00010004_11" : "Lang_Pos_00010003_11")));
  cmbReleasePaper_->setEnabled(releaseCapable_);
  // Every selection change rewrites the tip, since it depends on whether the chosen item is the
  // one read.
  connect(cmbReleasePaper_, &QComboBox::currentIndexChanged, this, [this] { ShowReleaseTip(); });
}

void TNumberedKeyForm::FitReleaseTip() {
  // Wide enough for the longest tip: a timer entry instead of the one read.
  const std::string longest =
      ReleasePaperTip(false, S(cmbReleasePaper_->itemText(cmbReleasePaper_->count() - 1)),
                      [](std::string_view k) { return ParaText(k); });
  // The 16 pixels are padding: a tip measuring 200 pixels gets a minimum width of 216.
  txtTipRelease_->setMinimumWidth(txtTipRelease_->fontMetrics().horizontalAdvance(Q(longest)) + 16);
  FitNote(txtTipRelease_);
}

void TNumberedKeyForm::ShowReleaseTip() {
  // releaseReadIndex_ is only set by ShowRead from a stored reading, so the read wording appears
  // only for the item the printer reported.
  const bool isRead = cmbReleasePaper_->currentIndex() == releaseReadIndex_;
  txtTipRelease_->setText(Q(ReleasePaperTip(isRead, S(cmbReleasePaper_->currentText()),
                                            [](std::string_view k) { return ParaText(k); })));
  txtTipRelease_->setCursorPosition(0);
}

void TNumberedKeyForm::OptionalValueBox(const char* key, const std::string& label,
                                        const std::string& error) {
  // The key's text takes the label as its placeholder; a device error, if any, follows after a
  // blank line.
  std::string text = FillPlaceholders(ParaText(key), {label});
  if (!error.empty()) text += "\n\n" + error;
  InformationBox(text);
}

void TNumberedKeyForm::FitNote(QLineEdit* note) {
  const int needed = note->fontMetrics().horizontalAdvance(note->text()) + 16;
  // The width only grows: a note already wider than its text keeps its minimum width.
  note->setMinimumWidth(std::max(note->minimumWidth(), needed));
  note->setCursorPosition(0);
}

// Looks up each key's control by name, as combo, check box or line edit in that order; operator[]
// creates an entry even for a key without a control, so the result has one entry per table row,
// which FillProfileSettings relies on.
ShownKeys TNumberedKeyForm::CollectShown() const {
  ShownKeys shown;
  for (const NumberedKeyRow& keyRow : NumberedKeyTable(kind_)) {
    const QString name = Q(keyRow.control);
    ShownKey& value = shown[keyRow.code];
    if (const auto* combo = findChild<QComboBox*>(name)) {
      value.index = combo->currentIndex();
    } else if (const auto* check = findChild<QCheckBox*>(name)) {
      value.index = check->isChecked() ? 1 : 0;
    } else if (const auto* edit = findChild<QLineEdit*>(name)) {
      value.text = S(edit->text());
    }
  }
  return shown;
}

std::optional<std::string> TNumberedKeyForm::EncodedKey(std::uint16_t code) const {
  // The encoding is taken from all shown values because EncodeShownKey is given the whole set, not
  // just this key's control.
  return EncodeShownKey(layout_, code, CollectShown());
}

bool TNumberedKeyForm::KeyChanged(std::uint16_t code) const {
  // Compares against baseline_, so before a successful read no key has a baseline to match.
  return tarq::KeyChanged(baseline_, code, EncodedKey(code));
}

std::string TNumberedKeyForm::KeyLabel(std::uint16_t code) const {
  const NumberedKeyRow* keyRow = FindNumberedKey(kind_, code);
  // An unknown code gives an empty label.
  return keyRow ? ParaText(keyRow->labelKey) : std::string();
}

void TNumberedKeyForm::ReadKeys() {
  const std::string tag = S(objectName());
  // RunExchange returns false when the exchange did not finish, in which case the read is treated
  // as incomplete.
  const bool finished = RunExchange(this, ParaBusyText("_Busy_ReadSettings", tag),
                                    [&] { read_ = ReadNumberedKeys(x_, layout_, context_, tag); });
  if (!finished) read_.complete = false;  // cancelled: nothing of it is written back
  // Errors are reported in this order: the open failure text, the printer creation code, then the
  // port opening code.
  if (!read_.openFailure.empty()) ErrorBox(read_.openFailure);
  if (read_.createError != 0) ErrorBoxWithCode("_Err_CreatePrinter", read_.createError);
  if (read_.openPortError != 0) ErrorBoxWithCode("_Err_OpenPort", read_.openPortError);
  // Without an opened port no control is filled and Set stays disabled for the life of the form.
  if (!read_.opened) {
    btnSet_->setEnabled(false);  // nothing read: nothing to write back
    return;
  }
  ShowRead();
  for (const KeyNotice& notice : read_.notices) {
    // One box for each key that reported a notice, naming the key and adding its error.
    OptionalValueBox("Lang_All_00010011_11", NoticeLabel(notice.code), notice.error);
  }
  if (read_.readDataBox) ErrorBox(ParaText("_Err_ReadData"));
  // An incomplete read shows what was read but disables Set, which also turns off the profile
  // actions through access.ready.
  if (!read_.complete) btnSet_->setEnabled(false);
}

// The values read in their controls (a key not read leaves its control as it is), then the
// keys that could not be read or shown exactly named in lblUnread.
void TNumberedKeyForm::ShowRead() {
  // From here on the layout that came back with the read replaces the one built for the model.
  layout_ = read_.layout;
  for (const NumberedKeyRow& keyRow : NumberedKeyTable(kind_)) {
    const KeyReading* reading = read_.Find(keyRow.code);
    const QString name = Q(keyRow.control);
    if (auto* combo = findChild<QComboBox*>(name)) {
      // The items may follow the printer (the M14 speed range).
      const std::vector<std::string>& items = layout_.items[keyRow.code];
      std::vector<std::string> shownItems;
      for (int i = 0; i < combo->count(); ++i) shownItems.push_back(S(combo->itemText(i)));
      // Only the print speed list is rebuilt, and only when the items the read returned differ
      // from those shown.
      if (keyRow.code == key::kPrintSpeed && shownItems != items) {
        combo->clear();
        for (const std::string& item : items) combo->addItem(Q(item));
      }
      if (reading == nullptr || !reading->stored) continue;
      // at throws when a stored reading has no shown entry, so ReadNumberedKeys must give every
      // stored key one.
      const int index = read_.shown.at(keyRow.code).index;
      // A negative index means the stored value has no item in the list; the combo keeps its
      // choice.
      if (index >= 0 && index != combo->currentIndex()) combo->setCurrentIndex(index);
      // The first stored byte is written as a decimal string, so byte 2 becomes "2"; only when
      // releaseList knows that name does the shown index count as the read item; the stored value
      // must not be empty.
      if (keyRow.code == key::kReleasePaper && index >= 0 &&
          ValueOfName(layout_.releaseList,
                      std::to_string(static_cast<unsigned char>((*reading->stored)[0])))) {
        releaseReadIndex_ = index;
      }
    } else if (reading == nullptr || !reading->stored) {
      continue;
    } else if (auto* check = findChild<QCheckBox*>(name)) {
      check->setChecked(read_.shown.at(keyRow.code).index == 1);
    } else if (auto* edit = findChild<QLineEdit*>(name)) {
      edit->setText(Q(read_.shown.at(keyRow.code).text));
    }
  }
  // The tip is refreshed when the release key was read, after releaseReadIndex_ may have changed.
  if (read_.Find(key::kReleasePaper) != nullptr) ShowReleaseTip();
  baseline_ = BaselineOf(read_);
  // The unread keys are the ones left out of profiles unless the user changed them.
  unreadCodes_ = UnreadKeys(read_, baseline_);
  std::string names;
  // Labels are joined without their trailing colons, so "Density:" and "Speed:" become "Density,
  // Speed".
  for (std::uint16_t code : unreadCodes_) names += (names.empty() ? "" : ", ") + Bare(KeyLabel(code));
  lblUnread_->setText(Q(FillPlaceholders(ParaText("FormParaSet_lblUnread"), {names})));
  // The notice is hidden when every key was read.
  lblUnread_->setVisible(!unreadCodes_.empty());
}

void TNumberedKeyForm::WriteKeys(const char* successKey) {
  const std::vector<KeyWrite> writes = PlanKeyWrites(layout_, baseline_, CollectShown());
  if (writes.empty()) {
    // An empty plan closes the form as accepted, without opening the port or resetting anything.
    accept();  // nothing to write: no restart either
    return;
  }
  const std::string tag = S(objectName());
  NumberedWriteResult result;
  RunExchange(this, ParaBusyText("_Busy_WriteSettings", tag),
              [&] { result = WriteNumberedKeys(x_, kind_, writes, tag); });
  if (!result.openFailure.empty()) ErrorBox(result.openFailure);
  // Without an opened port the form closes as rejected; nothing was written.
  if (!result.opened) {
    reject();
    return;
  }
  for (const KeyNotice& notice : result.notices) {
    // Each key that reported a notice while writing gets its own box before the overall result.
    OptionalValueBox("Lang_All_00010013_11", NoticeLabel(notice.code), notice.error);
  }
  // A failed write shows one error and closes the form as rejected; otherwise the caller's success
  // text is shown and the form is accepted.
  if (result.failed) {
    ErrorBox(ParaText("_Err_ParaSet"));
    reject();
    return;
  }
  InformationBox(ParaText(successKey));
  accept();
}

std::string TNumberedKeyForm::Bare(std::string label) {
  // Trimming comes first, so "Speed :" becomes "Speed " with its inner blank kept.
  label = S(Q(label).trimmed());
  // The two marks are tried once each, in this order, so "Name:：" loses only the full-width colon.
  for (const char* colon : {":", "\xEF\xBC\x9A"}) {  // ":" and the full-width colon
    const std::string mark(colon);
    if (label.size() >= mark.size() && label.compare(label.size() - mark.size(), mark.size(), mark) == 0) {
      label.erase(label.size() - mark.size());
    }
  }
  return label;
}

void TNumberedKeyForm::FinishSize() {
  ApplyLanguageFont(this);
  // Debug mode keeps the designed size.
  if (!context_.debugMode) adjustSize();
}

// --- Settings profiles ---

std::vector<ProfileSetting> TNumberedKeyForm::ProfileSettings() {
  // What Set would write: an edit the user changed but did not leave is corrected first.
  for (const NumberedKeyRow& keyRow : NumberedKeyTable(kind_)) {
    // CorrectEditNow is applied to every edit in the table, so the profile holds corrected
    // numbers.
    if (auto* edit = findChild<QLineEdit*>(Q(keyRow.control))) CorrectEditNow(edit);
  }
  // Two layouts with the same group: one in the shown texts and one in profile texts, so combo
  // values are stored in profile wording regardless of the language shown.
  const NumberedLayout shownItems = NumberedLayoutFor(kind_, context_, layout_.group, Text);
  const NumberedLayout englishItems = NumberedLayoutFor(kind_, context_, layout_.group,
                                                        [](std::string_view k) { return ProfileText(k); });
  const ShownKeys shown = CollectShown();
  std::vector<ProfileSetting> settings;
  for (const NumberedKeyRow& keyRow : NumberedKeyTable(kind_)) {
    // Keys without a profile field, or not taken by this layout, never appear in a profile.
    if (keyRow.field.empty() || !layout_.Takes(keyRow.code)) continue;
    const bool unread = std::find(unreadCodes_.begin(), unreadCodes_.end(), keyRow.code) != unreadCodes_.end() ||
                        baseline_.find(keyRow.code) == baseline_.end();
    // A value that was never read is only saved when the user changed it.
    if (unread && !KeyChanged(keyRow.code)) continue;
    std::string value = ShownKeyText(layout_, keyRow.code, shown);
    const auto from = shownItems.items.find(keyRow.code);
    const auto to = englishItems.items.find(keyRow.code);
    if (from != shownItems.items.end() && to != englishItems.items.end()) {
      // When both layouts list the key, the shown item is swapped for the same position's profile
      // text.
      value = TranslatedItem(from->second, to->second, value);
    }
    settings.push_back({std::string(keyRow.field), value});
  }
  return settings;
}

std::string TNumberedKeyForm::ParseProfile(
    const std::vector<ProfileSetting>& settings,
    std::vector<std::pair<const NumberedKeyRow*, ShownKey>>* values) const {
  // Returns the first problem as text, or an empty string when every setting is accepted; accepted
  // values are appended to values in the order of the settings.
  const NumberedLayout shownItems = NumberedLayoutFor(kind_, context_, layout_.group, Text);
  const NumberedLayout englishItems = NumberedLayoutFor(kind_, context_, layout_.group,
                                                        [](std::string_view k) { return ProfileText(k); });
  for (const ProfileSetting& setting : settings) {
    const NumberedKeyRow* keyRow = nullptr;
    std::vector<std::string> names;
    for (const NumberedKeyRow& row : NumberedKeyTable(kind_)) {
      if (row.field.empty() || !layout_.Takes(row.code)) continue;
      names.emplace_back(row.field);
      if (row.field == setting.name) keyRow = &row;
    }
    // The unknown-setting text lists the fields this form accepts, rebuilt for each setting.
    if (keyRow == nullptr) return UnknownSettingText(setting.name, names);
    const std::string refused =
        setting.name + ": \"" + setting.value + "\" is not a value this form takes";
    const std::string& value = setting.value;
    ShownKey parsed;
    const QString control = Q(keyRow->control);
    if (findChild<QComboBox*>(control) != nullptr) {
      std::string text = value;
      const auto from = englishItems.items.find(keyRow->code);
      const auto to = shownItems.items.find(keyRow->code);
      if (from != englishItems.items.end() && to != shownItems.items.end()) {
        // Profile wording is turned back into shown wording before it is looked up in the items.
        text = TranslatedItem(from->second, to->second, text);
      }
      const auto items = layout_.items.find(keyRow->code);
      // A value must match one of the items of the current layout exactly; its position becomes
      // the combo index.
      if (items == layout_.items.end()) return refused;
      const auto at = std::find(items->second.begin(), items->second.end(), text);
      if (at == items->second.end()) return refused;
      parsed.index = static_cast<int>(at - items->second.begin());
    } else if (findChild<QCheckBox*>(control) != nullptr) {
      // Check boxes take exactly "0" or "1"; "true" or " 1" are refused.
      if (value != "0" && value != "1") return refused;
      parsed.index = value == "1" ? 1 : 0;
    } else {
      switch (keyRow->code) {
        case key::kBluetoothName:
          // A longer name the printer held is written back whole, up to the key's length.
          if (value.empty() || value.size() > static_cast<std::size_t>(keyRow->writeLength) ||
              !TextPassesFilter(KeyFilter::BluetoothName, value)) {
            return setting.name + ": 1 to " + std::to_string(keyRow->writeLength) +
                   " characters 33-126 except the double quote, no blanks";
          }
          break;
        case key::kBluetoothPin:
          // Both the character filter and the length rule must pass.
          if (!TextPassesFilter(KeyFilter::BluetoothPin, value) || !BluetoothPinLengthValid(value)) {
            return setting.name + ": exactly 4 digits";
          }
          break;
        case key::kStopPosition: {
          // The allowed range depends on the form kind: the M14 range for M14, the other one
          // otherwise.
          const WholeRange range = kind_ == NumberedForm::M14 ? kRangeTen : kRangeNinetyNine;
          const std::optional<long long> n = WholeNumber(value);
          if (!n || *n < range.low || *n > range.high) return refused;
          break;
        }
        case key::kBlackMarkHeight:
          // Black-mark heights must pass BlackMarkHeight as they are.
          if (!BlackMarkHeight(value)) return refused;
          break;
        default:
          break;
      }
      // Edit values are kept as given, without correction.
      parsed.text = value;
    }
    values->emplace_back(keyRow, parsed);
  }
  return {};
}

std::string TNumberedKeyForm::CheckProfileSettings(const std::vector<ProfileSetting>& settings) const {
  std::vector<std::pair<const NumberedKeyRow*, ShownKey>> values;
  // Only the message is returned; the parsed values are thrown away.
  return ParseProfile(settings, &values);
}

ProfileFill TNumberedKeyForm::FillProfileSettings(const std::vector<ProfileSetting>& settings) {
  std::vector<std::pair<const NumberedKeyRow*, ShownKey>> values;
  ProfileFill fill;
  // Any problem leaves every control as it was and returns an empty fill.
  if (!ParseProfile(settings, &values).empty()) return fill;
  const ShownKeys now = CollectShown();
  for (const auto& [keyRow, value] : values) {
    const QString name = Q(keyRow->control);
    auto* control = findChild<QWidget*>(name);
    // now has an entry for every table row, so at does not throw here.
    const ShownKey& shown = now.at(keyRow->code);
    // Edits are compared by text, combos and check boxes by index.
    const bool same = qobject_cast<QLineEdit*>(control) != nullptr ? shown.text == value.text
                                                                   : shown.index == value.index;
    if (same) {  // already so
      ++fill.filled;
      continue;
    }
    // A control that cannot be changed on this form is reported as locked and left alone.
    if (!ChangeableOnForm(control, this)) {
      fill.locked.emplace_back(keyRow->field);
      continue;
    }
    if (auto* combo = qobject_cast<QComboBox*>(control)) {
      combo->setCurrentIndex(value.index);
    } else if (auto* check = qobject_cast<QCheckBox*>(control)) {
      check->setChecked(value.index == 1);
    } else if (auto* edit = qobject_cast<QLineEdit*>(control)) {
      edit->setText(Q(value.text));
    }
    // filled counts values already in place as well as those set here.
    ++fill.filled;
  }
  return fill;
}

// --- T_frmParaSet_M14 ---

T_frmParaSet_M14::T_frmParaSet_M14(ModelContext context, NumberedKeyExchange exchange,
                                   QWidget* parent)
    : TNumberedKeyForm("T_frmParaSet_M14", NumberedForm::M14, std::move(context), std::move(exchange),
                       parent) {
  // Initial state, then the rows, texts, font and the Bluetooth page.
  codePageSettable_ = layout_.Takes(key::kCodePage);
  // Both flags come from the layout and must be set before FormCreate, which uses
  // codePageSettable_ for the code page row.
  bluetooth_ = layout_.Takes(key::kBluetoothName);
  FormCreate();
  InitLanguage();
  ApplyLanguageFont(this);
  PlaceRows();
  // The second tab is never shown; the Bluetooth tab only for models whose layout takes the
  // Bluetooth name.
  PageControl1_->setTabVisible(1, false);
  PageControl1_->setTabVisible(2, bluetooth_);
  PageControl1_->setCurrentIndex(0);
  if (!context_.debugMode) adjustSize();
}

T_frmParaSet_M14::~T_frmParaSet_M14() {
  // rows_ keeps pointers into rowControls_, so it is emptied here, before any member is destroyed.
  rows_.Clear();
}

void T_frmParaSet_M14::AddRow(const char* name, bool visible,
                              std::initializer_list<QWidget*> widgets) {
  auto* row = new QWidget(tabsUserPara_);
  row->setObjectName(QString("pnlRow") + name);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(4);
  for (QWidget* widget : widgets) line->addWidget(widget);
  line->addStretch(1);
  QWidget* first = *widgets.begin();
  // The code page row starts with a note edit rather than a label, so it is counted among the
  // labels to get the common width.
  if (qobject_cast<QLabel*>(first) || first == edtlbl_Codepage_) rowLabels_.push_back(first);
  TObj_Ult_PrtPara* entry = rows_.Add();
  entry->Name = name;
  entry->Visible = visible;
  rowControls_.push_back(std::make_unique<WidgetRowControl>(row));
  // As in every AddRow call, the row control is pushed beside its entry so that both lists keep
  // one index per row.
  entry->AddControl(rowControls_.back().get());
}

void T_frmParaSet_M14::FormCreate() {
  PageControl1_ = new QTabWidget(this);
  PageControl1_->setObjectName("PageControl1");
  tabsUserPara_ = new QWidget;
  tabsUserPara_->setObjectName("tabsUserPara");
  tabsUserPara2_ = new QWidget;
  tabsUserPara2_->setObjectName("tabsUserPara2");
  tabsUserParaBt_ = new QWidget;
  tabsUserParaBt_->setObjectName("tabsUserParaBt");
  PageControl1_->addTab(tabsUserPara_, QString());
  PageControl1_->addTab(tabsUserPara2_, QString());
  PageControl1_->addTab(tabsUserParaBt_, QString());

  // The Bluetooth page.
  gpbBT_ = new QGroupBox(tabsUserParaBt_);
  gpbBT_->setObjectName("gpbBT");
  gpbBT_->move(kRowLeft, kFirstRowTop);
  auto* bt = new QGridLayout(gpbBT_);
  txtBTName_ = new QLineEdit(gpbBT_);
  txtBTName_->setObjectName("txtBTName");
  // Typing is held to 10 characters; a longer name the printer holds is shown whole.
  InstallTypingLimit(txtBTName_, 10);
  // The filter limits the characters typed; the length rule is checked separately.
  InstallKeyFilter(txtBTName_, KeyFilter::BluetoothName);
  txtBTPWD_ = new QLineEdit(gpbBT_);
  txtBTPWD_->setObjectName("txtBTPWD");
  InstallTypingLimit(txtBTPWD_, 4);
  InstallKeyFilter(txtBTPWD_, KeyFilter::BluetoothPin);
  chkSimplePairing_ = new QCheckBox(gpbBT_);
  chkSimplePairing_->setObjectName("chkSimplePairing");
  bt->addWidget(NewLabel(gpbBT_, "lblBTName"), 0, 0);
  bt->addWidget(txtBTName_, 0, 1);
  bt->addWidget(NewLabel(gpbBT_, "lblBTNameLen"), 0, 2);
  bt->addWidget(NewLabel(gpbBT_, "lblBTPWD"), 1, 0);
  bt->addWidget(txtBTPWD_, 1, 1);
  bt->addWidget(NewLabel(gpbBT_, "lblBTPWDLen"), 1, 2);
  bt->addWidget(chkSimplePairing_, 2, 0, 1, 3);
  auto* btPage = new QVBoxLayout(tabsUserParaBt_);
  btPage->setContentsMargins(kRowLeft, kFirstRowTop, kRowLeft, kFirstRowTop);
  btPage->addWidget(gpbBT_);
  btPage->addStretch(1);

  // The parameter rows.
  std::vector<std::string> density;
  // Density offers 0 to 15, sixteen items whose index is the value's position.
  for (int i = 0; i <= 15; ++i) density.push_back(std::to_string(i));
  cmbDensity_ = NewCombo(tabsUserPara_, "cmbDensity", density);
  // Three blank items whose texts InitLanguage fills, so InitLanguage must follow FormCreate.
  cmbDetectMode_ = NewCombo(tabsUserPara_, "cmbDetectMode", {"", "", ""});
  // These items come from the model layout; ShowRead may replace them with the ones the read
  // returns.
  cmbPrintSpeed_ = NewCombo(tabsUserPara_, "cmbPrintSpeed", layout_.items[key::kPrintSpeed]);
  txtPrintToStop_ = new QLineEdit(tabsUserPara_);
  txtPrintToStop_->setObjectName("txtPrintToStop");
  // At most three characters, signed digits only, and the value is brought into range when the
  // edit is left.
  InstallTypingLimit(txtPrintToStop_, 3);
  txtPrintToStop_->setMaximumWidth(60);
  InstallKeyFilter(txtPrintToStop_, KeyFilter::SignedNumber);
  InstallExitCorrection(txtPrintToStop_, kRangeTen);
  CreateReleasePaper(tabsUserPara_);
  edtlbl_Codepage_ = NewNoteEdit(tabsUserPara_, "edtlbl_Codepage");
  cmbCodepage_ = NewCombo(tabsUserPara_, "cmbCodepage", layout_.items[key::kCodePage]);

  AddRow("Density", true, {NewLabel(tabsUserPara_, "lblDensity"), cmbDensity_});
  AddRow("DetectMode", true, {NewLabel(tabsUserPara_, "lblDetectMode"), cmbDetectMode_});
  AddRow("PrintSpeed", true, {NewLabel(tabsUserPara_, "lblPrintSpeed"), cmbPrintSpeed_});
  AddRow("PrintToStop", true,
         {NewLabel(tabsUserPara_, "lblPrintToStop"), txtPrintToStop_,
          NewLabel(tabsUserPara_, "lblPrintToStopRange", "(-10~10)mm")});
  AddRow("ReleasePaper", true,
         {NewLabel(tabsUserPara_, "lblReleasePaper"), cmbReleasePaper_, txtSupportRelease_});
  AddRow("ReleaseTip", true, {txtTipRelease_});
  // The code page row is hidden when the layout does not take the code page key.
  AddRow("Codepage", codePageSettable_, {edtlbl_Codepage_, cmbCodepage_});

  auto* buttons = new QHBoxLayout;
  // Profile buttons sit on the left, Set and Close on the right.
  profile_->AddTo(buttons);
  buttons->addStretch(1);
  buttons->addWidget(btnSet_);
  buttons->addWidget(btnClose_);
  auto* form = new QVBoxLayout(this);
  form->addWidget(PageControl1_);
  // The unread-keys notice sits between the pages and the buttons and stays hidden until a read
  // leaves keys unread.
  form->addWidget(lblUnread_);
  form->addLayout(buttons);
}

void T_frmParaSet_M14::InitLanguage() {
  setWindowTitle(Q(ParaText("Lang_All_00210091_11")));
  const QString pages = Q(ParaText("_ParaSet"));
  PageControl1_->setTabText(0, pages);
  PageControl1_->setTabText(1, pages);
  PageControl1_->setTabText(2, Q(ParaText("Lang_All_00210129_51")));
  gpbBT_->setTitle(Q(ParaText("_BTSet")));
  struct Caption {
    const char* object;
    const char* key;
  };
  constexpr Caption kCaptions[] = {
      {"lblBTName", "_BTName"},
      {"lblBTNameLen", "FormParaSet_M17_lblBTNameLen"},
      {"lblBTPWD", "_BTPWD"},
      {"lblBTPWDLen", "FormParaSet_M50_lblBTPWDLen"},
      {"lblDensity", "FormParaSet_M01_lblDensity"},
      {"lblDetectMode", "FormParaSet_M13_lblDetectMode"},
      {"lblPrintSpeed", "FormParaSet_M02_lblPrintSpeed"},
      {"lblPrintToStop", "FormParaSet_M01_lblPrintToStop"},
      {"lblReleasePaper", "Lang_All_00210024_11"},
  };
  for (const Caption& caption : kCaptions) {
    // Captions whose label does not exist are skipped.
    if (auto* label = findChild<QLabel*>(caption.object)) label->setText(Q(ParaText(caption.key)));
  }
  chkSimplePairing_->setText(Q(ParaText("FormParaSet_M17_chkSimplePairing")));
  for (int i = 0; i < 3; ++i) {
    cmbDetectMode_->setItemText(
        i, Q(ParaText("FormParaSet_M13_cmbDetectMode_Item" + std::to_string(i + 1))));
  }
  edtlbl_Codepage_->setText(Q(ParaText("Lang_All_00210218_11") + ParaText("Lang_All_00010002_11")));
  // Before any read this shows the tip for item 0 with the not-read wording.
  ShowReleaseTip();
}

// The rows take their heights from their texts and font, so they are placed after both are set.
void T_frmParaSet_M14::PlaceRows() {
  // The notes are widened first, since their widths enter the row widths measured below.
  FitNote(txtSupportRelease_);
  FitReleaseTip();
  int labelWidth = 0;
  for (QWidget* label : rowLabels_) {
    // A line edit's size hint does not follow its text, so the code page note is measured by its
    // text plus 8 pixels.
    const int width = label == edtlbl_Codepage_
                          ? edtlbl_Codepage_->fontMetrics().horizontalAdvance(edtlbl_Codepage_->text()) + 8
                          : label->sizeHint().width();
    labelWidth = std::max(labelWidth, width);
  }
  // Unlike a minimum width, the fixed width keeps every control starting at the same x.
  for (QWidget* label : rowLabels_) label->setFixedWidth(labelWidth);
  int width = 0;
  for (std::size_t i = 0; i < rows_.Count(); ++i) {
    QWidget* row = rowControls_[i]->Widget();
    row->adjustSize();
    rows_.Row(i).Height = row->sizeHint().height();
    width = std::max(width, row->sizeHint().width());
  }
  for (std::size_t i = 0; i < rows_.Count(); ++i) {
    rowControls_[i]->Widget()->setGeometry(kRowLeft, 0, width, rows_.Row(i).Height);
  }
  // The rows start where the Bluetooth group starts on its page.
  const int bottom = rows_.LayOut(kFirstRowTop);
  // Debug mode keeps the designed page size.
  if (!context_.debugMode) tabsUserPara_->setMinimumSize(width + 2 * kRowLeft, bottom);
}

// Reading starts each time the form is shown.
void T_frmParaSet_M14::FormShow() { ReadKeys(); }

void T_frmParaSet_M14::WriteSettings() {
  CorrectEditNow(txtPrintToStop_);  // only when the user changed it
  // The PIN rule is for a PIN the user typed; one the printer reported goes back as it was.
  const std::string pin = S(txtBTPWD_->text().trimmed());
  // A 5-character PIN the user typed stops here with an error and the form stays open; the length
  // counts bytes after trimming.
  if (bluetooth_ && KeyChanged(key::kBluetoothPin) && pin.size() != 4) {
    ErrorBox(ParaText("_Err_BTPWD_Len"));
    return;
  }
  // The success text key is passed to WriteKeys, which shows it only after a write without
  // failure.
  WriteKeys("_ParaSet_OK");
}

}  // namespace tarq
