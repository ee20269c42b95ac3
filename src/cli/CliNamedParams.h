// "tarq-cli params" for the named-parameter forms (M08, M09): the same field names, checks and
// refusals as the block forms, and the same getval reading and setval writing as the forms'
// own (params/NamedExchange.h, params/NamedFields.h).
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "params/NamedParams.h"
#include "params/ParamVocabulary.h"

namespace tarq::cli {

struct NamedParamsRun {
  NamedForm form = NamedForm::M08;
  std::string action;                    // "get", "set" or "fields"
  std::vector<std::string> assignments;  // set Name=Value ...
  std::vector<std::string>* unread = nullptr;  // get: the settings not read or not shown exactly
};

// The form's name without "T_frmParaSet_"; nullopt for another form.
std::optional<NamedForm> NamedFormNamed(std::string_view name);
std::string_view NamedFormName(NamedForm form);

// Every assignment checked before the printer is asked anything; empty when all are acceptable.
std::string CheckNamedAssignments(const NamedParamsRun& run, const ModelContext& context);

// Runs get, set or fields. Returns 0, 1 (the printer exchange failed; nothing written) or 2
// (unknown setting or value; nothing written).
int RunNamedParams(const NamedParamsRun& run, const ModelContext& context, std::ostream& out,
                   std::ostream& err);

}  // namespace tarq::cli
