// The shared part of the named-parameter forms (T_frmParaSet_M08, T_frmParaSet_M09): their
// controls, the user's choices (command language, paper type, address mode, release paper), and
// the read and Set, each one call of the Qt-free exchanges (params/NamedExchange.h: getval of
// every parameter; setval of each written one and do "reset_printer") run away from the window
// thread with a busy line and Cancel; the replies and values go through params/NamedFields.h.
//
// Values the printer did not report are never written: a form whose port could not be opened,
// or whose printer answered nothing, has Set disabled, and a Set without a read does nothing. A
// single value that could not be read, or that the form cannot show exactly (a heat value not in
// the list, an unknown code page, a density outside the range …), is left out of the Set unless
// the user changes it, and the form names those values in lblUnread. A value the user did not
// touch is written back exactly as the printer reported it, or not at all.
#pragma once

#include "params/forms/ParaFormDialog.h"
#include "params/forms/ProfileButtons.h"
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "params/FieldRules.h"
#include "params/NamedExchange.h"
#include "params/NamedFields.h"
#include "params/NamedParams.h"
#include "params/ParamVocabulary.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QWidget;

namespace tarq {

class RadioGroup;

class TNamedParaForm : public TParaFormDialog {
  Q_OBJECT
 public:
  ~TNamedParaForm() override;

  // True once the parameters were read from an open port and the printer answered at least one
  // of them (Set is possible).
  bool ValuesWereRead() const { return readOk_; }
  // The parameters (printer names, in reading order) that could not be read or shown exactly;
  // an untouched one is not written.
  const std::vector<std::string>& UnreadParameters() const { return unread_; }
  NamedForm Kind() const { return form_; }
  // The cover-positioning variable chosen from the version reply.
  const std::string& CoverVariable() const { return coverName_; }

  void btnSetClick();
  void btnCloseClick();
  // Handlers of the user's choices (the combos' "activated"; a reply never runs them).
  void cmbProtocolChange(int index);
  void cmbJudgePaperModeChange(int index);
  void cmbDHCPChange();
  void cmbReleasePaperChange();

  // The settings Set would write now, by setting name, item texts in English; a value that
  // could not be read or shown exactly is left out unless the user changed it.
  std::vector<ProfileSetting> ProfileSettings() const;
  // Why the settings cannot be filled in; empty when all can.
  std::string CheckProfileSettings(const std::vector<ProfileSetting>& settings) const;
  // Fills the named controls as the user would choose them: the command language first (the
  // density and code page lists follow it), then the paper type (it sets the sensor), then the
  // rest.
  ProfileFill FillProfileSettings(const std::vector<ProfileSetting>& settings);

 protected:
  TNamedParaForm(NamedForm form, ModelContext context, NamedExchange exchange, QWidget* parent);

  // Opens the port and reads every parameter of the form in order; false when the port could
  // not be opened (its error box was shown; nothing was filled) or when the printer answered
  // none of them ("_Err_ReadData" box).
  bool ReadParameters();
  // Called before each parameter is read (the M08 status bar).
  virtual void BeforeReading(std::string_view name) { (void)name; }
  // Whether the parameter takes part (reading or writing) for this model.
  bool Takes(std::string_view name) const;

  // Texts of every control; the key of the release-paper label.
  void InitLanguage();
  void FillLists();
  void HideLanguageForOnlyChinese();
  void BuildReleasePaperList();
  QWidget* Page(const char* objectName);

  const ModelContext& Context() const { return context_; }
  // The model (base name) in a catalog list of the "ParameterSet" section / a built-in group;
  // a feature code supported.
  bool InCatalog(std::string_view list) const;
  bool InGroup(std::string_view group) const;
  bool FeatureSupported(std::string_view code) const;
  bool BluetoothValuesRead() const { return !btMac_.empty(); }

  NamedForm form_;
  ModelContext context_;
  NamedExchange exchange_;
  bool readOk_ = false;
  bool reading_ = false;  // the reading status follows the exchange only while it runs
  bool releaseSettable_ = false;
  std::string coverName_ = "platenin_enter_pause";
  std::string btMac_;
  std::string protocolReply_;  // the normalised reply of the protocol read
  std::string readCodePage_;   // the reply of the code page read
  WholeRange tearOffRange_{-120, 120};
  int pplReads_ = 0;
  // Per parameter (entry of the orders): the reply, the value Set would write right after
  // reading (nullopt: none), and whether writing that value gives the printer back its reply.
  std::map<std::string, std::string, std::less<>> replies_;
  std::map<std::string, std::optional<std::string>, std::less<>> readValues_;
  std::map<std::string, bool, std::less<>> writesBack_;
  std::vector<std::string> unread_;
  std::vector<std::string> releaseList_;
  int releaseReadIndex_ = -1;

