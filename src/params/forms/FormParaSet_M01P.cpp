#include "params/forms/FormParaSet_M01P.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <iterator>
#include <tuple>

#include "core/mdlGlobalVar.h"
#include "core/MessageBoxes.h"
#include "core/Settings.h"
#include "params/BlockField.h"
#include "params/FieldRules.h"
#include "params/forms/ParaFormTexts.h"
#include "ui/EditRules.h"
#include "ui/LanguageFont.h"
#include "ui/QtText.h"

namespace tarq {

namespace {

namespace key = numbered_key;


std::vector<std::string> Numbers(int low, int high) {
  std::vector<std::string> items;
  for (int n = low; n <= high; ++n) items.push_back(std::to_string(n));
  return items;
}

std::string Text(std::string_view key) { return ParaText(key); }

// Shows the entry of a name=value list the printer holds; a number not in the list leaves the
// combo as it is.
void SelectEntry(QComboBox* combo, const std::vector<std::string>& list, int number) {
  const std::optional<std::string> value = ValueOfName(list, std::to_string(number));
  if (!value) return;
  const int index = combo->findText(Q(*value), Qt::MatchExactly);
  if (index >= 0) combo->setCurrentIndex(index);
}

}  // namespace

T_frmParaSet_M01P::T_frmParaSet_M01P(ModelContext context, NumberedKeyExchange exchange,
                                     QWidget* parent)
    : TNumberedKeyForm("T_frmParaSet_M01P", std::move(context), std::move(exchange), parent) {
  setWindowIcon(QIcon(Q(Module().ProgramFolder + "icons/icon.ico")));
  reprintSettable_ = context_.permission && context_.permission("0125000001") == 1;
  paperTypeSettable_ = context_.permission && context_.permission("0121000001") == 1;
  blackMarkSettable_ = context_.permission && context_.permission("0140000001") == 1;
  stopRules_ = M01PStopRulesFor(context_);
  reprintList_ = M01PReprintList(Text);
  paperTypeList_ = M01PPaperTypeList(Text);
  FormCreate();
  InitLanguage();
  ApplyLanguageFont(this);
  for (QLineEdit* note : {txtTipRePrintSwitch_, txtTipPaperMode_, txtSupportRelease_,
                          txtSupportMinStudy_}) {
    FitNote(note);
  }
  FitReleaseTip();
  if (!context_.debugMode) adjustSize();
}

T_frmParaSet_M01P::~T_frmParaSet_M01P() = default;

void T_frmParaSet_M01P::FormCreate() {
  auto* panel = new QWidget(this);
  panel->setObjectName("pnlPara");
  auto* grid = new QGridLayout(panel);
  int row = 0;
  auto add = [&](const char* label, QWidget* control, QWidget* extra = nullptr) {
    grid->addWidget(NewLabel(panel, label), row, 0);
    grid->addWidget(control, row, 1);
    if (extra) grid->addWidget(extra, row, 2);
    ++row;
  };
  cmbBaudRate_ = NewCombo(panel, "cmbBaudRate", {"4800", "9600", "19200", "38400", "57600", "115200"});
  cmbDensity_ = NewCombo(panel, "cmbDensity", Numbers(0, 15));
  cmbBuzzerSound_ = NewCombo(panel, "cmbBuzzerSound", Numbers(0, 3));
  cmbBackLight_ = NewCombo(panel, "cmbBackLight", Numbers(0, 3));
  txtPrintToStop_ = new QLineEdit(panel);
  txtPrintToStop_->setObjectName("txtPrintToStop");
  const bool longEdit = context_.group && !context_.baseName.empty() &&
                        InModelList(context_.group("M01PLongStopEditModels"), context_.baseName);
  // Bounds typing only: a stored −50 is shown and written back whole.
  InstallTypingLimit(txtPrintToStop_, longEdit ? 3 : 2);
  InstallKeyFilter(txtPrintToStop_, KeyFilter::SignedNumber);
  InstallExitCorrection(txtPrintToStop_, kRangeNinetyNine);
  cmbPrintSpeed_ = NewCombo(panel, "cmbPrintSpeed", Numbers(5, 10));
  cmbRePrintSwitch_ = NewCombo(panel, "cmbRePrintSwitch", NameValueTexts(reprintList_));
  txtTipRePrintSwitch_ = NewNoteEdit(panel, "txtTip_RePrintSwitch");
  cmbPaperMode_ = NewCombo(panel, "cmbPaperMode", NameValueTexts(paperTypeList_));
  txtTipPaperMode_ = NewNoteEdit(panel, "txtTip_PaperMode");
  CreateReleasePaper(panel);
  txtMinStudyPaperLength_ = new QLineEdit(panel);
  txtMinStudyPaperLength_->setObjectName("txtMinStudyPaperLength");
  InstallTypingLimit(txtMinStudyPaperLength_, 3);
  InstallKeyFilter(txtMinStudyPaperLength_, KeyFilter::Number);
  txtSupportMinStudy_ = NewNoteEdit(panel, "txtSupport_MinStudyPaperLength");

  add("lblBaudRate", cmbBaudRate_);
  add("lblDensity", cmbDensity_);
  add("lblBuzzerSound", cmbBuzzerSound_);
  add("lblBackLight", cmbBackLight_);
  add("lblPrintToStop", txtPrintToStop_, NewLabel(panel, "lblPrintToStopRange", "(-99 - 99)"));
  add("lblPrintSpeed", cmbPrintSpeed_);
  add("lblRePrintSwitch", cmbRePrintSwitch_, txtTipRePrintSwitch_);
  add("lblPaperMode", cmbPaperMode_, txtTipPaperMode_);
  add("lblReleasePaper", cmbReleasePaper_, txtSupportRelease_);
  grid->addWidget(txtTipRelease_, row++, 0, 1, 3);
  add("lblMinStudyPaperLength", txtMinStudyPaperLength_, txtSupportMinStudy_);
  grid->setColumnStretch(2, 1);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnSet_);
  buttons->addWidget(btnClose_);
  auto* form = new QVBoxLayout(this);
  form->addWidget(panel);
  form->addWidget(lblUnread_);
  form->addLayout(buttons);
}

