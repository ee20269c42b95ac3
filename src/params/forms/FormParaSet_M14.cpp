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
#include "params/FieldRules.h"
#include "params/forms/ParaFormTexts.h"
#include "params/NumberedKeys.h"
#include "ui/EditRules.h"
#include "ui/LanguageFont.h"
#include "ui/QtText.h"
#include "ui/WidgetRowControl.h"

namespace tarq {

namespace {

namespace key = numbered_key;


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
  lblUnread_ = new QLabel(this);
  lblUnread_->setObjectName("lblUnread");
  lblUnread_->setWordWrap(true);
  lblUnread_->setStyleSheet("color: #a00000");
  lblUnread_->hide();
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

void TNumberedKeyForm::NoteKeyRead(std::uint16_t code, std::optional<std::string> stored,
                                   std::string label) {
  if (!keysRead_.count(code)) readOrder_.push_back(code);
  KeyRead& key = keysRead_[code];
  key.stored = std::move(stored);
  key.label = Bare(std::move(label));
}

void TNumberedKeyForm::FinishReading() {
  unreadCodes_.clear();
  std::string names;
  for (std::uint16_t code : readOrder_) {
    KeyRead& key = keysRead_[code];
    key.shown = EncodedKey(code);
    key.writesBack = key.stored && key.shown && *key.shown == *key.stored;
    if (key.writesBack) continue;
    unreadCodes_.push_back(code);
    names += (names.empty() ? "" : ", ") + key.label;
  }
  lblUnread_->setText(Q(FillPlaceholders(ParaText("FormParaSet_lblUnread"), {names})));
  lblUnread_->setVisible(!unreadCodes_.empty());
}

bool TNumberedKeyForm::KeyChanged(std::uint16_t code) const {
  const auto key = keysRead_.find(code);
  if (key == keysRead_.end()) return false;
  return EncodedKey(code) != key->second.shown;
}

bool TNumberedKeyForm::ShouldWrite(std::uint16_t code) const {
  const auto key = keysRead_.find(code);
  if (key == keysRead_.end() || !EncodedKey(code)) return false;  // never read: never written
  return KeyChanged(code) || key->second.writesBack;
}

std::string TNumberedKeyForm::WordValue(int value, bool twosComplement) {
  const int high = twosComplement ? (value >> 8) : value / 256;
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>(high & 0xFF)};
}

std::string TNumberedKeyForm::Bare(std::string label) {
  label = S(Q(label).trimmed());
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
  // Typing is held to 10 characters; a longer name the printer holds is shown whole.
  InstallTypingLimit(txtBTName_, 10);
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
  for (int i = 0; i <= 15; ++i) density.push_back(std::to_string(i));
  cmbDensity_ = NewCombo(tabsUserPara_, "cmbDensity", density);
  cmbDetectMode_ = NewCombo(tabsUserPara_, "cmbDetectMode", {"", "", ""});
  cmbPrintSpeed_ = NewCombo(tabsUserPara_, "cmbPrintSpeed", M14SpeedItems(SpeedRange{}));
  txtPrintToStop_ = new QLineEdit(tabsUserPara_);
  txtPrintToStop_->setObjectName("txtPrintToStop");
  InstallTypingLimit(txtPrintToStop_, 3);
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
  NoteKeyRead(key::kBluetoothName, name, ParaText("_BTName"));
  if (!name) return false;
  // A single-byte name shows as those characters (so the Set writes the same bytes back).
  txtBTName_->setText(QString::fromLatin1(name->data(), static_cast<int>(name->size())));
  const std::optional<std::string> pin = x_.GetText(group_, key::kBluetoothPin, 6);
  NoteKeyRead(key::kBluetoothPin, pin, ParaText("_BTPWD"));
  if (!pin) return false;
  txtBTPWD_->setText(QString::fromLatin1(pin->data(), static_cast<int>(pin->size())));
  const std::optional<std::uint8_t> pairing = x_.GetByte(group_, key::kSimplePairing);
  NoteKeyRead(key::kSimplePairing,
              pairing ? std::optional<std::string>(ByteValue(*pairing)) : std::nullopt,
              ParaText("FormParaSet_M17_chkSimplePairing"));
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
    FinishReading();  // names the key that failed
    ErrorBox(ParaText("_Err_ReadData"));
    btnSet_->setEnabled(false);
  };
  auto byteRead = [](const std::optional<std::uint8_t>& v) {
    return v ? std::optional<std::string>(ByteValue(*v)) : std::nullopt;
  };
  auto wordRead = [](const std::optional<std::uint16_t>& v) {
    return v ? std::optional<std::string>(WordBytes(*v)) : std::nullopt;
  };
  if (bluetooth_ && !ReadBluetooth()) return fail();

