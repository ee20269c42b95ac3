// Emulated printers on addresses of their own for the network discovery tests: a random
// 127.x.y.0/28 per run (so two test programs never fight for the same address and port), with
// emulators listening on port 9100 of two or more of its addresses. Loopback only.
// Header-only: the test programs that use it link the emulator.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "emulator/Emulator.h"

namespace tarq::test {

struct LoopbackPrinters {
  std::string base;    // "127.x.y."
  std::string subnet;  // "127.x.y.0/28"
  std::vector<std::unique_ptr<emu::Emulator>> emulators;

  std::string Address(int host) const { return base + std::to_string(host); }
  void Stop() {
    for (auto& emulator : emulators) emulator->Stop();
  }
};

// Starts one emulator per (host number, model) on port 9100 of a fresh random 127.x.y.0/28
// (x never 0, so 127.0.0.1 and its neighbours are left alone). A subnet where an address cannot
// be bound is given up and another one drawn. Empty emulators (and the test failed) when no
// subnet could be used.
inline LoopbackPrinters StartLoopbackPrinters(const std::vector<std::pair<int, std::string>>& hosts) {
  std::random_device seed;
  std::mt19937 random(seed());
  std::uniform_int_distribution<int> second(16, 250), third(0, 255);
  std::string lastError;
  for (int attempt = 0; attempt < 20; ++attempt) {
    LoopbackPrinters printers;
    printers.base = "127." + std::to_string(second(random)) + "." +
                    std::to_string(third(random)) + ".";
    printers.subnet = printers.base + "0/28";
    bool started = true;
    for (const auto& [host, model] : hosts) {
      emu::EmulatorOptions options;
      options.address = printers.Address(host);
      options.port = 9100;
      options.model = model;
      auto emulator = std::make_unique<emu::Emulator>(options);
      if (!emulator->Start(&lastError)) {
        started = false;
        break;
      }
      printers.emulators.push_back(std::move(emulator));
    }
    if (started) return printers;
    printers.Stop();
  }
  ADD_FAILURE() << "no loopback /28 could be used: " << lastError;
  return {};
}

}  // namespace tarq::test
