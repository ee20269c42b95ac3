#include "FormParaSet_M14.h"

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

#include "BlockField.h"
#include "DebugLog.h"
#include "EditRules.h"
#include "FieldRules.h"
#include "LanguageFont.h"
#include "MessageBoxes.h"
#include "NumberedKeys.h"
#include "ParaFormTexts.h"
#include "WidgetRowControl.h"
#include "mdlCommands.h"
#include "mdlDevBasePrt.h"
#include "mdlGlobalVar.h"

namespace tarq {

namespace {

namespace key = numbered_key;

QString Q(const std::string& text) { return QString::fromStdString(text); }
std::string S(const QString& text) { return text.toStdString(); }

constexpr int kRowLeft = 8;
constexpr int kFirstRowTop = 8;

// The library printer of the selected printer: the map name, or the name the selection itself
// creates when the printer has none.
std::string LibraryModel() {
  const std::string& map = Module().PrinterMapName;
  return map.empty() ? std::string("M30") : map;
}

// A "do" (and OpenCurrent) needs the family's library printer; the previous "do" released it.
void EnsurePrinter() {
  if (HandleForFamily() == nullptr) CreateForFamily(LibraryModel());
}

// The reply bytes of a getkey packet when exactly `length` came; the port is open already.
std::optional<std::string> KeyReply(std::uint8_t group, std::uint16_t code, int length) {
  std::optional<std::string> reply = GetKeyReplyBytes(group, code, length);
  if (!reply || static_cast<int>(reply->size()) != length) return std::nullopt;
  return reply;
}

}  // namespace

NumberedKeyExchange DeviceNumberedKeyExchange() {
  NumberedKeyExchange x;
  x.SetkeyGroup = [] { return CurrentSetkeyGroup(); };
  x.CreatePrinter = [] { return CreateTspl(LibraryModel()); };
  x.OpenPort = [] { return OpenTspl(CurrentPortString()); };
  x.ClosePort = [] { CloseTspl(); };
  x.OpenCurrent = [] {
    EnsurePrinter();
    return OpenCurrent();
  };
  x.Close = [] { CloseForFamily(); };
  // Later commands of the main window find a library printer, as after a selection.
  x.Release = [] {
    Release();
    EnsurePrinter();
  };
  x.OpenHeld = [] {
    EnsurePrinter();
    return OpenHeld();
  };
  x.CloseHeld = [] { CloseHeld(); };
  x.GetValue = [](std::string_view name) { return GetValue(Key(name)); };
  x.Drain = [] {
    std::uint8_t buffer[512] = {};
    int count = 0;
    if (ReadForFamily(buffer, sizeof buffer, &count) != 0) return std::string();
    return std::string(reinterpret_cast<const char*>(buffer),
                       static_cast<std::size_t>(std::clamp(count, 0, 512)));
  };
  x.GetText = [](std::uint8_t group, std::uint16_t code, int n) -> std::optional<std::string> {
    // A text key answers with its full length; no bytes at all means no answer.
    std::optional<std::string> reply = GetKeyReplyBytes(group, code, n);
    if (!reply || reply->empty()) return std::nullopt;
    std::string text;
    for (char c : *reply) {
      if (c != '\0') text += c;
    }
    return text;
  };
  x.GetByte = [](std::uint8_t group, std::uint16_t code) -> std::optional<std::uint8_t> {
    const std::optional<std::string> reply = KeyReply(group, code, 1);
    if (!reply) return std::nullopt;
    return static_cast<std::uint8_t>((*reply)[0]);
  };
  x.GetWord = [](std::uint8_t group, std::uint16_t code) -> std::optional<std::uint16_t> {
    const std::optional<std::string> reply = KeyReply(group, code, 2);
    if (!reply) return std::nullopt;
    return static_cast<std::uint16_t>(static_cast<unsigned char>((*reply)[0]) |
                                      (static_cast<unsigned char>((*reply)[1]) << 8));
  };
  x.SetText = [](std::uint8_t group, std::uint16_t code, std::string_view text, int n) {
    return SetKeyText(group, code, text, n, false);
  };
  x.SetByte = [](std::uint8_t group, std::uint16_t code, std::uint8_t value) {
    return SetKeyByte(group, code, value);
  };
  x.SetWord = [](std::uint8_t group, std::uint16_t code, int value, bool twosComplement) {
    return twosComplement ? SetKeyWordSigned(group, code, value) : SetKeyWord(group, code, value);
  };
  x.Do = [](std::string_view name) {
    EnsurePrinter();
    return DoKey(Key(name));
  };
  return x;
}

// --- The shared part ---

TNumberedKeyForm::TNumberedKeyForm(const char* objectName, ModelContext context,
                                   NumberedKeyExchange exchange, QWidget* parent)
    : TParaFormDialog(parent), context_(std::move(context)), x_(std::move(exchange)) {
  setObjectName(objectName);
  group_ = x_.SetkeyGroup ? x_.SetkeyGroup() : 1;
  releaseCapable_ = ReleasePaperCapable(context_);
  releaseList_ = ReleasePaperList(ReleasePaperMaximumFor(context_), ParaText("Lang_All_00210026_11"));
  btnSet_ = new QPushButton(Q(ParaText("_Set")), this);
  btnSet_->setObjectName("btnSet");
  btnClose_ = new QPushButton(Q(ParaText("_Close")), this);
  btnClose_->setObjectName("btnClose");
  connect(btnSet_, &QPushButton::clicked, this, &TNumberedKeyForm::btnSetClick);
  connect(btnClose_, &QPushButton::clicked, this, &TNumberedKeyForm::btnCloseClick);
}

TNumberedKeyForm::~TNumberedKeyForm() = default;

void TNumberedKeyForm::btnSetClick() {
  if (!btnSet_->isEnabled()) return;  // nothing was read: nothing is written
  WriteSettings();
}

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
  edit->setReadOnly(true);
  edit->setFrame(false);
  edit->setFocusPolicy(Qt::NoFocus);
  return edit;
}

