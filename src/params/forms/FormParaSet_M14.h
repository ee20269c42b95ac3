// The parameter forms of printers that keep their settings under numbered keys: T_frmParaSet_M14
// (Bluetooth page for the models that have one, rows stacked without gaps, code page) and
// T_frmParaSet_M01P (FormParaSet_M01P.h). Each value is read with a getkey packet and written
// with a setkey packet, key by key; the forms end their writing with "do" commands.
//
// The forms talk to the printer through a NumberedKeyExchange, which defaults to the device
// layer; a test can give its own. The reading and the writing are one call each of the
// exchanges in params/NumberedExchange.h; the forms bind the key table's controls by name.
//
// A key the user did not touch is written back exactly as the printer reported it, or not at
// all: a key that could not be read, or whose value the form cannot show exactly (a number off
// its list, a stop position that is no whole number of millimetres …), is left out of the Set
// unless the user changes it, and lblUnread names those keys. A Set that writes nothing sends no
// restart either.
#pragma once

#include "params/forms/ParaFormDialog.h"
#include "params/forms/ProfileButtons.h"
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "params/LayoutRows.h"
#include "params/NumberedExchange.h"
#include "params/ParamVocabulary.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace tarq {

class WidgetRowControl;

// What the two forms share: Set and Close, the release-paper combo with its tip, the reading of
// pending input into the debug log, the boxes of optional values.
class TNumberedKeyForm : public TParaFormDialog {
  Q_OBJECT
 public:
  ~TNumberedKeyForm() override;

  void btnSetClick();
  void btnCloseClick();
  const ModelContext& Context() const { return context_; }
  bool ReleasePaperCapability() const { return releaseCapable_; }
  // The keys that could not be read or shown exactly, in reading order (their labels name them
  // in lblUnread).
  const std::vector<std::uint16_t>& UnreadKeyCodes() const { return unreadCodes_; }

  // The settings Set would write now, by setting name, item texts in English; a key that could
  // not be read or shown exactly is left out unless the user changed it.
  std::vector<ProfileSetting> ProfileSettings();
  // Why the settings cannot be filled in; empty when all can.
  std::string CheckProfileSettings(const std::vector<ProfileSetting>& settings) const;
  // Fills the named controls; Set then writes every key whose value changed.
  ProfileFill FillProfileSettings(const std::vector<ProfileSetting>& settings);

 protected:
  TNumberedKeyForm(const char* objectName, NumberedForm kind, ModelContext context,
                   NumberedKeyExchange exchange, QWidget* parent);

  // The reading on the first show, and the writing of Set.
  void FormShow() override = 0;
  virtual void WriteSettings() = 0;

  QLabel* NewLabel(QWidget* parent, const char* objectName, const std::string& text = {});
  QComboBox* NewCombo(QWidget* parent, const char* objectName,
                      const std::vector<std::string>& items = {});
  QLineEdit* NewNoteEdit(QWidget* parent, const char* objectName);
  // The release-paper combo, its support edit and its tip edit, with the list for the model.
  void CreateReleasePaper(QWidget* parent);
  void ShowReleaseTip();
  void FitReleaseTip();
  // "Lang_All_00010011_11" (read) or "Lang_All_00010013_11" (write) with the item's label;
  // the error's message after two line breaks when there is one.
  static void OptionalValueBox(const char* key, const std::string& label,
                               const std::string& error = {});
  // Widens a note edit to show its whole text from the start (after the language font is set).
  static void FitNote(QLineEdit* note);
  // The language font, then the form sized to its contents, except in debug mode.
  void FinishSize();

  // Reads every key by one call of the exchange and shows what was read; the boxes the reading
  // asks for, Set disabled when it is not complete.
  void ReadKeys();
  // Writes the keys the Set changed (or gives back) by one call; the boxes of optional keys
  // that failed, then the success box (successKey) and accept; reject when the port failed.
  void WriteKeys(const char* successKey);
  // The controls of the key table as they are now.
  ShownKeys CollectShown() const;
  // The value bytes the form would write for the key now; nullopt when it writes none.
  std::optional<std::string> EncodedKey(std::uint16_t code) const;
  // The key's value differs from what the form showed right after reading.
  bool KeyChanged(std::uint16_t code) const;
  // The label that names a key (unread list), and the one a box about an optional key uses.
  virtual std::string KeyLabel(std::uint16_t code) const;
  virtual std::string NoticeLabel(std::uint16_t code) const { return KeyLabel(code); }
  // A label text without its trailing colon.
  static std::string Bare(std::string label);

  QLabel* lblUnread_ = nullptr;
  NumberedForm kind_;
  ModelContext context_;
  NumberedKeyExchange x_;
  NumberedLayout layout_;
  NumberedReadResult read_;
  std::map<std::uint16_t, KeyBaseline> baseline_;
  std::vector<std::uint16_t> unreadCodes_;
  bool releaseCapable_ = false;
  int releaseReadIndex_ = 0;
  QComboBox* cmbReleasePaper_ = nullptr;
  QLineEdit* txtSupportRelease_ = nullptr;
  QLineEdit* txtTipRelease_ = nullptr;
  QPushButton* btnSet_ = nullptr;
  QPushButton* btnClose_ = nullptr;
  ProfileButtons* profile_ = nullptr;

 private:
  void ShowRead();
  std::optional<std::string> firmware_;  // asked for the first saved profile
  // Checks the settings against the keys the form takes; fills `values` with each setting's
  // key and the item text or value as the form shows it. The first setting at fault, or empty.
  std::string ParseProfile(const std::vector<ProfileSetting>& settings,
                           std::vector<std::pair<const NumberedKeyRow*, ShownKey>>* values) const;
};

class T_frmParaSet_M14 : public TNumberedKeyForm {
  Q_OBJECT
 public:
  T_frmParaSet_M14(ModelContext context, NumberedKeyExchange exchange, QWidget* parent = nullptr);
  ~T_frmParaSet_M14() override;

  bool BluetoothCapable() const { return bluetooth_; }
  bool CodePageSettable() const { return codePageSettable_; }
  const TObj_Ult_PrtParaManage& Rows() const { return rows_; }
  // The key code page list (number=shown value).
  const std::vector<std::string>& CodePages() const { return layout_.codePages; }

 protected:
  void FormShow() override;
  void WriteSettings() override;

 private:
  void FormCreate();
  void InitLanguage();
  void PlaceRows();
  void AddRow(const char* name, bool visible, std::initializer_list<QWidget*> widgets);

  bool bluetooth_ = false;
  bool codePageSettable_ = false;
  TObj_Ult_PrtParaManage rows_;
  std::vector<std::unique_ptr<WidgetRowControl>> rowControls_;
  std::vector<QWidget*> rowLabels_;
  QTabWidget* PageControl1_ = nullptr;
  QWidget* tabsUserPara_ = nullptr;
  QWidget* tabsUserPara2_ = nullptr;
  QWidget* tabsUserParaBt_ = nullptr;
  QGroupBox* gpbBT_ = nullptr;
  QLineEdit* txtBTName_ = nullptr;
  QLineEdit* txtBTPWD_ = nullptr;
  QCheckBox* chkSimplePairing_ = nullptr;
  QComboBox* cmbDensity_ = nullptr;
  QComboBox* cmbDetectMode_ = nullptr;
  QComboBox* cmbPrintSpeed_ = nullptr;
  QLineEdit* txtPrintToStop_ = nullptr;
  QComboBox* cmbCodepage_ = nullptr;
  QLineEdit* edtlbl_Codepage_ = nullptr;
};

}  // namespace tarq
