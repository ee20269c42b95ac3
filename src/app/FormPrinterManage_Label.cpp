/*
 * Edits one label-printer entry: its model name, its port kind with the settings of that kind, its
 * notes and its tool version. SetAddMode or SetModifyMode stores the mode and marks the form for
 * loading, and the next showEvent then fills texts and controls. done re-arms that loading for the
 * next showing. OK checks the port settings, builds a port string and a record, then appends the
 * record or replaces the one at the stored index. Connect test and Search run their network work
 * off the window thread. Both use the injected services where these are set, with local fallbacks
 * for ports and subnets.
 */
#include "app/FormPrinterManage_Label.h"

#include <QComboBox>
#include <QEventLoop>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QShowEvent>

#include <arpa/inet.h>

#include <atomic>
#include <memory>
#include <thread>

#include "core/mdlGlobalVar.h"
#include "core/MessageBoxes.h"
#include "core/PrinterList.h"
#include "core/Prompt.h"
#include "core/Settings.h"
#include "core/TextFile.h"
#include "device/PortEnumeration.h"
#include "device/PrinterSession.h"
#include "device/Transport.h"
#include "language/TextTable.h"
#include "ui/LanguageFont.h"
#include "ui/ExchangeRunner.h"
#include "ui/QtText.h"
#include "ui/ThreadHandOff.h"

