// The parameter forms this program offers, by class name: the list the main window's parameter
// button opens from, and the one the tests walk, so a form added here is offered and tested
// without a second list to keep.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "params/forms/BlockParaForm.h"

class QWidget;

namespace tarq {

using FormOpeners = std::map<std::string, std::function<void(QWidget* parent)>>;

// One block parameter form: its class name ("T_frmParaSet_M02") and how to make it for a model
// context over a block exchange (not shown, not run).
struct BlockParaFormEntry {
  std::string_view name;
  std::unique_ptr<TBlockParaForm> (*create)(ModelContext context, BlockExchange exchange,
                                            QWidget* parent);
};

// Every block parameter form, in the order the program registers them.
const std::vector<BlockParaFormEntry>& BlockParaForms();
// By class name with or without the "T_frmParaSet_" prefix; null when no block form has it.
const BlockParaFormEntry* FindBlockParaForm(std::string_view name);

// Adds every parameter form (block, numbered-key and named forms) to the openers; each opener
// makes its form modally for the selected printer and frees it afterwards.
void RegisterBlockParaForms(FormOpeners& forms);

}  // namespace tarq
