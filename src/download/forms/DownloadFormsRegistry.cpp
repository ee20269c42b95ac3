/*
 * Fills the map from class name to launcher. Each launcher builds its window on the stack with the
 * given parent and runs it modally with exec, so the window is destroyed once exec returns.
 */
#include "download/forms/DownloadFormsRegistry.h"

#include "download/forms/FormDLF.h"
#include "download/forms/FormDLFile.h"
#include "download/forms/FormDLUF.h"

namespace tarq {

void RegisterDownloadForms(std::map<std::string, std::function<void(QWidget*)>>& forms) {
  forms["TfrmDLF"] = [](QWidget* parent) {
    TfrmDLF form(parent);
    form.exec();
  };
  forms["TfrmDLUF"] = [](QWidget* parent) {
    TfrmDLUF form(parent);
    form.exec();
  };
  forms["TfrmDLFile"] = [](QWidget* parent) {
    // Both file names share one window class, told apart by the variant.
    TfrmDLFile form(FileFormVariant::Plain, parent);
    form.exec();
  };
  forms["TfrmDLFile_M08"] = [](QWidget* parent) {
    TfrmDLFile form(FileFormVariant::M08, parent);
    form.exec();
  };
}

}  // namespace tarq