void TNumberedKeyForm::CreateReleasePaper(QWidget* parent) {
  cmbReleasePaper_ = NewCombo(parent, "cmbReleasePaper");
  for (const std::string& entry : releaseList_) {
    cmbReleasePaper_->addItem(Q(entry.substr(entry.find('=') + 1)));
  }
  cmbReleasePaper_->setCurrentIndex(0);
  txtSupportRelease_ = NewNoteEdit(parent, "txtSupport_ReleasePaper");
  txtTipRelease_ = NewNoteEdit(parent, "txtTip_ReleasePaper");
  txtSupportRelease_->setText(
      Q(ParaText(releaseCapable_ ? "Lang_Pos_00010004_11" : "Lang_Pos_00010003_11")));
  cmbReleasePaper_->setEnabled(releaseCapable_);
  connect(cmbReleasePaper_, &QComboBox::currentIndexChanged, this, [this] { ShowReleaseTip(); });
}

void TNumberedKeyForm::FitReleaseTip() {
  // Wide enough for the longest tip: a timer entry instead of the one read.
  const std::string longest =
      ReleasePaperTip(false, S(cmbReleasePaper_->itemText(cmbReleasePaper_->count() - 1)),
                      [](std::string_view k) { return ParaText(k); });
  txtTipRelease_->setMinimumWidth(txtTipRelease_->fontMetrics().horizontalAdvance(Q(longest)) + 16);
  FitNote(txtTipRelease_);
}

void TNumberedKeyForm::ShowReleaseTip() {
  const bool isRead = cmbReleasePaper_->currentIndex() == releaseReadIndex_;
  txtTipRelease_->setText(Q(ReleasePaperTip(isRead, S(cmbReleasePaper_->currentText()),
                                            [](std::string_view k) { return ParaText(k); })));
  txtTipRelease_->setCursorPosition(0);
}

void TNumberedKeyForm::ShowReleasePaper(int number) {
  const std::optional<std::string> value = ValueOfName(releaseList_, std::to_string(number));
  if (value) {
    const int index = cmbReleasePaper_->findText(Q(*value), Qt::MatchExactly);
    if (index >= 0) {
      releaseReadIndex_ = index;
      cmbReleasePaper_->setCurrentIndex(index);
    }
  }
  ShowReleaseTip();
}

std::optional<int> TNumberedKeyForm::SelectedReleasePaper() const {
  return ReleasePaperNumber(releaseList_, S(cmbReleasePaper_->currentText()));
}

void TNumberedKeyForm::DrainToLog() {
  const std::string pending = x_.Drain ? x_.Drain() : std::string();
  WriteDebugLog(objectName().toStdString() + " pending input: " + HexText(pending));
}

