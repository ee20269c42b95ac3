// "tarq-cli params save / load / diff": one printer's settings kept in a profile file
// (params/SettingsProfile.h), compared with a printer, or applied to it; and the same for several
// printers of the printer list at once (--printers NAME,NAME… or --all).
//
//   params save FILE [--with-identity]   the settings params get shows, item texts in English
//   params load FILE [--with-identity]   the settings that differ, through params set
//   params diff FILE                     "Name: profile=X printer=Y" per differing setting
//
// Exit codes: 0 done / equal; 1 the printer exchange failed (save, load) or the settings differ
// (diff); 2 wrong command line, a damaged profile, a profile of another form, an unknown setting
// or value (nothing written); 3 diff could not read the printer. A batch exits 1 when any
// printer failed.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "cli/CliParams.h"

namespace CLI {
class App;
}

namespace tarq::cli {

inline constexpr int kExitDiffPrinterFailed = 3;

struct ProfileRequest {
  std::string action;  // "save", "load" or "diff"; empty for no profile command
  std::string file;    // FILE, or the folder of a batch save
  bool withIdentity = false;
  std::vector<std::string> printers;  // --printers NAME,NAME…
  bool all = false;                   // --all
  int jobs = 4;                       // --jobs N

  bool Batch() const { return all || !printers.empty(); }
};

// Adds save, load and diff under "params", and --printers, --all, --jobs to the program.
void AddProfileCommands(CLI::App& app, CLI::App& params, ProfileRequest& request);

// Runs save, load or diff for the selected printer once the module state and the connection
// are prepared (as RunParams; `params` carries --form and --lang).
int RunProfile(const ProfileRequest& request, const ParamsRequest& params,
               const ParamsSession& session, std::ostream& out, std::ostream& err);

// What a batch passes on to each printer's run.
struct BatchOptions {
  std::string family;  // --family
  std::string form;    // --form
  std::string language;
};

// Runs load or save for the printers of the printer list that --printers names (or all of
// them), --jobs at a time, and prints one table row per printer.
int RunProfileBatch(const ProfileRequest& request, const BatchOptions& options, std::ostream& out,
                    std::ostream& err);

// A printer name made into a file name: no path separators, no "..", no control characters.
std::string SafeFileName(const std::string& name);

// The profile file names of a batch save, one per printer in order: SafeFileName + ".ini", and for
// a name taken already "-2", "-3" … before ".ini". Linear in the number of printers, however many
// share a name.
std::vector<std::string> BatchFileNames(const std::vector<std::string>& printerNames);

}  // namespace tarq::cli
