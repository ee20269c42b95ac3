// The program's wiring: the modules' start-up hooks and the services the main window and the
// printer entry dialog use, backed by the catalog and the device layer. Used by tarq-utility's
// main() and by the end-to-end tests, so both run the same code.
#pragma once

#include "app/FormPrinterManage_Label.h"
#include "app/MainWindowServices.h"
#include "device/mdlUsbIdentity.h"

namespace tarq {

// Installs the catalog, language and device modules into the start-up (call once, before it).
void InstallProgramModules();

// The USB identity rules from the catalog's built-in data and the current feature object.
IdentityRuleSet ProgramIdentityRules();

MainWindowServices ProgramMainWindowServices();
PrinterDialogServices ProgramPrinterDialogServices();

}  // namespace tarq
