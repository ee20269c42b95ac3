// "tarq-cli params" for the parameter forms whose printers keep their settings under numbered
// keys (M14, M01P): the same field names, checks and refusals as the block forms, and the same
// key reading and writing as the forms' own (params/NumberedExchange.h).
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "params/NumberedExchange.h"

namespace tarq::cli {

struct KeyParamsRun {
  NumberedForm form = NumberedForm::M14;
  std::string action;                    // "get", "set" or "fields"
  std::vector<std::string> assignments;  // set Name=Value ...
  std::vector<std::string>* unread = nullptr;  // get: the settings not read or not shown exactly
};

// The form's name without "T_frmParaSet_"; nullopt for a form that keeps no numbered keys.
std::optional<NumberedForm> NumberedFormNamed(std::string_view name);
std::string_view NumberedFormName(NumberedForm form);

// Every assignment checked against the form for the model before the printer is asked
// anything; an empty text when all are acceptable, else why not.
std::string CheckKeyAssignments(const KeyParamsRun& run, const ModelContext& context);

// Runs get, set or fields (the model context is the selected printer's; the port is open to
// nothing yet). Returns 0, 1 (the printer exchange failed; nothing written) or 2 (unknown
// setting or value; nothing written).
int RunKeyParams(const KeyParamsRun& run, const ModelContext& context, std::ostream& out,
                 std::ostream& err);

}  // namespace tarq::cli
