// The emulator as a running printer on a TCP address or a pseudo-terminal, in a background
// thread, with its journal and fault table.
//
// Over TCP it keeps several connections open at once but lets one of them talk to the printer
// at a time, as the printer's single command parser needs: the first connection that sends
// bytes holds the printer until it closes or has been silent for handoverMs while another one
// has bytes waiting. A connection that never sends anything therefore blocks nobody. The owner
// that keeps sending without completing a command for stallMs is dropped; when every slot is
// taken, the connection silent the longest (past the handover time) makes room for a new one.
// Tests start it on 127.0.0.1 port 0 and ask Port() for the port the system chose.
//
// A command that restarts the printer into its update mode (do "enter_ota", 1D 75 55 AA) drops
// every connection and closes the listening socket, so a connect is refused as by a printer that
// is booting; after the engine's updateRestartMs the same address is listened on again (never
// when it is -1; 0 means no restart). The journal records "restart" and "listening". A pseudo-terminal has no
// connection to drop: there the restart is only noted.
#pragma once

#include "emulator/Faults.h"
#include "emulator/Journal.h"
#include "emulator/ModelProfile.h"
#include "emulator/PrinterEngine.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tarq::emu {

struct EmulatorOptions {
  std::string address = "127.0.0.1";  // listens only here
  int port = 9100;                    // 0: a free port chosen by the system
  std::string ptyLink;                // not empty: a pseudo-terminal, this symlink names its slave
  std::string model;                  // empty: the default profile (TSPL, M02 block layout)
  std::string journalFile;            // not empty: JSON lines appended here
  std::string stateFile;              // not empty: state loaded at start, saved while running and at stop
  std::vector<FaultRule> faults;
  EngineTiming timing;
  int pollMs = 20;                    // bound of every wait for input
  int writeTimeoutMs = 2000;          // bound of every write
  int handoverMs = 1000;              // silence after which another connection may take over
  int maxClients = 16;                // connections open at once; further ones are closed
  // A connection that holds the printer and keeps sending bytes without completing a command for
  // this long (a byte every few hundred milliseconds never lets the handover silence come) is
  // dropped, so one stalled client cannot hold the printer for ever.
  int stallMs = 10000;
  size_t journalMaxEntries = Journal::kDefaultMaxEntries;  // kept in memory
  size_t journalMaxBytes = Journal::kDefaultMaxBytes;
};

// Splits "ADDRESS:PORT"; the address must be a dotted IPv4 address. False on anything else.
bool ParseListen(const std::string& text, std::string& address, int& port);

class Emulator {
 public:
  explicit Emulator(EmulatorOptions options);
  ~Emulator();
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Opens the socket or pseudo-terminal and starts serving. False with a reason on failure.
  bool Start(std::string* error = nullptr);
  // Stops serving, closes everything, saves the state. Safe to call twice.
  void Stop();

  int Port() const { return port_; }
  const std::string& PtyDevice() const { return ptyDevice_; }
  const ModelProfile& Profile() const { return *profile_; }

  // The recent journal entries kept in memory (the journal file has them all).
  std::vector<JournalEntry> JournalEntries() const { return journal_.Entries(); }
  uint64_t DroppedJournalEntries() const { return journal_.DroppedEntries(); }
  void ClearJournal() { journal_.Clear(); }
  // Bounded wait until pred holds for the journal.
  bool WaitForJournal(const std::function<bool(const std::vector<JournalEntry>&)>& pred,
                      int timeoutMs = 3000) const {
    return journal_.WaitFor(pred, timeoutMs);
  }
  // Bounded wait for an entry of this kind (and key, when given); the entry or empty.
  std::optional<JournalEntry> WaitForCommand(const std::string& kind, const std::string& key = "",
                                             int timeoutMs = 3000) const;

  void AddFault(const FaultRule& rule) { faults_.Add(rule); }
  void ClearFaults() { faults_.Clear(); }

  // Runs f with the printer's state locked.
  template <class F>
  auto WithEngine(F f) {
    std::lock_guard lock(engineMutex_);
    return f(*engine_);
  }

 private:
  void Run();
  void ServeClients();
  void ServeStream(int fd, bool socket);
  // Hands the owner's pending commands to Deliver; false when its connection is to be dropped.
  // completed counts the commands handed on.
  bool ProcessOwner(int fd, int idleMs, int* completed = nullptr);
  // Journals an exchange, applies faults and writes the reply. False when the connection is to be dropped.
  bool Deliver(int fd, bool socket, Exchange exchange);
  bool WriteAll(int fd, const std::string& bytes);
  // Binds and listens on the configured address (port_ once known); false with a reason.
  bool Listen(std::string* error);
  void Record(const std::string& kind, const std::string& note);
  void SaveStateIfDirty(bool force);
  int64_t ElapsedMs() const;

  EmulatorOptions options_;
  const ModelProfile* profile_ = nullptr;
  std::unique_ptr<PrinterEngine> engine_;
  std::mutex engineMutex_;
  Journal journal_;
  FaultTable faults_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  bool started_ = false;
  int listenFd_ = -1;
  // Set by Deliver when a command restarts the printer; ServeClients carries the restart out.
  std::optional<int> restartMs_;
  int ptyMaster_ = -1;
  int ptySlave_ = -1;
  int port_ = 0;
  std::string ptyDevice_;
  std::chrono::steady_clock::time_point startTime_;
};

}  // namespace tarq::emu