std::string T_frmParaSet_M01P::BlackMarkLabel() const { return Text("Lang_All_00210139_11"); }

void T_frmParaSet_M01P::InitLanguage() {
  setWindowTitle(Q(Text("_ParaSet")));
  const std::string colon = Text("Lang_All_00010002_11");
  struct Caption {
    const char* object;
    std::string text;
  };
  const Caption captions[] = {
      {"lblBaudRate", Text("FormParaSet_M01_lblBaudRate")},
      {"lblDensity", Text("FormParaSet_M01_lblDensity")},
      {"lblBuzzerSound", Text("FormParaSet_M01_lblBuzzerSound")},
      {"lblBackLight", Text("FormParaSet_M01_lblBackLight")},
      {"lblPrintToStop", Text("Lang_All_00210106_13")},
      {"lblPrintSpeed", Text("FormParaSet_M02_lblPrintSpeed")},
      {"lblRePrintSwitch", Text("Lang_All_00210109_11") + colon},
      {"lblPaperMode", Text("Lang_All_00210093_11") + colon},
      {"lblReleasePaper", Text("Lang_All_00210024_11") + colon},
      {"lblMinStudyPaperLength", BlackMarkLabel()},
  };
  for (const Caption& caption : captions) {
    if (auto* label = findChild<QLabel*>(caption.object)) label->setText(Q(caption.text));
  }
  auto remark = [](bool settable) {
    return Q(Text(settable ? "Lang_Pos_00010004_11" : "Lang_Pos_00010003_11"));
  };
  txtTipRePrintSwitch_->setText(remark(reprintSettable_));
  txtTipPaperMode_->setText(remark(paperTypeSettable_));
  cmbRePrintSwitch_->setEnabled(reprintSettable_);
  cmbPaperMode_->setEnabled(paperTypeSettable_);
  if (!reprintSettable_) cmbRePrintSwitch_->setCurrentIndex(-1);
  if (!paperTypeSettable_) cmbPaperMode_->setCurrentIndex(-1);
  txtSupportMinStudy_->setText(Q(BlackMarkSupportText(blackMarkSettable_, Text)));
  txtMinStudyPaperLength_->setReadOnly(!blackMarkSettable_);
  if (!blackMarkSettable_) txtMinStudyPaperLength_->clear();
  ShowReleaseTip();
}

void T_frmParaSet_M01P::FormShow() {
  const int opened = x_.OpenPort ? x_.OpenPort() : 0;
  if (opened != 0) {
    ErrorBoxWithCode("_Err_OpenPort", opened);
    btnSet_->setEnabled(false);
    return;
  }
  // Checked; the reading opens the port for the printer's command family.
  if (x_.ClosePort) x_.ClosePort();
  ReadSettings();
}