namespace tarq {

namespace {


// Pixel geometry shared by the rows: label width, left edge and width of the controls, row height.
constexpr int kLabelWidth = 110;
constexpr int kControlLeft = 130;
constexpr int kControlWidth = 220;
constexpr int kRow = 26;
// A new serial port gets the last entry, 115200, as its rate (see cmbPortTypeChange).
const char* const kBaudRateTexts[] = {"4800", "9600", "19200", "38400", "57600", "115200"};

// Selects the item whose text equals the text without regard to case; item 0 when none.
void SelectNoCase(QComboBox* combo, const std::string& text) {
  for (int i = 0; i < combo->count(); ++i) {
    if (EqualsNoCase(S(combo->itemText(i)), text)) {
      combo->setCurrentIndex(i);
      return;
    }
  }
  // A stored port string with no "_" gives an empty rate, which matches nothing, so item 0
  // ("4800") is chosen.
  combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
}

// Removes the ":" that ends a listed port name ("COM1:" → "COM1"). A typed device path may hold
// colons of its own (/dev/serial/by-path/…:1.0), so only a trailing one is taken off.
std::string WithoutPortColon(std::string name) {
  if (!name.empty() && name.back() == ':') name.pop_back();
  return name;
}

// One dot-separated name label: 1 to 63 letters, digits or hyphens, with no hyphen at either end.
// "my-printer" passes; "-a" and "a_b" fail.
bool IsHostNameLabel(std::string_view label) {
  if (label.empty() || label.size() > 63) return false;
  if (label.front() == '-' || label.back() == '-') return false;
  for (char c : label) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool IsValidHost(std::string_view host) {
  if (host.empty()) return false;
  // Only digits and dots: meant as an IPv4 address, so it must be one (999.1.1.1 is not).
  if (host.find_first_not_of("0123456789.") == std::string_view::npos) {
    in_addr address{};
    return ::inet_pton(AF_INET, std::string(host).c_str(), &address) == 1;
  }
  if (host.back() == '.') host.remove_suffix(1);  // a fully qualified name
  // The 253 limit is checked after the trailing dot is taken off.
  if (host.empty() || host.size() > 253) return false;
  std::string_view last;
  // Checks each dot-separated label in turn. An empty label, from "a..b" or a leading dot, fails
  // IsHostNameLabel.
  while (true) {
    const auto dot = host.find('.');
    // With no dot left, substr(0, npos) takes the whole remainder as the last label.
    last = host.substr(0, dot);
    if (!IsHostNameLabel(last)) return false;
    if (dot == std::string_view::npos) break;
    host.remove_prefix(dot + 1);
  }
  // A top-level label is never all digits.
  return last.find_first_not_of("0123456789") != std::string_view::npos;
}

}  // namespace

NetworkAddressProblem CheckNetworkAddress(std::string_view text) {
  text = TrimBlanks(text);
  std::string_view host = text;
  std::string_view port;
  const auto colon = text.rfind(':');
  if (colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
  }
  if (!IsValidHost(host)) return NetworkAddressProblem::BadHost;
  if (colon != std::string_view::npos) {
    // The length check comes before stoi, so "99999999999" is rejected without overflowing.
    // "host:" has an empty port and also gives BadPort.
    if (port.empty() || port.size() > 5 || port.find_first_not_of("0123456789") != std::string_view::npos) {
      return NetworkAddressProblem::BadPort;
    }
    const int number = std::stoi(std::string(port));
    // "0" and "70000" pass the digit test but fall outside 1..65535.
    if (number < 1 || number > 65535) return NetworkAddressProblem::BadPort;
  }
  return NetworkAddressProblem::None;
}

// Text that starts with "COM" in any case is kept as typed. Anything else gets a "COM-" prefix, so
// "/dev/ttyUSB0" becomes "COM-/dev/ttyUSB0". Blank text gives an empty name, which
// PortSettingsProblem reports as no serial port.
std::string SerialPortNameFromText(std::string_view text) {
  text = TrimBlanks(text);
  if (text.empty()) return {};
  if (text.size() >= 3 && EqualsNoCase(text.substr(0, 3), "COM")) return std::string(text);
  return "COM-" + std::string(text);
}

T_frmPrinterManage_Label::T_frmPrinterManage_Label(PrinterDialogServices services, QWidget* parent)
    : QDialog(parent), services_(std::move(services)) {
  setObjectName("frmPrinterManage_Label");
  // The controls are built once here; their texts and contents are loaded on each showing.
  CreateControls();
}

// Fixed geometry throughout. The four port panels share one rectangle in the group box, and
// ShowPortPanel makes only the matching one visible.
void T_frmPrinterManage_Label::CreateControls() {
  auto label = [this](QWidget* parent, const char* name, int x, int y) {
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setGeometry(x, y, kLabelWidth, kRow);
    return l;
  };
  auto combo = [](QWidget* parent, const char* name, int x, int y) {
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setGeometry(x, y, kControlWidth, kRow);
    return c;
  };
  lblPrinterName_ = label(this, "lblPrinterName", 12, 12);
  cmbPrinterName_ = combo(this, "cmbPrinterName", kControlLeft, 12);
  // activated fires only on a user's choice, not on setCurrentIndex, so InitControls calls the
  // change handlers itself.
  connect(cmbPrinterName_, qOverload<int>(&QComboBox::activated), this,
          &T_frmPrinterManage_Label::cmbPrinterNameChange);

  gpbPortInformation_ = new QGroupBox(this);
  gpbPortInformation_->setObjectName("gpbPortInformation");
  gpbPortInformation_->setGeometry(12, 48, 370, 130);
  lblPortType_ = label(gpbPortInformation_, "lblPortType", 10, 24);
  cmbPortType_ = combo(gpbPortInformation_, "cmbPortType", 118, 24);
  // Item 0, "USB", is the kind InitControls resets to.
  for (const char* kind : {"USB", "COM", "LPT", "NET"}) cmbPortType_->addItem(kind);
  connect(cmbPortType_, qOverload<int>(&QComboBox::activated), this,
          &T_frmPrinterManage_Label::cmbPortTypeChange);

  auto panel = [this](const char* name) {
    auto* p = new QWidget(gpbPortInformation_);
    p->setObjectName(name);
    p->setGeometry(10, 58, 350, 64);
    return p;
  };
  pnlUSB_ = panel("pnlUSB");
  lblUSB_ = new QLabel(pnlUSB_);
  lblUSB_->setObjectName("lblUSB");
  lblUSB_->setGeometry(0, 0, 350, 40);
  lblUSB_->setWordWrap(true);
  pnlSerial_ = panel("pnlSerial");
  lblSerial_ = label(pnlSerial_, "lblSerial", 0, 0);
  cmbSerialList_ = combo(pnlSerial_, "cmbSerialList", 108, 0);
  // A port the machine does not list (a device path, an adapter plugged in later) can be typed.
  cmbSerialList_->setEditable(true);
  // Typed text is not added to the list. It stays as currentText, which is what ComposePortString
  // reads.
  cmbSerialList_->setInsertPolicy(QComboBox::NoInsert);
  lblBaudrate_ = label(pnlSerial_, "lblBaudrate", 0, 32);
  cmbBaudrate_ = combo(pnlSerial_, "cmbBaudrate", 108, 32);
  for (const char* rate : kBaudRateTexts) cmbBaudrate_->addItem(rate);
  pnlParallel_ = panel("pnlParallel");
  lblParallelList_ = label(pnlParallel_, "lblParallelList", 0, 0);
  cmbParallel_ = combo(pnlParallel_, "cmbParallel", 108, 0);
  pnlTCPIP_ = panel("pnlTCPIP");
  lblIPAddress_ = label(pnlTCPIP_, "lblIPAddress", 0, 0);
  txtIPAddress_ = new QLineEdit(pnlTCPIP_);
  txtIPAddress_->setObjectName("txtIPAddress");
  txtIPAddress_->setGeometry(108, 0, kControlWidth - 80, kRow);
  btnSearch_ = new QPushButton(pnlTCPIP_);
  btnSearch_->setObjectName("btnSearch");
  btnSearch_->setGeometry(108 + kControlWidth - 74, 0, 74, kRow);
  connect(btnSearch_, &QPushButton::clicked, this, &T_frmPrinterManage_Label::btnSearchClick);

  lblNotes_ = label(this, "lblNotes", 12, 190);
  edtNotes_ = new QLineEdit(this);
  edtNotes_->setObjectName("edtNotes");
  edtNotes_->setGeometry(kControlLeft, 190, kControlWidth, kRow);
  edtNotes_->setMaxLength(static_cast<int>(kMaxNotesCharacters));

  // A read-only, frameless line edit used as the caption of the version row.
  edtlbl_PrtVerOfTool_ = new QLineEdit(this);
  edtlbl_PrtVerOfTool_->setObjectName("edtlbl_PrtVerOfTool");
  edtlbl_PrtVerOfTool_->setReadOnly(true);
  edtlbl_PrtVerOfTool_->setFrame(false);
  edtlbl_PrtVerOfTool_->setGeometry(12, 224, kLabelWidth, kRow);
  cmbPrtVerOfTool_ = combo(this, "cmbPrtVerOfTool", kControlLeft, 224);
  // Unlike the other combos, this one reacts to programmatic index changes too, so the description
  // follows InitControls. RefreshToolVersions blocks this signal while it refills the combo.
  connect(cmbPrtVerOfTool_, qOverload<int>(&QComboBox::currentIndexChanged), this,
          &T_frmPrinterManage_Label::cmbPrtVerOfToolChange);
  mmolPrtVerOfTool_ = new QPlainTextEdit(this);
  mmolPrtVerOfTool_->setObjectName("mmolPrtVerOfTool");
  mmolPrtVerOfTool_->setReadOnly(true);
  mmolPrtVerOfTool_->setGeometry(kControlLeft, 256, kControlWidth, 48);

  pnlTool_ = new QWidget(this);
  pnlTool_->setObjectName("pnlTool");
  pnlTool_->setGeometry(0, 316, 394, 44);
  auto button = [this](const char* name, int x) {
    auto* b = new QPushButton(pnlTool_);
    b->setObjectName(name);
    b->setGeometry(x, 8, 110, 30);
    return b;
  };
  btnOK_ = button("btnOK", 12);
  btnConnectTest_ = button("btnConnectTest", 142);
  btnClose_ = button("btnClose", 272);
  connect(btnOK_, &QPushButton::clicked, this, &T_frmPrinterManage_Label::btnOKClick);
  connect(btnConnectTest_, &QPushButton::clicked, this, &T_frmPrinterManage_Label::btnConnectTestClick);
  connect(btnClose_, &QPushButton::clicked, this, &T_frmPrinterManage_Label::btnCloseClick);
  setFixedSize(394, 360);
}

void T_frmPrinterManage_Label::SetAddMode() {
  // The fields from an earlier modify stay set, but InitControls returns before reading them in
  // add mode.
  modify_ = false;
  initPending_ = true;
}

void T_frmPrinterManage_Label::SetModifyMode(int index, const std::string& name,
                                             const std::string& kind, const std::string& portString,
                                             const std::string& notes, const std::string& versionId) {
  modify_ = true;
  // index_ is the position of the record that OK replaces.
  index_ = index;
  name_ = name;
  kind_ = kind;
  portString_ = portString;
  notes_ = notes;
  versionId_ = versionId;
  initPending_ = true;
}

void T_frmPrinterManage_Label::done(int result) {
  // Every way of closing (accept, reject) passes through done, so the next show reloads the form
  // from the mode data.
  initPending_ = true;
  QDialog::done(result);
}

void T_frmPrinterManage_Label::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // showEvent also fires when a minimized window is shown again. The flag keeps that from
  // reloading and wiping the user's edits.
  if (!initPending_) return;
  initPending_ = false;
  if (services_.HideConnectionTest && services_.HideConnectionTest()) {
    btnConnectTest_->hide();
    // Spreads the two remaining buttons evenly. With a 394-wide panel and 110-wide buttons, the
    // gap is (394-220)/3 = 58: OK goes at x 58, Close at 226, and 58 is left on the right.
    const int gap = (pnlTool_->width() - btnOK_->width() - btnClose_->width()) / 3;
    btnOK_->move(gap, btnOK_->y());
    btnClose_->move(btnOK_->x() + btnOK_->width() + gap, btnClose_->y());
  }
  InitLanguage();
  InitControls();
  // saved_ turns true only after OK has written the record.
  saved_ = false;
  ApplyLanguageFont(this);
}

void T_frmPrinterManage_Label::InitLanguage() {
  auto text = [](const char* key) { return Q(LookupText(key)); };
  setWindowTitle(text("FormPrinterManage_Caption"));
  lblPrinterName_->setText(text("FormPrinterManage_lblPrinterName"));
  gpbPortInformation_->setTitle(text("FormPrinterManage_gpbPortInformation"));
  lblPortType_->setText(text("FormPrinterManage_lblPortType"));
  lblUSB_->setText(text("FormPrinterManage_lblUSB"));
  lblSerial_->setText(text("FormPrinterManage_lblSerial"));
  lblBaudrate_->setText(text("FormPrinterManage_lblBaudrate"));
  lblParallelList_->setText(text("FormPrinterManage_lblParallelList"));
  lblIPAddress_->setText(text("FormPrinterManage_lblIPAddress"));
  btnSearch_->setText(text("FormPrinterManage_btnSearch"));
  lblNotes_->setText(Q(LookupTableText("Lang_All_00210250_11") + LookupTableText("Lang_All_00010002_11")));
  edtlbl_PrtVerOfTool_->setText(text("Lang_All_00210372_11"));
  btnConnectTest_->setText(text("FormPrinterManage_btnConnectTest"));
  btnOK_->setText(text("FormPrinterManage_btnOK"));
  btnClose_->setText(text("_Close"));
  // Versions for the module's default model. InitControls refreshes them again for the chosen
  // model name.
  RefreshToolVersions(Module().PrinterDefName);
}

void T_frmPrinterManage_Label::RefreshToolVersions(const std::string& model) {
  // Combo items are added in the order of versions_, so a combo index is also an index into
  // versions_.
  versions_ = services_.ToolVersions ? services_.ToolVersions(model) : std::vector<ToolVersionEntry>{};
  cmbPrtVerOfTool_->blockSignals(true);
  cmbPrtVerOfTool_->clear();
  for (const auto& entry : versions_) cmbPrtVerOfTool_->addItem(Q(entry.Name));
  // Starts with no selection. If neither rule below picks a version, it stays -1 and OK asks the
  // user to choose one.
  cmbPrtVerOfTool_->setCurrentIndex(-1);
  // For some models the first version is preselected. Otherwise the version whose Id equals
  // DefaultToolVersionId is selected, if one does.
  if (services_.PreselectFirstVersion && services_.PreselectFirstVersion(model)) {
    if (!versions_.empty()) cmbPrtVerOfTool_->setCurrentIndex(0);
  } else {
    for (size_t i = 0; i < versions_.size(); ++i) {
      if (versions_[i].Id == services_.DefaultToolVersionId) {
        cmbPrtVerOfTool_->setCurrentIndex(static_cast<int>(i));
        break;
      }
    }
  }
  cmbPrtVerOfTool_->blockSignals(false);
  // Called directly because signals were blocked while the selection was set.
  cmbPrtVerOfToolChange();
}

void T_frmPrinterManage_Label::cmbPrtVerOfToolChange() {
  const int index = cmbPrtVerOfTool_->currentIndex();
  // -1 after a refill with no selection clears the description.
  if (index >= 0 && index < static_cast<int>(versions_.size())) {
    mmolPrtVerOfTool_->setPlainText(Q(versions_[index].Description));
  } else {
    mmolPrtVerOfTool_->clear();
  }
}

void T_frmPrinterManage_Label::cmbPrinterNameChange() {
  // With no model selected, the module's default model decides the version list.
  const std::string model = cmbPrinterName_->currentIndex() >= 0 ? S(cmbPrinterName_->currentText())
                                                                   : Module().PrinterDefName;
  RefreshToolVersions(model);
}

// Enumerates again on every call. An enumeration error or an empty machine raises a box, and the
// filtered list (possibly empty) is still returned.
std::vector<std::string> T_frmPrinterManage_Label::EnumeratePorts(const std::string& prefix) {
  // Every port of the machine, then those of the asked kind.
  std::string error;
  std::vector<std::string> all;
  if (services_.Ports) {
    all = services_.Ports("", &error);
  } else {
    all = SerialPortNames();
    for (auto& port : ParallelPortNames()) all.push_back(std::move(port));
  }
  if (!error.empty()) {
    ErrorBox(error);
  } else if (all.empty()) {
    Prompt().Information("", "no ports present !");
  }
  std::vector<std::string> ports;
  for (const auto& port : all) {
    // A case-sensitive prefix test: the port name must start with prefix.
    if (port.rfind(prefix, 0) == 0) ports.push_back(port);
  }
  return ports;
}

void T_frmPrinterManage_Label::ShowPortPanel(const std::string& kind) {
  // A kind other than the four leaves every panel hidden.
  pnlUSB_->setVisible(kind == "USB");
  pnlSerial_->setVisible(kind == "COM");
  pnlParallel_->setVisible(kind == "LPT");
  pnlTCPIP_->setVisible(kind == "NET");
}

// Order matters here. The model name is set first, so cmbPrinterNameChange fills versions_ before
// the stored versionId_ is matched at the end.
void T_frmPrinterManage_Label::InitControls() {
  cmbPrinterName_->clear();
  // With no model list, the name combo stays empty.
  if (const auto& names = Module().ModelNameList) {
    for (const auto& name : *names) cmbPrinterName_->addItem(Q(name));
  }
  cmbPrinterName_->setCurrentIndex(cmbPrinterName_->count() > 0 ? 0 : -1);
  cmbPortType_->setCurrentIndex(0);
  edtNotes_->clear();
  if (!modify_) {
    cmbPrinterNameChange();
    cmbPortTypeChange();
    return;
  }
  // Modify: the stored values. A model name no longer offered stays the printer's name.
  int nameIndex = cmbPrinterName_->findText(Q(name_), Qt::MatchExactly | Qt::MatchCaseSensitive);
  if (nameIndex < 0 && !name_.empty()) {
    cmbPrinterName_->addItem(Q(name_));
    nameIndex = cmbPrinterName_->count() - 1;
  }
  cmbPrinterName_->setCurrentIndex(nameIndex >= 0 ? nameIndex : (cmbPrinterName_->count() > 0 ? 0 : -1));
  cmbPrinterNameChange();
  // A stored kind not in the list falls back to item 0, "USB".
  SelectNoCase(cmbPortType_, kind_);
  const std::string kind = S(cmbPortType_->currentText());
  ShowPortPanel(kind);
  if (kind == "COM") {
    // "COM1,BAUDRATE_9600" splits into "COM1" and "BAUDRATE_9600", and the rate is what follows
    // the first "_": "9600".
    const auto pieces = SplitText(portString_, ",");
    FillPortsKeeping(cmbSerialList_, "COM", pieces[0]);
    std::string rate;
    if (pieces.size() > 1) {
      const auto underscore = pieces[1].find('_');
      if (underscore != std::string::npos) rate = pieces[1].substr(underscore + 1);
    }
    SelectNoCase(cmbBaudrate_, rate);
  } else if (kind == "LPT") {
    FillPortsKeeping(cmbParallel_, "LPT", portString_);
  } else if (kind == "NET") {
    std::string address = portString_;
    if (address.rfind("NET,", 0) == 0) address = address.substr(4);
    txtIPAddress_->setText(Q(address));
  }
  edtNotes_->setText(Q(notes_));
  // No break: if several entries share the Id, the last one wins. With no match, the selection
  // made by RefreshToolVersions stays.
  for (size_t i = 0; i < versions_.size(); ++i) {
    if (versions_[i].Id == versionId_) cmbPrtVerOfTool_->setCurrentIndex(static_cast<int>(i));
  }
  cmbPrtVerOfToolChange();
}

// Listed names end with ":", so the stored "COM1" matches "COM1:" in any case. A stored port that
// is not listed, such as an unplugged adapter, is appended with its colon so it still shows. A
// blank stored value selects the first port.
void T_frmPrinterManage_Label::FillPortsKeeping(QComboBox* combo, const std::string& prefix,
                                                const std::string& stored) {
  combo->clear();
  for (const auto& port : EnumeratePorts(prefix)) combo->addItem(Q(port));
  if (TrimBlanks(stored).empty()) {
    combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    return;
  }
  const std::string name = stored + ":";
  for (int i = 0; i < combo->count(); ++i) {
    if (EqualsNoCase(S(combo->itemText(i)), name)) {
      combo->setCurrentIndex(i);
      return;
    }
  }
  combo->addItem(Q(name));
  combo->setCurrentIndex(combo->count() - 1);
}

// Defaults for a kind newly chosen in the form. USB has nothing to fill.
void T_frmPrinterManage_Label::cmbPortTypeChange() {
  const std::string kind = S(cmbPortType_->currentText());
  ShowPortPanel(kind);
  if (kind == "COM") {
    cmbSerialList_->clear();
    for (const auto& port : EnumeratePorts("COM")) cmbSerialList_->addItem(Q(port));
    if (cmbSerialList_->count() > 0) {
      cmbSerialList_->setCurrentIndex(0);
      // The rate is reset to the last entry, 115200, only when a port was found.
      cmbBaudrate_->setCurrentIndex(cmbBaudrate_->count() - 1);
    }
  } else if (kind == "LPT") {
    cmbParallel_->clear();
    for (const auto& port : EnumeratePorts("LPT")) cmbParallel_->addItem(Q(port));
    if (cmbParallel_->count() > 0) cmbParallel_->setCurrentIndex(0);
  } else if (kind == "NET") {
    txtIPAddress_->setText(kDefaultNetworkAddress);
  }
}

std::string T_frmPrinterManage_Label::ComposePortString(const std::string& kind) const {
  if (kind == "COM") {
    return WithoutPortColon(SerialPortNameFromText(S(cmbSerialList_->currentText()))) +
           ",BAUDRATE_" + S(cmbBaudrate_->currentText());
  }
  if (kind == "LPT") return WithoutPortColon(S(cmbParallel_->currentText()));
  if (kind == "USB") return "USB";
  if (kind == "NET") return "NET," + S(txtIPAddress_->text());
  return "Invalid";
}

// Returns the text key of the first problem found, or empty when the settings can be used. USB is
// never checked.
std::string T_frmPrinterManage_Label::PortSettingsProblem(const std::string& kind) const {
  if (kind == "COM") {
    if (SerialPortNameFromText(S(cmbSerialList_->currentText())).empty()) {
      return "FormPrinterManage_MSGNoSerialPort";
    }
    // The composed string must also be accepted by ParsePortString.
    if (!ParsePortString(ComposePortString(kind))) return "FormPrinterManage_MSGBadSerialPort";
  } else if (kind == "LPT") {
    if (TrimBlanks(S(cmbParallel_->currentText())).empty()) return "FormPrinterManage_MSGNoParallelPort";
  } else if (kind == "NET") {
    switch (CheckNetworkAddress(S(txtIPAddress_->text()))) {
      case NetworkAddressProblem::BadHost:
        return "FormPrinterManage_MSGBadAddress";
      case NetworkAddressProblem::BadPort:
        return "FormPrinterManage_MSGBadPort";
      case NetworkAddressProblem::None:
        break;
    }
  }
  return {};
}

void T_frmPrinterManage_Label::btnOKClick() {
  // The checks run in order (version, then port settings), and the record is written only when
  // both pass.
  const int versionIndex = cmbPrtVerOfTool_->currentIndex();
  if (versionIndex < 0) {
    std::string text = LookupTableText("Lang_All_00010014_11");
    const auto at = text.find("{0}");
    // Only the first "{0}" in the message is replaced, by the caption of the version row.
    if (at != std::string::npos) text.replace(at, 3, LookupTableText("Lang_All_00210372_11"));
    InformationBox(text);
    return;
  }
  const std::string kind = S(cmbPortType_->currentText());
  if (const std::string problem = PortSettingsProblem(kind); !problem.empty()) {
    InformationBox(LookupText(problem));
    return;
  }
  const std::string portString = ComposePortString(kind);
  // The version Id is looked up by the shown name; the first entry with that name wins. With no
  // match, DefaultToolVersionId is stored.
  std::string versionId = services_.DefaultToolVersionId;
  const std::string versionName = S(cmbPrtVerOfTool_->currentText());
  for (const auto& entry : versions_) {
    if (entry.Name == versionName) {
      versionId = entry.Id;
      break;
    }
  }
  const std::string record = ComposePrinterRecord(S(cmbPrinterName_->currentText()), kind,
                                                  portString, S(edtNotes_->text()), versionId);
  const bool written = modify_ ? ReplacePrinterRecord(static_cast<size_t>(index_), record)
                               : AppendPrinterRecord(record);
  // On a failed write the dialog stays open with the list's failure text, and saved_ stays false.
  if (!written) {
    ErrorBox(PrinterListFailureText());
    return;
  }
  // Set before accept, so a caller reading saved_ after exec sees the result.
  saved_ = true;
  accept();
}

void T_frmPrinterManage_Label::btnConnectTestClick() {
  const std::string kind = S(cmbPortType_->currentText());
  if (const std::string problem = PortSettingsProblem(kind); !problem.empty()) {
    InformationBox(LookupText(problem));
    return;
  }
  const std::string portString = ComposePortString(kind);
  // Reached only for a kind other than the four. The test still goes on with the "Invalid" string.
  if (portString == "Invalid") Prompt().Information("", "(ERRNO:20201225_130501)");
  const int created = services_.CreateLibraryPrinter ? services_.CreateLibraryPrinter("M30") : 0;
  if (created != 0) {
    ErrorBoxWithCode("_Err_CreatePrinter", created);
    return;
  }
  // The open may wait for an address that does not answer: away from the window thread.
  int opened = -6;
  RunExchange(this, LookupText("_Busy_Connect"),
              [&] { opened = services_.OpenTspl ? services_.OpenTspl(portString) : -6; });
  if (opened != 0) {
    ErrorBoxWithCode("_Err_OpenPort", opened);
  } else {
    InformationBox(LookupText("_ConnectOK"));
  }
  // Close is called whether or not the open succeeded.
  if (services_.CloseTspl) services_.CloseTspl(portString);
}

void T_frmPrinterManage_Label::btnCloseClick() { reject(); }

std::vector<DiscoveredPrinter> T_frmPrinterManage_Label::RunSearch(bool* cancelled) {
  *cancelled = false;
  const std::vector<Subnet> subnets =
      services_.SearchSubnets ? services_.SearchSubnets() : LocalSubnets(false);
  // With no subnets, cancelled stays false, so the caller reports that nothing was found.
  if (subnets.empty()) return {};

  // A range of 0 to 0 shows a busy bar until the first progress report sets a maximum.
  QProgressDialog progress(Q(LookupText("FormPrinterManage_MSGSearching")),
                           Q(LookupText("_Cancel")), 0, 0, this);
  progress.setObjectName("dlgSearchProgress");
  progress.setWindowTitle(Q(LookupText("FormPrinterManage_btnSearch")));
  progress.setWindowModality(Qt::WindowModal);
  // Without these, reaching the maximum would close or reset the bar before the worker ends. It is
  // hidden explicitly after the join.
  progress.setAutoClose(false);
  progress.setAutoReset(false);
  progress.setMinimumDuration(0);

  // The scan runs on a thread of its own; the window thread turns its event loop meanwhile, so
  // the window repaints and Cancel works. The worker never touches a widget: it posts.
  std::atomic<bool> cancel{false};
  connect(&progress, &QProgressDialog::canceled, &progress, [&cancel] {
    cancel = true;
    RequestCancel();  // ends the question a responder is being asked now
  });
  QEventLoop loop;
  DiscoveryOptions options;
  options.scan.port = services_.SearchPort;
  options.scan.timeoutMs = services_.SearchTimeoutMs;
  options.scan.cancel = &cancel;
  QProgressDialog* bar = &progress;
  // Runs on the worker. The values are posted to the bar's thread, not set here.
  options.scan.progress = [bar](std::size_t done, std::size_t total) {
    PostToThreadOf(bar, [bar, done, total] {
      bar->setMaximum(static_cast<int>(total));
      bar->setValue(static_cast<int>(done));
    });
  };
  // Written only by the worker and read only after join.
  DiscoveryResult result;
  std::atomic<bool> finished{false};
  std::thread worker([&] {
    result = DiscoverPrinters(subnets, options);
    finished = true;
    // Ends loop.exec once the result is stored.
    PostToThreadOf(&loop, [&loop] { loop.quit(); });
  });
  progress.show();
  loop.exec();
  // The loop also ends when the program quits: the scan is then cancelled, so the join below
  // waits one poll slice at most. The work raises no box.
  if (!finished) {
    cancel = true;
    RequestCancel();
  }
  worker.join();
  progress.hide();
  // Either a user Cancel or a loop ended by quitting counts as cancelled, and the partial result
  // is dropped.
  if (cancel || result.cancelled) {
    *cancelled = true;
    return {};
  }
  std::vector<DiscoveredPrinter> printers;
  for (const DiscoveredPrinter& printer : result.found) {
    // Only entries with printer set are offered.
    if (printer.printer) printers.push_back(printer);
  }
  return printers;
}

int T_frmPrinterManage_Label::ChooseFoundPrinter(const std::vector<DiscoveredPrinter>& printers) {
  QDialog dialog(this);
  dialog.setObjectName("dlgChoosePrinter");
  dialog.setWindowTitle(Q(LookupText("FormPrinterManage_MSGChoosePrinter")));
  // The list and the buttons are children of dialog and go with it on return.
  auto* list = new QListWidget(&dialog);
  list->setObjectName("lstFoundPrinters");
  list->setGeometry(12, 12, 336, 150);
  for (const DiscoveredPrinter& printer : printers) {
    list->addItem(Q(DiscoveredAddress(printer) + "    " + printer.family + "    " + printer.version));
  }
  // The first row is preselected, so a plain OK returns 0.
  list->setCurrentRow(0);
  auto* ok = new QPushButton(Q(LookupText("FormPrinterManage_btnOK")), &dialog);
  ok->setObjectName("btnChooseOK");
  ok->setGeometry(122, 172, 110, 30);
  ok->setDefault(true);
  auto* close = new QPushButton(Q(LookupText("_Cancel")), &dialog);
  close->setObjectName("btnChooseCancel");
  close->setGeometry(238, 172, 110, 30);
  connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  connect(close, &QPushButton::clicked, &dialog, &QDialog::reject);
  connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
  dialog.setFixedSize(360, 212);
  ApplyLanguageFont(&dialog);
  // -1 on Cancel or close; otherwise the selected row.
  if (dialog.exec() != QDialog::Accepted) return -1;
  return list->currentRow();
}

void T_frmPrinterManage_Label::btnSearchClick() {
  bool cancelled = false;
  const std::vector<DiscoveredPrinter> printers = RunSearch(&cancelled);
  // A cancelled search ends silently, with no box.
  if (cancelled) return;
  if (printers.empty()) {
    InformationBox(LookupText("FormPrinterManage_MSGNothingFound"));
    return;
  }
  const int chosen = ChooseFoundPrinter(printers);
  // A row outside the list leaves the address field unchanged.
  if (chosen < 0 || chosen >= static_cast<int>(printers.size())) return;
  // The chosen printer's address replaces whatever the field held.
  txtIPAddress_->setText(Q(DiscoveredAddress(printers[static_cast<std::size_t>(chosen)])));
}

}  // namespace tarq
