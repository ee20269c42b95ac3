// Shared pieces of the emulator tests: starting an emulator on an ephemeral port and spelling
// bytes. Expected values are worked out here by hand, never with the emulator's own helpers.
#pragma once

#include "emulator/Emulator.h"
#include "RawClient.h"

#include <gtest/gtest.h>

#include <cctype>
#include <memory>
#include <string>

namespace emutest {

inline const std::string kPrefix("\x1b\x1c\x26\x20\x56\x31\x20", 7);

// "1b 1c 26" -> bytes.
inline std::string Hex(const std::string& text) {
  std::string out;
  int high = -1;
  for (char c : text) {
    int v = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      out.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

inline std::string Kv(const std::string& body) { return kPrefix + body + "\r\n"; }

inline unsigned Byte(const std::string& s, size_t i) { return static_cast<unsigned char>(s.at(i)); }

inline unsigned SumOf(const std::string& s, size_t from, size_t to) {  // [from, to)
  unsigned sum = 0;
  for (size_t i = from; i < to; ++i) sum += Byte(s, i);
  return sum & 0xFFFF;
}

// A test-name suffix from free text: letters and digits kept, everything else "_".
inline std::string NameOf(const std::string& text) {
  std::string out;
  for (char c : text) out.push_back(std::isalnum(static_cast<unsigned char>(c)) ? c : '_');
  return out;
}

inline std::unique_ptr<tarq::emu::Emulator> StartEmulator(tarq::emu::EmulatorOptions options = {}) {
  options.address = "127.0.0.1";
  options.port = 0;
  auto emu = std::make_unique<tarq::emu::Emulator>(options);
  std::string error;
  EXPECT_TRUE(emu->Start(&error)) << error;
  return emu;
}

inline std::unique_ptr<tarq::emu::Emulator> StartModel(const std::string& model) {
  tarq::emu::EmulatorOptions options;
  options.model = model;
  return StartEmulator(options);
}

}  // namespace emutest