  // Controls (object names as the printer's settings dialogs name them).
  QTabWidget* pagecA_ = nullptr;
  RadioGroup* gpbAutoPosition_ = nullptr;
  RadioGroup* gpbPrintType_ = nullptr;  // M08 only
  RadioGroup* gpbReprintWhenError_ = nullptr;
  RadioGroup* RadioGroup1_ = nullptr;
  RadioGroup* g5_ = nullptr;
  QGroupBox* gpbOther_ = nullptr;
  QGroupBox* gpbLanguage_ = nullptr;
  QGroupBox* gpbEthernetSetting_ = nullptr;
  QGroupBox* gpbCOMPortSet_ = nullptr;
  QGroupBox* gpbBTSet_ = nullptr;
  QComboBox* cmbJudgePaperMode_ = nullptr;
  QComboBox* cmbDensity_ = nullptr;
  QComboBox* cmbHeatAdj_ = nullptr;
  QComboBox* cmbPrintSpeed_ = nullptr;
  QComboBox* cmbProtocol_ = nullptr;
  QComboBox* cmbCodepage_ = nullptr;
  QComboBox* cmbPrintMode_ = nullptr;
  QComboBox* cmbDHCP_ = nullptr;
  QComboBox* cmbBaudrate_ = nullptr;
  QComboBox* cmbDataBits_ = nullptr;
  QComboBox* cmbStopBits_ = nullptr;
  QComboBox* cmbParity_ = nullptr;
  QComboBox* cmbReleasePaper_ = nullptr;
  QLineEdit* txtTearOff_ = nullptr;
  QLabel* lblTearOffRange_ = nullptr;
  QLineEdit* txtBTName_ = nullptr;
  QLineEdit* txtBTPWD_ = nullptr;
  std::array<QLineEdit*, 4> txtIP_{};
  std::array<QLineEdit*, 4> txtSubnet_{};
  std::array<QLineEdit*, 4> txtGateway_{};
  QLabel* lblReleasePaper_ = nullptr;
  QLineEdit* txtReleasePaperTip_ = nullptr;
  QLineEdit* txtSupport_ReleasePaper_ = nullptr;
  QLabel* lblUnread_ = nullptr;  // names the values that could not be read
  QPushButton* btnSet_ = nullptr;
  QPushButton* btnClose_ = nullptr;
  ProfileButtons* profile_ = nullptr;

 private:
  void BuildControls();
  // The release-paper list with its "off" entry in the given language.
  std::vector<std::string> ReleaseListIn(const std::function<std::string(std::string_view)>& text) const;
  // The profile's settings applied to a copy of the controls (what the form would show after
  // the user chose them); the first setting at fault, or empty. locked: the settings the form
  // does not let the user change now, left as they are.
  std::string ApplyProfile(const std::vector<ProfileSetting>& settings, NamedControls& controls,
                           ProfileFill& fill) const;
  QWidget* BuildParameterGroups(QWidget* parent);
  QWidget* BuildNetworkGroup(QWidget* parent);
  QWidget* BuildSerialGroup(QWidget* parent);
  QWidget* BuildBluetoothGroup(QWidget* parent);
  QWidget* BuildReleasePaperRow(QWidget* parent);
  // The controls of the parameter table as they are now, and shown as given.
  NamedControls CollectControls() const;
  void ShowControls(const NamedControls& controls);
  // The value as it goes on the wire (lowercased except "bt_name"); nullopt when not written.
  std::optional<std::string> WireValue(std::string_view entry) const;
  // After reading: what each parameter would write, which of them give back what was read, and
  // the label that names the rest.
  void NoteWhatWasRead();
  void ShowUnread();
  void CorrectEdits();
  NamedBaseline Baseline() const;
  std::vector<NamedPlannedWrite> PlanWrites() const;
  bool ChangedSinceReading(std::string_view entry) const;
  void SetDensityRange(int maximum, int selected);
  void ShowCodePages(CodePageListKind kind);
};

}  // namespace tarq
