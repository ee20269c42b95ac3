// tarq-printer-emulator: a label printer of our product line on TCP or a pseudo-terminal.
#include "emulator/Emulator.h"
#include "emulator/PrinterEngine.h"
#include "emulator/StatusWords.h"

#include <CLI/CLI.hpp>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

namespace {
// Set from the signal handler and polled by main every 100 ms; atomic so the store made in the
// handler is seen by the loop.
std::atomic<bool> gQuit{false};
void OnSignal(int) { gQuit = true; }

// Falls back to "?" for a value outside the three enumerators, so the listing never prints a null
// string.
const char* StyleName(tarq::emu::SettingsStyle s) {
  switch (s) {
    case tarq::emu::SettingsStyle::Block: return "block";
    case tarq::emu::SettingsStyle::Named: return "named";
    case tarq::emu::SettingsStyle::Numbered: return "numbered";
  }
  return "?";
}
}  // namespace

int main(int argc, char** argv) {
  using namespace tarq::emu;
  CLI::App app{"A label printer that speaks the wire protocol, for trying the utility without hardware."};
  std::string listen = "127.0.0.1:9100";
  std::string model, pty, journal, state;
  std::vector<std::string> faults;
  std::string status;
  bool listModels = false;
  // The program restarts on an update entry by default, unlike an EngineTiming built in-process,
  // whose default is 0 (no restart).
  int updateRestartMs = kProgramUpdateRestartMs;
  app.add_option("--listen", listen, "ADDRESS:PORT to listen on (IPv4; port 0 picks a free port)")
      ->capture_default_str();
  app.add_option("--model", model, "model to play, by its catalog name or an alias (see --list-models); default M04 (alias M02)");
  app.add_option("--pty", pty, "serve a pseudo-terminal instead of TCP; LINK becomes a symlink to it");
  app.add_option("--journal", journal, "append every received command as a JSON line to FILE");
  app.add_option("--state", state, "load the printer's state from FILE at start and save it there");
  app.add_option("--fault", faults,
                 "KIND[=PARAM][@COMMAND][#SKIP][*COUNT]; KIND: no-reply, late, short, bad-checksum, bad-echo, refuse, drop. "
                 "Firmware: bad-echo@ota-packet or refuse=N@ota-packet (a wrong acknowledgement), "
                 "no-reply@ota-packet (none), refuse=N@package-header (section status N), "
                 "refuse=N@package-end (final package status N), no-reply@package-end (no final status), "
                 "short=2@getval:pack_length");
  app.add_option("--update-restart-ms", updateRestartMs,
                 "after do \"enter_ota\" or 1D 75 55 AA the printer restarts into its update mode: "
                 "connections are dropped and refused this long; -1: it never comes back; 0: no restart")
      ->capture_default_str();
  app.add_option("--status", status,
                 "WORD[,WORD…][*N]: raise status words (paper-out, cover-open, ribbon-out, head-hot, …); "
                 "*N: they clear after N status answers");
  app.add_flag("--list-models", listModels, "print the model profiles and exit");
  // Returns from main itself on --help or on options CLI11 cannot parse.
  CLI11_PARSE(app, argc, argv);

  // Handled before any other check, so the listing works even with a bad --listen or fault rule.
  if (listModels) {
    // One line per profile: the catalog name, the other names it answers to, and what it plays.
    std::printf("%-15s %-9s %-12s %-9s %-6s %s\n", "model", "aliases", "form", "protocol", "layout",
                "settings");
    for (const auto& p : AllProfiles()) {
      std::string aliases;
      // Joins aliases with commas; a profile with none shows "-" to keep the columns aligned.
      for (const auto& alias : p.aliases) aliases += (aliases.empty() ? "" : ",") + alias;
      const std::string protocol = FamilyWord(p.family) + " " + std::to_string(p.family);
      std::printf("%-15s %-9s %-12s %-9s %-6s %s%s\n", p.name.c_str(),
                  aliases.empty() ? "-" : aliases.c_str(), p.formFamily.c_str(), protocol.c_str(),
                  p.blockLayout.empty() ? "-" : p.blockLayout.c_str(), StyleName(p.style),
                  p.variant ? " (older firmware, no catalog model)" : "");
    }
    return 0;
  }

  EmulatorOptions options;
  // Usage errors exit with 2; only a failed Start exits with 1.
  if (!ParseListen(listen, options.address, options.port)) {
    std::cerr << "tarq-printer-emulator: --listen needs ADDRESS:PORT with an IPv4 address, not \"" << listen
              << "\"\n";
    return 2;
  }
  // -1 means the printer never comes back and 0 means no restart; anything lower has no meaning.
  if (updateRestartMs < -1) {
    std::cerr << "tarq-printer-emulator: --update-restart-ms takes milliseconds or -1\n";
    return 2;
  }
  options.timing.updateRestartMs = updateRestartMs;
  options.model = model;
  options.ptyLink = pty;
  options.journalFile = journal;
  options.stateFile = state;
  // The first rule ParseFault rejects stops the program, so no fault list is ever applied
  // partially.
  for (const auto& f : faults) {
    auto rule = ParseFault(f);
    if (!rule) {
      std::cerr << "tarq-printer-emulator: not a fault rule: \"" << f << "\"\n";
      return 2;
    }
    options.faults.push_back(*rule);
  }

  // Parsed before Start, so a bad word exits with 2 before anything listens. An empty --status
  // raises nothing and leaves the model's usual status bytes.
  std::optional<RaisedStatus> raised;
  if (!status.empty()) {
    std::string why;
    raised = ParseStatusWords(status, &why);
    if (!raised) {
      std::cerr << "tarq-printer-emulator: --status: " << why << "\n";
      return 2;
    }
  }

  // Installed before Start, so SIGINT or SIGTERM at any time after start-up ends the wait loop and
  // reaches Stop.
  std::signal(SIGINT, OnSignal);
  std::signal(SIGTERM, OnSignal);
  Emulator emulator(options);
  std::string error;
  if (!emulator.Start(&error)) {
    std::cerr << "tarq-printer-emulator: " << error << "\n";
    return 1;
  }
  // Applied only after Start has succeeded, through WithEngine, which hands over the engine the
  // emulator serves with.
  if (raised) {
    emulator.WithEngine([&](PrinterEngine& engine) {
      engine.RaiseStatus(raised->byte17, raised->byte18, raised->clearAfter);
    });
  }
  // For TCP the port comes from the emulator rather than the options, so with --listen port 0 the
  // line shows the port actually picked.
  if (!pty.empty())
    std::cout << "tarq-printer-emulator: " << emulator.Profile().name << " on " << emulator.PtyDevice()
              << " (link " << pty << ")" << std::endl;
  else
    std::cout << "tarq-printer-emulator: " << emulator.Profile().name << " listening on " << options.address
              << ":" << emulator.Port() << std::endl;

  while (!gQuit) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // Reached only once a signal has set gQuit.
  emulator.Stop();
  return 0;
}
