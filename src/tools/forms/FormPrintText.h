// The three print-text windows of the test print:
//   T_frmPrintTextLabelCpclM14bt (form 1) and T_frmPrintTextLabel (form 2): a label of a given
//   width and height, in TSPL or (models that print text in CPCL) CPCL;
//   T_frmPrintText (form 3): the text in the printer's own command language.
// Each prints through RunExchange, so the window keeps painting while the printer answers.
#pragma once

#include <QDialog>

#include <string>
#include <vector>

#include "tools/TestPrintCommands.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace tarq {

// The encoding check box and combo shared by the three windows.
class PrintEncodingChoice {
 public:
  void Attach(QCheckBox* check, QComboBox* combo);
  PrintEncoding Current() const;
  void CheckChanged();

 private:
  QCheckBox* check_ = nullptr;
  QComboBox* combo_ = nullptr;
  std::vector<int> codes_;
};

class T_frmPrintTextLabel : public QDialog {
  Q_OBJECT
 public:
  // maxWidthMm: the printer's maximum printable width, handed over by the main window.
  T_frmPrintTextLabel(int maxWidthMm, QWidget* parent = nullptr);

  void btnPrintClick();
  void btnCloseClick() { close(); }

 protected:
  T_frmPrintTextLabel(int form, int maxWidthMm, QWidget* parent);

 private:
  void Build();

  int form_ = 2;
  int maxWidthMm_ = 48;
  QLabel* lblContent_ = nullptr;
  QPlainTextEdit* txtPrintText_ = nullptr;
  QLabel* lblPrintableWidth_ = nullptr;
  QLineEdit* txtPrintableWidth_ = nullptr;
  QLabel* lblMultiple1_ = nullptr;
  QLabel* lblPrintableHeight_ = nullptr;
  QLineEdit* txtPrintableHeigh_ = nullptr;
  QLabel* Label2_ = nullptr;
  QGroupBox* gpbLanguage_ = nullptr;
  QCheckBox* cbxLanguage_ = nullptr;
  QLabel* lblInternationalCharacter_ = nullptr;
  QComboBox* cmbInternationalCharacter_ = nullptr;
  QPushButton* btnPrint_ = nullptr;
  QPushButton* btnClose_ = nullptr;
  PrintEncodingChoice encoding_;
};

class T_frmPrintTextLabelCpclM14bt : public T_frmPrintTextLabel {
  Q_OBJECT
 public:
  T_frmPrintTextLabelCpclM14bt(int maxWidthMm, QWidget* parent = nullptr)
      : T_frmPrintTextLabel(1, maxWidthMm, parent) {}
};

class T_frmPrintText : public QDialog {
  Q_OBJECT
 public:
  explicit T_frmPrintText(QWidget* parent = nullptr);

  void btnPrintClick();
  void btnCloseClick() { close(); }

 private:
  QLabel* lblContent_ = nullptr;
  QPlainTextEdit* txtPrintText_ = nullptr;
  QCheckBox* chkLanguage_ = nullptr;
  QLabel* lblLanguage_ = nullptr;
  QComboBox* cmbInternationalCharacter_ = nullptr;
  QLabel* lblPrintableHeight_ = nullptr;
  QComboBox* cmbPrintableHeight_ = nullptr;
  QLabel* lblRowHeight_ = nullptr;
  QComboBox* cmbRowHeight_ = nullptr;
  QPushButton* btnPrint_ = nullptr;
  QPushButton* btnClose_ = nullptr;
  PrintEncodingChoice encoding_;
};

}  // namespace tarq
