// "tarq-cli params": the settings of the 256-byte parameter block as Name=Value lines, through
// the same field tables, codecs and model rules as the block parameter forms.
//
//   params get            one line per field the form shows: "Density=3"
//   params set N=V ...    every assignment checked before the printer is asked anything; then
//                         one block write, read back to check it (--no-verify skips that)
//   params fields         the names and allowed values of a form, without a printer
//
// The form is the one --form names (a block form name without "T_frmParaSet_"), or the one the
// main window's parameter button would open for --model; the form used is named on stderr.
// params set refuses a model that no catalog list names (its form would be a guess) unless
// --form is given. Item texts are in the interface language of the program (--lang overrides
// it).
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace CLI {
class App;
}

namespace tarq::cli {

// What a caller that runs params get or set on behalf of another command (the settings
// profiles) learns on the way; every member is optional.
struct ParamsObserver {
  // Called once the form is known, before the printer's settings are read ("block", "named" or
  // "numbered", and the form name without "T_frmParaSet_"). Returning false ends the run with
  // exit code 2 and nothing read or written; the callback prints why.
  std::function<bool(std::string_view family, std::string_view form)> formChosen;
  // Called when the form was to be chosen by the printer's firmware version and the printer gave
  // none (it is silent, or its port did not open): the form chosen then is the older firmware's,
  // a guess rather than the printer's answer. Called before formChosen.
  std::function<void()> firmwareUnanswered;
  // get: the settings the form could not read or show exactly (their lines carry no value).
  std::vector<std::string>* unread = nullptr;
};

struct ParamsRequest {
  std::string action;                    // "get", "set" or "fields"
  std::string form;                      // --form
  std::string language;                  // --lang
  std::vector<std::string> assignments;  // set Name=Value ...
  bool noVerify = false;                 // set --no-verify: do not read the block back
  const ParamsObserver* observer = nullptr;
};

// Adds --form and --lang to the program and the subcommand "params" with get, set and fields;
// returns "params" so other commands can add theirs under it.
CLI::App* AddParamsCommand(CLI::App& app, ParamsRequest& request);

// What the params command needs from the other commands' session: the model name given with
// --model, and the family settling of the selected printer (opens the port, detects the command
// family for a model; false after it printed why it failed).
struct ParamsSession {
  std::string model;
  std::string port;
  std::function<bool()> settleFamily;
};

// Runs the params command after the module state and the connection are prepared. Prints the
// result on out, or the error on err; returns 0, 1 (printer exchange failed) or 2 (wrong
// command line, unknown setting or value, or a form that keeps no parameter block).
int RunParams(const ParamsRequest& request, const ParamsSession& session, std::ostream& out,
              std::ostream& err);

// The language the params command shows item texts in: the given ID, else the stored interface
// language of the desktop program ("ToolLang" in the settings folder's PrtConfig_SysPm.ini),
// else the system language, each when the language file lists it; else the file's default.
std::string ParamsLanguageId(const std::string& given);

}  // namespace tarq::cli
