// The parameter forms this program offers, by class name, for the main window's parameter
// button: each entry opens its form modally for the selected printer and frees it afterwards.
#pragma once

#include <functional>
#include <map>
#include <string>

class QWidget;

namespace tarq {

using FormOpeners = std::map<std::string, std::function<void(QWidget* parent)>>;

// Adds the block parameter forms (T_frmParaSet_M01, …) to the openers.
void RegisterBlockParaForms(FormOpeners& forms);

}  // namespace tarq
