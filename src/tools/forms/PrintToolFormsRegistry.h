// The test print, scan test and RFID windows by class name, for the main window's buttons.
#pragma once

#include <functional>
#include <map>
#include <string>

class QWidget;

namespace tarq {

// The property of the opening window that holds the printer's maximum printable width in mm,
// which the main window hands to the two label print windows before it opens them.
inline constexpr const char* kPrintTextPaperWidthProperty = "PrintTextPaperWidth";

// Adds "T_frmPrintTextLabelCpclM14bt", "T_frmPrintTextLabel", "T_frmPrintText",
// "T_frmScanTest" and "TfrmRfidSet".
void RegisterPrintToolForms(std::map<std::string, std::function<void(QWidget*)>>& forms);

}  // namespace tarq
