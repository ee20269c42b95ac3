/*
 * Registers the two firmware windows under their class names, each run modally on the stack, and
 * passes the method choice straight to the selection dialog's static Choose.
 */
#include "download/forms/FirmwareFormsRegistry.h"

#include "download/forms/FormDFU_M01P.h"
#include "download/forms/FormDownFirmwareSelType.h"
#include "download/forms/FormGDL.h"

namespace tarq {

void RegisterFirmwareForms(std::map<std::string, std::function<void(QWidget*)>>& forms) {
  forms["TfrmGDL"] = [](QWidget* parent) {
    TfrmGDL form(parent);
    form.exec();
  };
  forms["TfrmDFU_M01P"] = [](QWidget* parent) {
    TfrmDFU_M01P form(parent);
    form.exec();
  };
}

std::optional<std::string> ChooseFirmwareMethod(QWidget* parent, const FirmwareMethodChoice& start) {
  return TfrmDownFirmwareSelType::Choose(parent, start);
}

}  // namespace tarq