void TNumberedKeyForm::OptionalValueBox(const char* key, const std::string& label,
                                        const std::string& error) {
  std::string text = FillPlaceholders(ParaText(key), {label});
  if (!error.empty()) text += "\n\n" + error;
  InformationBox(text);
}

void TNumberedKeyForm::FitNote(QLineEdit* note) {
  const int needed = note->fontMetrics().horizontalAdvance(note->text()) + 16;
  note->setMinimumWidth(std::max(note->minimumWidth(), needed));
  note->setCursorPosition(0);
}

void TNumberedKeyForm::FinishSize() {
  ApplyLanguageFont(this);
  if (!context_.debugMode) adjustSize();
}

// --- T_frmParaSet_M14 ---

T_frmParaSet_M14::T_frmParaSet_M14(ModelContext context, NumberedKeyExchange exchange,
                                   QWidget* parent)
    : TNumberedKeyForm("T_frmParaSet_M14", std::move(context), std::move(exchange), parent) {
  // Initial state, then the rows, texts, font and the Bluetooth page.
  FillKeyCodePages(&codePages_, context_);
  codePageSettable_ = M14CodePageSettable(context_);
  bluetooth_ = M14BluetoothCapable(context_);
  FormCreate();
  InitLanguage();
  ApplyLanguageFont(this);
  PlaceRows();
  PageControl1_->setTabVisible(1, false);
  PageControl1_->setTabVisible(2, bluetooth_);
  PageControl1_->setCurrentIndex(0);
  if (!context_.debugMode) adjustSize();
}

T_frmParaSet_M14::~T_frmParaSet_M14() {
  rows_.Clear();
  codePages_.clear();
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
  if (qobject_cast<QLabel*>(first) || first == edtlbl_Codepage_) rowLabels_.push_back(first);
  TObj_Ult_PrtPara* entry = rows_.Add();
  entry->Name = name;
  entry->Visible = visible;
  rowControls_.push_back(std::make_unique<WidgetRowControl>(row));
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
  txtBTName_->setMaxLength(10);
  InstallKeyFilter(txtBTName_, KeyFilter::BluetoothName);
  txtBTPWD_ = new QLineEdit(gpbBT_);
  txtBTPWD_->setObjectName("txtBTPWD");
  txtBTPWD_->setMaxLength(4);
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
  for (int i = 0; i <= 15; ++i) density.push_back(std::to_string(i));
  cmbDensity_ = NewCombo(tabsUserPara_, "cmbDensity", density);
  cmbDetectMode_ = NewCombo(tabsUserPara_, "cmbDetectMode", {"", "", ""});
  cmbPrintSpeed_ = NewCombo(tabsUserPara_, "cmbPrintSpeed", M14SpeedItems(SpeedRange{}));
  txtPrintToStop_ = new QLineEdit(tabsUserPara_);
  txtPrintToStop_->setObjectName("txtPrintToStop");
  txtPrintToStop_->setMaxLength(3);
  txtPrintToStop_->setMaximumWidth(60);
  InstallKeyFilter(txtPrintToStop_, KeyFilter::SignedNumber);
  InstallExitCorrection(txtPrintToStop_, kRangeTen);
  CreateReleasePaper(tabsUserPara_);
  edtlbl_Codepage_ = NewNoteEdit(tabsUserPara_, "edtlbl_Codepage");
  cmbCodepage_ = NewCombo(tabsUserPara_, "cmbCodepage", NameValueTexts(codePages_));

  AddRow("Density", true, {NewLabel(tabsUserPara_, "lblDensity"), cmbDensity_});
  AddRow("DetectMode", true, {NewLabel(tabsUserPara_, "lblDetectMode"), cmbDetectMode_});
  AddRow("PrintSpeed", true, {NewLabel(tabsUserPara_, "lblPrintSpeed"), cmbPrintSpeed_});
  AddRow("PrintToStop", true,
         {NewLabel(tabsUserPara_, "lblPrintToStop"), txtPrintToStop_,
          NewLabel(tabsUserPara_, "lblPrintToStopRange", "(-10~10)mm")});
  AddRow("ReleasePaper", true,
         {NewLabel(tabsUserPara_, "lblReleasePaper"), cmbReleasePaper_, txtSupportRelease_});
  AddRow("ReleaseTip", true, {txtTipRelease_});
  AddRow("Codepage", codePageSettable_, {edtlbl_Codepage_, cmbCodepage_});

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(btnSet_);
  buttons->addWidget(btnClose_);
  auto* form = new QVBoxLayout(this);
  form->addWidget(PageControl1_);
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
    if (auto* label = findChild<QLabel*>(caption.object)) label->setText(Q(ParaText(caption.key)));
  }
  chkSimplePairing_->setText(Q(ParaText("FormParaSet_M17_chkSimplePairing")));
  for (int i = 0; i < 3; ++i) {
    cmbDetectMode_->setItemText(
        i, Q(ParaText("FormParaSet_M13_cmbDetectMode_Item" + std::to_string(i + 1))));
  }
  edtlbl_Codepage_->setText(Q(ParaText("Lang_All_00210218_11") + ParaText("Lang_All_00010002_11")));
  ShowReleaseTip();
}