  const std::optional<std::uint8_t> detect = x_.GetByte(group_, key::kPaperType);
  NoteKeyRead(key::kPaperType, byteRead(detect), ParaText("FormParaSet_M13_lblDetectMode"));
  if (!detect) return fail();
  if (const std::optional<int> item = M14DetectItemFromKey(*detect)) cmbDetectMode_->setCurrentIndex(*item);

  for (auto [code, combo, label] :
       {std::tuple{key::kDensity, cmbDensity_, "FormParaSet_M01_lblDensity"},
        std::tuple{key::kPrintSpeed, cmbPrintSpeed_, "FormParaSet_M02_lblPrintSpeed"}}) {
    const std::optional<std::uint8_t> value = x_.GetByte(group_, code);
    NoteKeyRead(code, byteRead(value), ParaText(label));
    if (!value) return fail();
    // The item showing the value exactly; none leaves the selection as it is.
    const int index = combo->findText(QString::number(*value), Qt::MatchExactly);
    if (index >= 0) combo->setCurrentIndex(index);
  }

  const std::optional<std::uint16_t> stop = x_.GetWord(group_, key::kStopPosition);
  NoteKeyRead(key::kStopPosition, wordRead(stop), ParaText("FormParaSet_M01_lblPrintToStop"));
  if (!stop) return fail();
  txtPrintToStop_->setText(QString::number(M14StopMillimetres(*stop)));

  if (releaseCapable_) {
    const std::string label = ParaText("Lang_All_00210024_11");
    std::optional<std::uint8_t> release;
    try {
      release = x_.GetByte(group_, key::kReleasePaper);
      if (!release) {
        OptionalValueBox("Lang_All_00010011_11", label);
      } else {
        ShowReleasePaper(*release);
      }
    } catch (const std::exception& error) {
      OptionalValueBox("Lang_All_00010011_11", label, error.what());
    }
    NoteKeyRead(key::kReleasePaper, byteRead(release), label);
  }

  if (codePageSettable_) {
    const std::optional<std::uint16_t> number = x_.GetWord(group_, key::kCodePage);
    NoteKeyRead(key::kCodePage, wordRead(number), ParaText("Lang_All_00210218_11"));
    if (!number) return fail();
    if (const std::optional<std::string> shown = ValueOfName(codePages_, std::to_string(*number))) {
      const int index = cmbCodepage_->findText(Q(*shown), Qt::MatchExactly);
      if (index >= 0) cmbCodepage_->setCurrentIndex(index);
    }
  }
  if (x_.Close) x_.Close();
  FinishReading();
}

