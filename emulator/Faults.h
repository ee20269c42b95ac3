// Fault injection: rules that spoil the printer's answers on purpose.
//
// Text form (used by --fault and by ParseFault):
//   KIND[=PARAM][@COMMAND][#SKIP][*COUNT]
// KIND    no-reply | late | short | bad-checksum | bad-echo | refuse | drop
// PARAM   late: milliseconds (default 500); refuse: status byte (default 1); short: bytes kept
//         (default half the reply)
// bad-echo spoils the echo of the request at the start of the answer (a packet acknowledgement's
//         index), the answer's own checksum kept right
// COMMAND a journal kind ("getval", "block-read", "download-packet" …) or a getval/setval/do key
//         ("getval:ppl", "do:download"); absent: every command
// SKIP    how many matching commands pass untouched before the rule starts (a fault in the middle
//         of a transfer: "drop@download-packet#1*1" drops the second packet); absent: none
// COUNT   how many matching commands the rule spoils; absent: all of them
// Examples: "no-reply@protocol-query", "late=300@getval*2", "refuse=1@download-packet*1", "drop*1".
//
// The firmware paths:
//   bad-echo@ota-packet      the 8-byte acknowledgement starts 1A 1C 26 instead of 1B 1C 26
//   refuse=N@ota-packet      the acknowledgement's byte 7 is N (default 1)
//   no-reply@ota-packet      no acknowledgement
//   short=2@getval:pack_length  a packet size of two bytes instead of four
//   refuse=N@package-header  the section's status byte is N (1..6 have their texts); the printer
//                            leaves its package mode as after its own refusals
//   refuse=N@package-end     the final status of a complete package is N instead of 0
//   no-reply@package-end     a complete package gets no final status
// A printer that never comes back from its update-mode restart is not a fault rule but the
// engine timing updateRestartMs = -1 (--update-restart-ms -1).
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tarq::emu {

enum class FaultKind { NoReply, Late, Short, BadChecksum, BadEcho, Refuse, Drop };

struct FaultRule {
  FaultKind kind = FaultKind::NoReply;
  int param = -1;        // milliseconds, status byte or kept length; -1: the default
  std::string command;   // "" matches every command
  int count = -1;        // -1: unlimited
  int skip = 0;          // matching commands let through first
};

std::optional<FaultRule> ParseFault(const std::string& text);
std::string FaultText(const FaultRule& rule);

class FaultTable {
 public:
  void Add(const FaultRule& rule);
  void Clear();
  // The first rule that matches the command (kind, and key for keyword commands); its count is
  // used up by one. Empty when none applies.
  std::optional<FaultRule> Take(const std::string& kind, const std::string& key);

 private:
  std::mutex mutex_;
  std::vector<FaultRule> rules_;
};

}  // namespace tarq::emu
