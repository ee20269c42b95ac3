#include "tools/forms/ToolFormsRegistry.h"

namespace tarq {

void RegisterToolForms(std::map<std::string, std::function<void(QWidget*)>>&) {}

}  // namespace tarq
