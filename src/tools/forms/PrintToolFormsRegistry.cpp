/*
 * Maps each print tool window's class name to an opener that builds the window on the stack and
 * runs it modally, so it is freed when exec returns. Only the two label windows get a paper width,
 * taken from the opening window by PaperWidthFrom.
 */
#include "tools/forms/PrintToolFormsRegistry.h"

#include <QVariant>
#include <QWidget>

#include "params/ParamVocabulary.h"
#include "tools/forms/FormPrintText.h"
#include "tools/forms/FormRfidSet.h"
#include "tools/forms/FormScanTest.h"

namespace tarq {

namespace {

// The width the opener handed over; without one, the selected model's own.
int PaperWidthFrom(QWidget* parent) {
  // A missing, non-numeric, zero or negative property falls through to the model's width.
  if (parent != nullptr) {
    bool ok = false;
    const int width = parent->property(kPrintTextPaperWidthProperty).toInt(&ok);
    if (ok && width > 0) return width;
  }
  // Parsed with std::stoi, so "80" or "80mm" give 80, while text without a leading number throws
  // and falls back to 48.
  try {
    return std::stoi(ModelPaperWidth());
  } catch (const std::exception&) {
    return 48;
  }
}

}  // namespace

void RegisterPrintToolForms(std::map<std::string, std::function<void(QWidget*)>>& forms) {
  forms["T_frmPrintTextLabelCpclM14bt"] = [](QWidget* parent) {
    T_frmPrintTextLabelCpclM14bt form(PaperWidthFrom(parent), parent);
    form.exec();
  };
  forms["T_frmPrintTextLabel"] = [](QWidget* parent) {
    T_frmPrintTextLabel form(PaperWidthFrom(parent), parent);
    form.exec();
  };
  forms["T_frmPrintText"] = [](QWidget* parent) {
    T_frmPrintText form(parent);
    form.exec();
  };
  forms["T_frmScanTest"] = [](QWidget* parent) {
    T_frmScanTest form(parent);
    form.exec();
  };
  forms["TfrmRfidSet"] = [](QWidget* parent) {
    TfrmRfidSet form(parent);
    form.exec();
  };
}

}  // namespace tarq
