#include "tools/forms/ToolFormsRegistry.h"

#include "tools/forms/FormCommandTest.h"
#include "tools/forms/FormPrinterInformation.h"
#include "tools/forms/FormPrinterStatus.h"

namespace tarq {

namespace {

// Every opened form is a fresh modal instance, freed when it closes.
template <class Form>
void OpenModal(QWidget* parent) {
  Form form(parent);
  form.exec();
}

}  // namespace

void RegisterToolForms(std::map<std::string, std::function<void(QWidget*)>>& forms) {
  forms["T_frmCommandTest"] = OpenModal<T_frmCommandTest>;
  forms["T_frmPrinterInformation"] = OpenModal<T_frmPrinterInformation>;
  forms["T_frmPrinterStatus"] = OpenModal<T_frmPrinterStatus>;
}

}  // namespace tarq
