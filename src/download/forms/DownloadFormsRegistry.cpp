#include "download/forms/DownloadFormsRegistry.h"

namespace tarq {

void RegisterDownloadForms(std::map<std::string, std::function<void(QWidget*)>>&) {}

}  // namespace tarq
