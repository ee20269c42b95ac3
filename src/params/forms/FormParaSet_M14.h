// The parameter forms of printers that keep their settings under numbered keys: T_frmParaSet_M14
// (Bluetooth page for the models that have one, rows stacked without gaps, code page) and
// T_frmParaSet_M01P (FormParaSet_M01P.h). Each value is read with a getkey packet and written
// with a setkey packet, key by key; the forms end their writing with "do" commands.
//
// The forms talk to the printer through a NumberedKeyExchange, which defaults to the device
// layer; a test can give its own.
//
// A key the user did not touch is written back exactly as the printer reported it, or not at
// all: a key that could not be read, or whose value the form cannot show exactly (a number off
// its list, a stop position that is no whole number of millimetres …), is left out of the Set
// unless the user changes it, and lblUnread names those keys. A Set that writes nothing sends no
// restart either.
#pragma once

#include "params/forms/ParaFormDialog.h"
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "params/LayoutRows.h"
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

// How the numbered-key forms reach the printer. Byte and word reads and every write use the
// port the form opened with OpenCurrent; a read's result is empty when the printer sent too
// few bytes or the exchange failed.
struct NumberedKeyExchange {
  std::function<std::uint8_t()> SetkeyGroup;    // the group byte that follows factory mode
  std::function<int()> CreatePrinter;           // the library printer of the selected printer
  std::function<int()> OpenPort;                // OpenTspl on the current port
  std::function<void()> ClosePort;              // CloseTspl
  std::function<bool()> OpenCurrent;            // shows its own box when it fails
  std::function<void()> Close;                  // closes the port, keeps the library printer
  std::function<void()> Release;                // closes the port and frees the library printer
  std::function<bool()> OpenHeld;               // shows its own box when it fails
  std::function<void()> CloseHeld;
  std::function<std::string(std::string_view key)> GetValue;  // bare key name
  std::function<std::string()> Drain;           // pending input, up to 512 bytes
  std::function<std::optional<std::string>(std::uint8_t, std::uint16_t, int)> GetText;
  std::function<std::optional<std::uint8_t>(std::uint8_t, std::uint16_t)> GetByte;
  std::function<std::optional<std::uint16_t>(std::uint8_t, std::uint16_t)> GetWord;
  std::function<int(std::uint8_t, std::uint16_t, std::string_view, int)> SetText;
  std::function<int(std::uint8_t, std::uint16_t, std::uint8_t)> SetByte;
  // twosComplement: SetKeyWordSigned, else SetKeyWord (the plain form).
  std::function<int(std::uint8_t, std::uint16_t, int, bool twosComplement)> SetWord;
  std::function<int(std::string_view key)> Do;  // bare key name; opens and releases itself
};
NumberedKeyExchange DeviceNumberedKeyExchange();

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

 protected:
  TNumberedKeyForm(const char* objectName, ModelContext context, NumberedKeyExchange exchange,
                   QWidget* parent);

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
  // Selects the entry the printer holds (a number not in the list leaves the combo unchanged);
  // it becomes the entry the tip compares with.
  void ShowReleasePaper(int number);
  // The selected entry's number; empty without one.
  std::optional<int> SelectedReleasePaper() const;
  // Reads the pending input and writes it to the debug log as hexadecimal text.
  void DrainToLog();
  // "Lang_All_00010011_11" (read) or "Lang_All_00010013_11" (write) with the item's label;
  // the error's message after two line breaks when there is one.
  static void OptionalValueBox(const char* key, const std::string& label,
                               const std::string& error = {});
  // Widens a note edit to show its whole text from the start (after the language font is set).
  static void FitNote(QLineEdit* note);
  // The language font, then the form sized to its contents, except in debug mode.
  void FinishSize();

  // Reading: each key with the bytes the printer reported (nullopt: it could not be read) and
  // the label that names it; then FinishReading once every key was read.
  void NoteKeyRead(std::uint16_t code, std::optional<std::string> stored, std::string label);
  void FinishReading();
  // The value bytes the form would write for the key now (a word as its two bytes, a text
  // without its zero padding); nullopt when it writes none.
  virtual std::optional<std::string> EncodedKey(std::uint16_t code) const = 0;
  // The key's value differs from what the form showed right after reading.
  bool KeyChanged(std::uint16_t code) const;
  // Set writes the key: the user changed it, or writing it gives the printer back exactly what
  // it reported.
  bool ShouldWrite(std::uint16_t code) const;
  static std::string ByteValue(int value) { return std::string(1, static_cast<char>(value & 0xFF)); }
  // The bytes of SetKeyWordSigned (twosComplement) or SetKeyWord.
  static std::string WordValue(int value, bool twosComplement);
  static std::string WordBytes(std::uint16_t word) { return WordValue(word, true); }
  // A label text without its trailing colon.
  static std::string Bare(std::string label);

  struct KeyRead {
    std::optional<std::string> stored;
    std::string label;
    std::optional<std::string> shown;  // EncodedKey right after reading
    bool writesBack = false;
  };
  std::map<std::uint16_t, KeyRead> keysRead_;
  std::vector<std::uint16_t> readOrder_;
  std::vector<std::uint16_t> unreadCodes_;
  QLabel* lblUnread_ = nullptr;

  ModelContext context_;
  NumberedKeyExchange x_;
  std::uint8_t group_ = 1;  // SetkeyGroupByte
  bool releaseCapable_ = false;
  std::vector<std::string> releaseList_;
  int releaseReadIndex_ = 0;
  QComboBox* cmbReleasePaper_ = nullptr;
  QLineEdit* txtSupportRelease_ = nullptr;
  QLineEdit* txtTipRelease_ = nullptr;
  QPushButton* btnSet_ = nullptr;
  QPushButton* btnClose_ = nullptr;

 private:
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
  const std::vector<std::string>& CodePages() const { return codePages_; }

 protected:
  void FormShow() override;
  void WriteSettings() override;
  std::optional<std::string> EncodedKey(std::uint16_t code) const override;

 private:
  void FormCreate();
  void InitLanguage();
  void PlaceRows();
  void AddRow(const char* name, bool visible, std::initializer_list<QWidget*> widgets);
  void ApplySpeedRange();
  void ReadParam();
  bool ReadBluetooth();

  bool bluetooth_ = false;
  bool codePageSettable_ = false;
  std::vector<std::string> codePages_;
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