bool T_frmParaSet_M01P::ReadOptionalKeys() {
  struct Optional {
    bool settable;
    std::uint16_t code;
    std::string label;
    std::function<void(int)> show;
  };
  const std::string colon = Text("Lang_All_00010002_11");
  const Optional keys[] = {
      {reprintSettable_, key::kReprintSwitch, Text("Lang_All_00210109_11") + colon,
       [this](int v) { SelectEntry(cmbRePrintSwitch_, reprintList_, v); }},
      {paperTypeSettable_, key::kPaperType, Text("Lang_All_00210093_11") + colon,
       [this](int v) { SelectEntry(cmbPaperMode_, paperTypeList_, v); }},
      {releaseCapable_, key::kReleasePaper, Text("Lang_All_00210024_11") + colon,
       [this](int v) { ShowReleasePaper(v); }},
  };
  for (const Optional& item : keys) {
    if (!item.settable) continue;
    try {
      const std::optional<std::uint8_t> value = x_.GetByte(group_, item.code);
      NoteKeyRead(item.code, value ? std::optional<std::string>(ByteValue(*value)) : std::nullopt,
                  item.label);
      if (!value) {
        OptionalValueBox("Lang_All_00010011_11", item.label);
        continue;
      }
      item.show(*value);
    } catch (const std::exception& error) {
      NoteKeyRead(item.code, std::nullopt, item.label);
      OptionalValueBox("Lang_All_00010011_11", item.label, error.what());
      return false;
    }
  }
  return true;
}

void T_frmParaSet_M01P::ReadSettings() {
  if (!x_.OpenCurrent()) {
    btnSet_->setEnabled(false);  // nothing read: nothing to write back
    return;
  }
  auto fail = [this](bool box) {
    if (x_.Close) x_.Close();
    FinishReading();  // names the key that failed
    if (box) ErrorBox(ParaText("_Err_ReadData"));
    btnSet_->setEnabled(false);
  };
  auto wordRead = [](const std::optional<std::uint16_t>& v) {
    return v ? std::optional<std::string>(WordBytes(*v)) : std::nullopt;
  };
  const std::tuple<std::uint16_t, QComboBox*, const char*> indexKeys[] = {
      {key::kDensity, cmbDensity_, "FormParaSet_M01_lblDensity"},
      {key::kPrintSpeed, cmbPrintSpeed_, "FormParaSet_M02_lblPrintSpeed"},
      {key::kBaudRate, cmbBaudRate_, "FormParaSet_M01_lblBaudRate"},
      {key::kBuzzer, cmbBuzzerSound_, "FormParaSet_M01_lblBuzzerSound"},
      {key::kBacklight, cmbBackLight_, "FormParaSet_M01_lblBackLight"}};
  for (const auto& [code, combo, label] : indexKeys) {
    const std::optional<std::uint8_t> value = x_.GetByte(kFixedKeyGroup, code);
    NoteKeyRead(code, value ? std::optional<std::string>(ByteValue(*value)) : std::nullopt,
                Text(label));
    if (!value) return fail(true);
    // The speed list starts at 5; a value outside a list selects its first item (and is then
    // not written back unless the user chooses it).
    const int index = code == key::kPrintSpeed ? *value - 5 : *value;
    combo->setCurrentIndex(ItemIndexOrFirst(index, combo->count()));
  }
  const std::optional<std::uint16_t> stop = x_.GetWord(kFixedKeyGroup, key::kStopPosition);
  NoteKeyRead(key::kStopPosition, wordRead(stop), Text("Lang_All_00210106_13"));
  if (!stop) return fail(true);
  txtPrintToStop_->setText(QString::number(M01PStopFromKey(*stop, stopRules_)));

  const bool noError = ReadOptionalKeys();

  if (blackMarkSettable_) {
    const std::optional<std::uint16_t> height = x_.GetWord(kFixedKeyGroup, key::kBlackMarkHeight);
    NoteKeyRead(key::kBlackMarkHeight, wordRead(height), BlackMarkLabel());
    if (!height) return fail(noError);
    txtMinStudyPaperLength_->setText(QString::number(*height));
  }
  if (x_.Close) x_.Close();
  FinishReading();
}

std::optional<std::string> T_frmParaSet_M01P::EncodedKey(std::uint16_t code) const {
  auto index = [](const QComboBox* combo) { return ByteValue(std::max(0, combo->currentIndex())); };
  auto entry = [](bool settable, const std::vector<std::string>& list,
                  const QComboBox* combo) -> std::optional<std::string> {
    if (!settable) return std::nullopt;
    const std::optional<std::string> number = NameOfValue(list, S(combo->currentText()));
    if (!number) return std::nullopt;
    return ByteValue(static_cast<int>(WholeNumber(*number).value_or(0)));
  };
  switch (code) {
    case key::kDensity: return index(cmbDensity_);
    case key::kPrintSpeed:
      return ByteValue(static_cast<int>(WholeNumber(S(cmbPrintSpeed_->currentText())).value_or(0)));
    case key::kBaudRate: return index(cmbBaudRate_);
    case key::kBuzzer: return index(cmbBuzzerSound_);
    case key::kBacklight: return index(cmbBackLight_);
    case key::kStopPosition: {
      const int typed = static_cast<int>(WholeNumber(S(txtPrintToStop_->text())).value_or(0));
      return WordValue(M01PStopToKey(typed, stopRules_), stopRules_.raw);
    }
    case key::kReprintSwitch: return entry(reprintSettable_, reprintList_, cmbRePrintSwitch_);
    case key::kPaperType: return entry(paperTypeSettable_, paperTypeList_, cmbPaperMode_);
    case key::kReleasePaper: return entry(releaseCapable_, releaseList_, cmbReleasePaper_);
    case key::kBlackMarkHeight: {
      if (!blackMarkSettable_) return std::nullopt;
      const std::optional<long long> height = WholeNumber(S(txtMinStudyPaperLength_->text()));
      if (!height || *height < 0 || *height > 0xFFFF) return std::nullopt;
      return WordValue(static_cast<int>(*height), false);
    }
    default: return std::nullopt;
  }
}

