// The firmware windows by class name, for the main window's firmware buttons, and the method
// dialog they ask first for some models.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "core/FunctionDispatch.h"

class QWidget;

namespace tarq {

// Adds "TfrmGDL" and "TfrmDFU_M01P".
void RegisterFirmwareForms(std::map<std::string, std::function<void(QWidget*)>>& forms);

// The method dialog (TfrmDownFirmwareSelType), modal: the chosen code, nullopt for Cancel.
std::optional<std::string> ChooseFirmwareMethod(QWidget* parent, const FirmwareMethodChoice& start);

}  // namespace tarq
