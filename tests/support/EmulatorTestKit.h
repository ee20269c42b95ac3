// What the tests that talk to the printer emulator share: starting one on 127.0.0.1 (a free port,
// an optional fault), its port string, short read bounds, and reading back what it received.
// Header-only: the test programs that use it link the emulator.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "device/Transport.h"
#include "emulator/Emulator.h"
#include "emulator/Faults.h"

namespace tarq::test {

// An emulator of this profile listening on a free loopback port, with the fault rule when one
// is given; null (and the test failed) when it did not start.
inline std::unique_ptr<emu::Emulator> StartedEmulator(const std::string& model,
                                                      const std::string& fault = "") {
  emu::EmulatorOptions options;
  options.port = 0;
  options.model = model;
  if (!fault.empty()) {
    auto rule = emu::ParseFault(fault);
    if (!rule) {
      ADD_FAILURE() << "not a fault rule: " << fault;
      return nullptr;
    }
    options.faults.push_back(*rule);
  }
  auto emulator = std::make_unique<emu::Emulator>(options);
  std::string error;
  if (!emulator->Start(&error)) {
    ADD_FAILURE() << "the emulator did not start: " << error;
    return nullptr;
  }
  return emulator;
}

// The port string of the emulator's address.
inline std::string EmulatorPort(const emu::Emulator& emulator) {
  return "NET,127.0.0.1:" + std::to_string(emulator.Port());
}

// Read bounds short enough for a silent printer to cost little, long enough for a loaded machine.
inline void UseShortReadBounds(int firstByteMs = 300, int totalMs = 1000) {
  ReadTimeouts bounds;
  bounds.firstByteMs = firstByteMs;
  bounds.interByteMs = 20;
  bounds.totalMs = totalMs;
  bounds.writeMs = 1000;
  bounds.connectMs = 1000;
  SetReadTimeouts(bounds);
}

// Hex text of bytes, lower case without blanks (as the emulator journals them).
inline std::string HexOf(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string text;
  for (char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    text += kDigits[b >> 4];
    text += kDigits[b & 0x0F];
  }
  return text;
}

// The bytes of journal entries, in order.
inline std::string BytesOf(const std::vector<emu::JournalEntry>& entries) {
  std::string bytes;
  for (const auto& entry : entries) {
    for (std::size_t i = 0; i + 1 < entry.hex.size(); i += 2) {
      bytes += static_cast<char>(std::stoi(entry.hex.substr(i, 2), nullptr, 16));
    }
  }
  return bytes;
}

// The journal entries of one kind, in order.
inline std::vector<emu::JournalEntry> EntriesOf(const emu::Emulator& emulator, const std::string& kind) {
  std::vector<emu::JournalEntry> found;
  for (const auto& entry : emulator.JournalEntries()) {
    if (entry.kind == kind) found.push_back(entry);
  }
  return found;
}

// Every connection made to the emulator has been closed again (bounded wait); false also when
// none was made.
inline bool AllConnectionsClosed(const emu::Emulator& emulator) {
  return emulator.WaitForJournal([](const std::vector<emu::JournalEntry>& entries) {
    int opened = 0, open = 0;
    for (const auto& entry : entries) {
      if (entry.kind == "connect") ++opened, ++open;
      if (entry.kind == "disconnect") --open;
    }
    return opened > 0 && open == 0;
  });
}

}  // namespace tarq::test