void T_frmParaSet_M01P::WriteSettings() {
  CorrectEditNow(txtPrintToStop_);  // only when the user changed it
  std::optional<int> height;
  // The range rule is for a height the user typed; one the printer reported goes back as it was.
  if (blackMarkSettable_ && KeyChanged(key::kBlackMarkHeight)) {
    height = BlackMarkHeight(S(txtMinStudyPaperLength_->text()));
    if (!height) {
      std::string text = Text("Lang_All_00010021_11");
      if (LookupText("Lang_All_00010021_11").empty()) {
        const std::string fallback = LookupText("Lang_All_00010022_14");
        if (!fallback.empty()) text = fallback;
      }
      InformationBox(FillPlaceholders(text, {BlackMarkLabel(), std::to_string(kBlackMarkLow),
                                             std::to_string(kBlackMarkHigh)}));
      return;
    }
  } else if (ShouldWrite(key::kBlackMarkHeight)) {
    height = static_cast<int>(WholeNumber(S(txtMinStudyPaperLength_->text())).value_or(0));
  }
  const std::uint16_t planned[] = {key::kDensity,     key::kPrintSpeed,    key::kBaudRate,
                                   key::kBuzzer,      key::kBacklight,     key::kStopPosition,
                                   key::kReprintSwitch, key::kPaperType,   key::kReleasePaper,
                                   key::kBlackMarkHeight};
  if (std::none_of(std::begin(planned), std::end(planned),
                   [this](std::uint16_t code) { return ShouldWrite(code); })) {
    accept();  // nothing to write: no restart either
    return;
  }
  if (!x_.OpenCurrent()) {
    reject();
    return;
  }
  for (std::uint16_t code : {key::kDensity, key::kPrintSpeed, key::kBaudRate, key::kBuzzer,
                             key::kBacklight}) {
    if (ShouldWrite(code)) {
      x_.SetByte(kFixedKeyGroup, code, static_cast<std::uint8_t>((*EncodedKey(code))[0]));
    }
  }
  if (ShouldWrite(key::kStopPosition)) {
    const int typed = static_cast<int>(WholeNumber(S(txtPrintToStop_->text())).value_or(0));
    x_.SetWord(kFixedKeyGroup, key::kStopPosition, M01PStopToKey(typed, stopRules_), stopRules_.raw);
  }

  const std::string colon = Text("Lang_All_00010002_11");
  struct Optional {
    bool settable;
    std::uint16_t code;
    std::string label;
    std::optional<std::string> number;
  };
  const Optional keys[] = {
      {reprintSettable_, key::kReprintSwitch, Text("Lang_All_00210109_11") + colon,
       NameOfValue(reprintList_, S(cmbRePrintSwitch_->currentText()))},
      {paperTypeSettable_, key::kPaperType, Text("Lang_All_00210093_11") + colon,
       NameOfValue(paperTypeList_, S(cmbPaperMode_->currentText()))},
      {releaseCapable_, key::kReleasePaper, Text("Lang_All_00210024_11") + colon,
       NameOfValue(releaseList_, S(cmbReleasePaper_->currentText()))},
  };
  for (const Optional& item : keys) {
    if (!item.settable || !ShouldWrite(item.code)) continue;
    try {
      const bool written =
          item.number && x_.SetByte(group_, item.code,
                                    static_cast<std::uint8_t>(WholeNumber(*item.number).value_or(0))) == 0;
      if (!written) {
        OptionalValueBox("Lang_All_00010013_11", item.label);
        if (item.code != key::kReleasePaper) break;  // the rest of these is skipped
      }
    } catch (const std::exception& error) {
      OptionalValueBox("Lang_All_00010013_11", item.label, error.what());
      break;
    }
  }
  if (height) x_.SetWord(group_, key::kBlackMarkHeight, *height, false);
  x_.Do("reset_printer");
  InformationBox(Text("msgSRP"));
  accept();
}

}  // namespace tarq
