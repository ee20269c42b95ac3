// TfrmAdvancedSettings: the advanced-settings window. Its buttons are placed in a grid of three
// columns; in debug mode the factory-parameter button is the one placed button, and it asks the
// command library to show its factory ID and serial-number form.
#pragma once

#include <QDialog>
#include <vector>

class QPushButton;

namespace tarq {

class TfrmAdvancedSettings : public QDialog {
  Q_OBJECT
 public:
  explicit TfrmAdvancedSettings(QWidget* parent = nullptr);

  static constexpr int kMargin = 6;
  static constexpr int kGap = 6;
  static constexpr int kColumns = 3;

 private slots:
  void btnFactoryParaSetClick();

 private:
  void PlaceButtons(const std::vector<QPushButton*>& placed);

  QPushButton* btnSetBTFunction_;
  QPushButton* btnFactoryParaSet_;
};

}  // namespace tarq