std::optional<std::string> T_frmParaSet_M14::EncodedKey(std::uint16_t code) const {
  auto number = [](const QComboBox* combo) -> std::optional<std::string> {
    const std::optional<long long> value = WholeNumber(S(combo->currentText()));
    if (!value) return std::nullopt;
    return ByteValue(static_cast<int>(*value));
  };
  switch (code) {
    case key::kBluetoothName:
      if (!bluetooth_) return std::nullopt;
      return SingleByteText(S(txtBTName_->text().trimmed())).substr(0, 12);
    case key::kBluetoothPin:
      if (!bluetooth_) return std::nullopt;
      return S(txtBTPWD_->text().trimmed()).substr(0, 4);
    case key::kSimplePairing:
      if (!bluetooth_) return std::nullopt;
      return ByteValue(chkSimplePairing_->isChecked() ? 0 : 1);
    case key::kPaperType:
      return ByteValue(M14DetectKeyFromItem(cmbDetectMode_->currentIndex()));
    case key::kDensity: return number(cmbDensity_);
    case key::kPrintSpeed: return number(cmbPrintSpeed_);
    case key::kStopPosition: {
      const int millimetres = static_cast<int>(WholeNumber(S(txtPrintToStop_->text())).value_or(0));
      return WordValue(M14StopDots(millimetres), true);
    }
    case key::kReleasePaper: {
      if (!releaseCapable_) return std::nullopt;
      const std::optional<int> selected = SelectedReleasePaper();
      if (!selected) return std::nullopt;
      return ByteValue(*selected);
    }
    case key::kCodePage: {
      if (!codePageSettable_) return std::nullopt;
      const std::optional<std::string> name = NameOfValue(codePages_, S(cmbCodepage_->currentText()));
      if (!name) return std::nullopt;
      return WordValue(static_cast<int>(WholeNumber(*name).value_or(0)), false);
    }
    default: return std::nullopt;
  }
}

void T_frmParaSet_M14::WriteSettings() {
  CorrectEditNow(txtPrintToStop_);  // only when the user changed it
  // The PIN rule is for a PIN the user typed; one the printer reported goes back as it was.
  const std::string pin = S(txtBTPWD_->text().trimmed());
  if (bluetooth_ && KeyChanged(key::kBluetoothPin) && pin.size() != 4) {
    ErrorBox(ParaText("_Err_BTPWD_Len"));
    return;
  }
  const std::uint16_t planned[] = {key::kBluetoothName, key::kBluetoothPin, key::kSimplePairing,
                                   key::kPaperType,     key::kDensity,      key::kPrintSpeed,
                                   key::kStopPosition,  key::kReleasePaper, key::kCodePage};
  if (std::none_of(std::begin(planned), std::end(planned),
                   [this](std::uint16_t code) { return ShouldWrite(code); })) {
    accept();  // nothing to write: no restart either
    return;
  }
  if (!x_.OpenCurrent()) {
    reject();
    return;
  }
  DrainToLog();
  auto byteOf = [this](std::uint16_t code) {
    return static_cast<std::uint8_t>(EncodedKey(code).value_or(std::string(1, '\0'))[0]);
  };
  if (ShouldWrite(key::kBluetoothName)) {
    x_.SetText(kFixedKeyGroup, key::kBluetoothName, *EncodedKey(key::kBluetoothName), 12);
  }
  if (ShouldWrite(key::kBluetoothPin)) x_.SetText(kFixedKeyGroup, key::kBluetoothPin, pin, 4);
  for (std::uint16_t code : {key::kSimplePairing, key::kPaperType, key::kDensity, key::kPrintSpeed}) {
    if (ShouldWrite(code)) x_.SetByte(kFixedKeyGroup, code, byteOf(code));
  }
  if (ShouldWrite(key::kStopPosition)) {
    const int millimetres = static_cast<int>(WholeNumber(S(txtPrintToStop_->text())).value_or(0));
    x_.SetWord(kFixedKeyGroup, key::kStopPosition, M14StopDots(millimetres), true);
  }

  if (ShouldWrite(key::kReleasePaper)) {
    const std::string label = ParaText("Lang_All_00210024_11");
    try {
      if (x_.SetByte(group_, key::kReleasePaper, byteOf(key::kReleasePaper)) != 0) {
        OptionalValueBox("Lang_All_00010013_11", label);
      }
    } catch (const std::exception& error) {
      OptionalValueBox("Lang_All_00010013_11", label, error.what());
    }
  }
  if (ShouldWrite(key::kCodePage)) {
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
