// The parameter form of the M01P family: one panel of numbered keys (baud rate, density, buzzer,
// backlight, print stop position, speed), the optional reprint switch, paper type and
// release-paper rows, and the black-mark height. Set writes key by key and restarts the printer.
#pragma once

#include "params/forms/FormParaSet_M14.h"
#include "params/NumberedKeys.h"

namespace tarq {

class T_frmParaSet_M01P : public TNumberedKeyForm {
  Q_OBJECT
 public:
  T_frmParaSet_M01P(ModelContext context, NumberedKeyExchange exchange, QWidget* parent = nullptr);
  ~T_frmParaSet_M01P() override;

  bool ReprintSettable() const { return reprintSettable_; }
  bool PaperTypeSettable() const { return paperTypeSettable_; }
  bool BlackMarkSettable() const { return blackMarkSettable_; }

 protected:
  void FormShow() override;
  void WriteSettings() override;
  std::string NoticeLabel(std::uint16_t code) const override;

 private:
  void FormCreate();
  void InitLanguage();
  std::string BlackMarkLabel() const;

  bool reprintSettable_ = false;
  bool paperTypeSettable_ = false;
  bool blackMarkSettable_ = false;
  QComboBox* cmbBaudRate_ = nullptr;
  QComboBox* cmbDensity_ = nullptr;
  QComboBox* cmbBuzzerSound_ = nullptr;
  QComboBox* cmbBackLight_ = nullptr;
  QLineEdit* txtPrintToStop_ = nullptr;
  QComboBox* cmbPrintSpeed_ = nullptr;
  QComboBox* cmbRePrintSwitch_ = nullptr;
  QLineEdit* txtTipRePrintSwitch_ = nullptr;
  QComboBox* cmbPaperMode_ = nullptr;
  QLineEdit* txtTipPaperMode_ = nullptr;
  QLineEdit* txtMinStudyPaperLength_ = nullptr;
  QLineEdit* txtSupportMinStudy_ = nullptr;
};

}  // namespace tarq
