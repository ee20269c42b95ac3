// The diagnostic tool windows by class name, for the main window's function buttons.
#pragma once

#include <functional>
#include <map>
#include <string>

class QWidget;

namespace tarq {

// Adds the class names of the tool windows ("T_frmCommandTest", "T_frmPrinterInformation", …).
void RegisterToolForms(std::map<std::string, std::function<void(QWidget*)>>& forms);

}  // namespace tarq
