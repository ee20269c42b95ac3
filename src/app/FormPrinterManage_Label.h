// T_frmPrinterManage_Label: the printer entry dialog. The user adds a printer or changes one:
// model name, port kind and its settings, notes and tool version. It composes the port string,
// writes the record to the printer list and can test the connection first. One instance lives
// for the whole run; the main window sets its mode and data before each showing.
#pragma once

#include <QDialog>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "device/NetworkDiscovery.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace tarq {

struct ToolVersionEntry {
  std::string Id;
  std::string Name;
  std::string Description;
};

// What the dialog asks of the catalog and the device layer.
struct PrinterDialogServices {
  // The tool-version list of a model, and whether its first entry is preselected.
  std::function<std::vector<ToolVersionEntry>(const std::string& model)> ToolVersions;
  std::function<bool(const std::string& model)> PreselectFirstVersion;
  std::string DefaultToolVersionId;
  // True when the edition hides the connection test (asked at every showing).
  std::function<bool()> HideConnectionTest;
  // Port enumeration by prefix ("COM", "LPT"); empty: the machine's ports.
  std::function<std::vector<std::string>(const std::string& prefix, std::string* error)> Ports;
  std::function<int(const std::string& model)> CreateLibraryPrinter;
  std::function<int(const std::string& portString)> OpenTspl;
  std::function<void(const std::string& portString)> CloseTspl;
  // What Search scans: the subnets (empty: this machine's own subnets, each at most a /22), the
  // printer port and the timeout per address. Tests give a loopback subnet here.
  std::function<std::vector<Subnet>()> SearchSubnets;
  int SearchPort = 9100;
  int SearchTimeoutMs = kDefaultScanTimeoutMs;
};

// What is wrong with a network address as typed ("<host>" or "<host>:<port>"): the host must
// be a dotted IPv4 address or a host name of letters, digits and hyphens (labels of 1 to 63
// characters that neither start nor end with a hyphen, at most 253 characters, a last label
// that is not all digits); the port, when given, a number from 1 to 65535.
enum class NetworkAddressProblem { None, BadHost, BadPort };
NetworkAddressProblem CheckNetworkAddress(std::string_view text);

// The serial port name a text in the serial port box stands for: a listed name ("COM1:",
// "COM-ttyUSB0:") as it is; a typed device ("ttyAMA0", "/dev/rfcomm0") as "COM-<device>".
std::string SerialPortNameFromText(std::string_view text);

class T_frmPrinterManage_Label : public QDialog {
  Q_OBJECT
 public:
  explicit T_frmPrinterManage_Label(PrinterDialogServices services = {}, QWidget* parent = nullptr);

  static constexpr const char* kDefaultNetworkAddress = "192.168.1.100";

  // Set by the main window before showing.
  void SetAddMode();
  void SetModifyMode(int index, const std::string& name, const std::string& kind,
                     const std::string& portString, const std::string& notes,
                     const std::string& versionId);
  bool Saved() const { return saved_; }
  // Closing ends this opening: the next showing initialises the controls again.
  void done(int result) override;

  // The port string the controls describe for a kind.
  std::string ComposePortString(const std::string& kind) const;

 protected:
  // Initialises the controls on the first show of each opening only: a show event that comes
  // from restoring a minimised window keeps what the user typed.
  void showEvent(QShowEvent* event) override;

 private slots:
  void cmbPortTypeChange();
  void cmbPrinterNameChange();
  void cmbPrtVerOfToolChange();
  void btnOKClick();
  void btnConnectTestClick();
  void btnCloseClick();
  // Scans the network off the window thread (progress bar, Cancel) and lets the user pick one of
  // the printers found; the choice fills the address box.
  void btnSearchClick();

 private:
  void CreateControls();
  void InitLanguage();
  void InitControls();
  void ShowPortPanel(const std::string& kind);
  void RefreshToolVersions(const std::string& model);
  std::vector<std::string> EnumeratePorts(const std::string& prefix);
  // The printers of a scan, or empty when the user cancelled it.
  std::vector<DiscoveredPrinter> RunSearch(bool* cancelled);
  // The list of printers found; the chosen one, or -1.
  int ChooseFoundPrinter(const std::vector<DiscoveredPrinter>& printers);
  // Fills a port list and selects the stored name; a stored port that is not detected now
  // (unplugged, or a device the enumeration does not list) is added so that it stays chosen.
  void FillPortsKeeping(QComboBox* combo, const std::string& prefix, const std::string& stored);
  // The language key of what stops the current port settings from being saved, or empty.
  std::string PortSettingsProblem(const std::string& kind) const;

  PrinterDialogServices services_;
  bool modify_ = false;
  int index_ = 0;
  std::string name_, kind_, portString_, notes_, versionId_;
  bool saved_ = false;
  bool initPending_ = true;  // set by SetAddMode/SetModifyMode and by closing
  std::vector<ToolVersionEntry> versions_;

  QLabel* lblPrinterName_ = nullptr;
  QComboBox* cmbPrinterName_ = nullptr;
  QLabel* lblNotes_ = nullptr;
  QLineEdit* edtNotes_ = nullptr;
  QGroupBox* gpbPortInformation_ = nullptr;
  QLabel* lblPortType_ = nullptr;
  QComboBox* cmbPortType_ = nullptr;
  QWidget* pnlUSB_ = nullptr;
  QLabel* lblUSB_ = nullptr;
  QWidget* pnlSerial_ = nullptr;
  QLabel* lblSerial_ = nullptr;
  QComboBox* cmbSerialList_ = nullptr;
  QLabel* lblBaudrate_ = nullptr;
  QComboBox* cmbBaudrate_ = nullptr;
  QWidget* pnlParallel_ = nullptr;
  QLabel* lblParallelList_ = nullptr;
  QComboBox* cmbParallel_ = nullptr;
  QWidget* pnlTCPIP_ = nullptr;
  QLabel* lblIPAddress_ = nullptr;
  QLineEdit* txtIPAddress_ = nullptr;
  QPushButton* btnSearch_ = nullptr;
  QLineEdit* edtlbl_PrtVerOfTool_ = nullptr;
  QComboBox* cmbPrtVerOfTool_ = nullptr;
  QPlainTextEdit* mmolPrtVerOfTool_ = nullptr;
  QWidget* pnlTool_ = nullptr;
  QPushButton* btnOK_ = nullptr;
  QPushButton* btnConnectTest_ = nullptr;
  QPushButton* btnClose_ = nullptr;
};

}  // namespace tarq