// The rows take their heights from their texts and font, so they are placed after both are set.
void T_frmParaSet_M14::PlaceRows() {
  FitNote(txtSupportRelease_);
  FitReleaseTip();
  int labelWidth = 0;
  for (QWidget* label : rowLabels_) {
    const int width = label == edtlbl_Codepage_
                          ? edtlbl_Codepage_->fontMetrics().horizontalAdvance(edtlbl_Codepage_->text()) + 8
                          : label->sizeHint().width();
    labelWidth = std::max(labelWidth, width);
  }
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
  if (!context_.debugMode) tabsUserPara_->setMinimumSize(width + 2 * kRowLeft, bottom);
}

void T_frmParaSet_M14::FormShow() {
  const int created = x_.CreatePrinter ? x_.CreatePrinter() : 0;
  if (created != 0) {
    ErrorBoxWithCode("_Err_CreatePrinter", created);
    btnSet_->setEnabled(false);
    return;
  }
  const int opened = x_.OpenPort ? x_.OpenPort() : 0;
  if (opened != 0) {
    ErrorBoxWithCode("_Err_OpenPort", opened);
    if (!context_.debugMode) {
      btnSet_->setEnabled(false);
      return;
    }
  }
  // The port was opened to check it; the steps below open it for the printer's command family,
  // which a printer taking one connection at a time would refuse while this one is open.
  if (x_.ClosePort) x_.ClosePort();
  ApplySpeedRange();
  ReadParam();
}

void T_frmParaSet_M14::ApplySpeedRange() {
  const bool held = x_.OpenHeld && x_.OpenHeld();
  if (held) {
    const SpeedRange range = M14SpeedRange(context_, [this] {
      return std::pair{x_.GetValue("max_speed"), x_.GetValue("min_speed")};
    });
    if (range.refill) {
      cmbPrintSpeed_->clear();
      for (const std::string& item : M14SpeedItems(range)) cmbPrintSpeed_->addItem(Q(item));
    }
  }
  if (x_.CloseHeld) x_.CloseHeld();
}

bool T_frmParaSet_M14::ReadBluetooth() {
  const std::optional<std::string> name = x_.GetText(group_, key::kBluetoothName, 12);
  if (!name) return false;
  // Typing is held to 10 characters; a longer name the printer holds is shown whole, so a Set
  // that leaves the name alone writes it back unchanged.
  txtBTName_->setMaxLength(std::max(10, static_cast<int>(name->size())));
  txtBTName_->setText(Q(*name));
  const std::optional<std::string> pin = x_.GetText(group_, key::kBluetoothPin, 6);
  if (!pin) return false;
  txtBTPWD_->setText(Q(*pin));
  const std::optional<std::uint8_t> pairing = x_.GetByte(group_, key::kSimplePairing);
  if (!pairing) return false;
  chkSimplePairing_->setChecked(*pairing == 0);
  return true;
}

