// The firmware method dialog (TfrmDownFirmwareSelType): DFU with the outside update tool or BIN
// sent by this program. The printer's own answer may preselect a method and lock the choice.
#pragma once

#include <QDialog>
#include <optional>
#include <string>

#include "core/FunctionDispatch.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace tarq {

class TfrmDownFirmwareSelType : public QDialog {
 public:
  explicit TfrmDownFirmwareSelType(const FirmwareMethodChoice& start, QWidget* parent = nullptr);

  // The chosen method code ("DFU 01" or "BIN 01") once OK closed the dialog.
  const std::string& ChosenCode() const { return chosen_; }

  // Shows the dialog modally: the chosen code after OK, nullopt after Cancel.
  static std::optional<std::string> Choose(QWidget* parent, const FirmwareMethodChoice& start);

 private:
  void ShowSupportText();
  void OkClick();

  std::string chosen_;
  QLineEdit* edtLbl_DFirmwareType_;
  QComboBox* cmbDownFirmwareType_;
  QLineEdit* edtSupport_DFirmwareType_;
  QPushButton* btnOk_;
  QPushButton* btnCancel_;
};

}  // namespace tarq
