// The download windows by class name, for the main window's function buttons.
#pragma once

#include <functional>
#include <map>
#include <string>

class QWidget;

namespace tarq {

// Adds "TfrmDLF", "TfrmDLUF", "TfrmDLFile" and "TfrmDLFile_M08".
void RegisterDownloadForms(std::map<std::string, std::function<void(QWidget*)>>& forms);

}  // namespace tarq