void T_frmParaSet_M14::ReadParam() {
  if (!x_.OpenCurrent()) {
    btnSet_->setEnabled(false);
    return;
  }
  DrainToLog();
  auto fail = [this] {
    if (x_.Close) x_.Close();
    ErrorBox(ParaText("_Err_ReadData"));
    btnSet_->setEnabled(false);
  };
  if (bluetooth_ && !ReadBluetooth()) return fail();

  const std::optional<std::uint8_t> detect = x_.GetByte(group_, key::kPaperType);
  if (!detect) return fail();
  if (const std::optional<int> item = M14DetectItemFromKey(*detect)) cmbDetectMode_->setCurrentIndex(*item);

  for (auto [code, combo] : {std::pair{key::kDensity, cmbDensity_}, std::pair{key::kPrintSpeed, cmbPrintSpeed_}}) {
    const std::optional<std::uint8_t> value = x_.GetByte(group_, code);
    if (!value) return fail();
    // The item showing the value exactly; none leaves the selection as it is.
    const int index = combo->findText(QString::number(*value), Qt::MatchExactly);
    if (index >= 0) combo->setCurrentIndex(index);
  }

  const std::optional<std::uint16_t> stop = x_.GetWord(group_, key::kStopPosition);
  if (!stop) return fail();
  txtPrintToStop_->setText(QString::number(M14StopMillimetres(*stop)));

  if (releaseCapable_) {
    const std::string label = ParaText("Lang_All_00210024_11");
    try {
      const std::optional<std::uint8_t> release = x_.GetByte(group_, key::kReleasePaper);
      if (!release) {
        OptionalValueBox("Lang_All_00010011_11", label);
      } else {
        ShowReleasePaper(*release);
      }
    } catch (const std::exception& error) {
      OptionalValueBox("Lang_All_00010011_11", label, error.what());
    }
  }

  if (codePageSettable_) {
    const std::optional<std::uint16_t> number = x_.GetWord(group_, key::kCodePage);
    if (!number) return fail();
    if (const std::optional<std::string> shown = ValueOfName(codePages_, std::to_string(*number))) {
      const int index = cmbCodepage_->findText(Q(*shown), Qt::MatchExactly);
      if (index >= 0) cmbCodepage_->setCurrentIndex(index);
    }
  }
  if (x_.Close) x_.Close();
}

void T_frmParaSet_M14::WriteSettings() {
  const std::string pin = S(txtBTPWD_->text().trimmed());
  if (bluetooth_ && pin.size() != 4) {
    ErrorBox(ParaText("_Err_BTPWD_Len"));
    return;
  }
  if (!x_.OpenCurrent()) {
    reject();
    return;
  }
  DrainToLog();
  if (bluetooth_) {
    x_.SetText(kFixedKeyGroup, key::kBluetoothName, SingleByteText(S(txtBTName_->text().trimmed())), 12);
    x_.SetText(kFixedKeyGroup, key::kBluetoothPin, pin, 4);
    x_.SetByte(kFixedKeyGroup, key::kSimplePairing, chkSimplePairing_->isChecked() ? 0 : 1);
  }
  x_.SetByte(kFixedKeyGroup, key::kPaperType,
             static_cast<std::uint8_t>(M14DetectKeyFromItem(cmbDetectMode_->currentIndex())));
  x_.SetByte(kFixedKeyGroup, key::kDensity,
             static_cast<std::uint8_t>(WholeNumber(S(cmbDensity_->currentText())).value_or(0)));
  x_.SetByte(kFixedKeyGroup, key::kPrintSpeed,
             static_cast<std::uint8_t>(WholeNumber(S(cmbPrintSpeed_->currentText())).value_or(0)));
  CorrectEditNow(txtPrintToStop_);
  const int millimetres = static_cast<int>(WholeNumber(S(txtPrintToStop_->text())).value_or(0));
  x_.SetWord(kFixedKeyGroup, key::kStopPosition, M14StopDots(millimetres), true);

  if (releaseCapable_) {
    const std::string label = ParaText("Lang_All_00210024_11");
    try {
      const std::optional<int> number = SelectedReleasePaper();
      if (!number || x_.SetByte(group_, key::kReleasePaper, static_cast<std::uint8_t>(*number)) != 0) {
        OptionalValueBox("Lang_All_00010013_11", label);
      }
    } catch (const std::exception& error) {
      OptionalValueBox("Lang_All_00010013_11", label, error.what());
    }
  }
  if (codePageSettable_) {
    if (const std::optional<std::string> number = NameOfValue(codePages_, S(cmbCodepage_->currentText()))) {
      x_.SetWord(group_, key::kCodePage, static_cast<int>(WholeNumber(*number).value_or(0)), false);
    }
  }
  x_.Do("save_param_zone");
  if (x_.Drain) x_.Drain();
  x_.Do("reset_printer");
  InformationBox(ParaText("_ParaSet_OK"));
  if (x_.Release) x_.Release();
  accept();
}

}  // namespace tarq
