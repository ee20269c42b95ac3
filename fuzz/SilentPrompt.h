// A prompt that shows nothing and answers Cancel: the fuzz targets run code that raises error
// boxes, and millions of them on stderr would drown the fuzzer's own output.
#pragma once

#include <optional>
#include <string>

#include "core/Prompt.h"

namespace tarq::fuzz {

class SilentPrompt : public IPrompt {
 public:
  void Information(const std::string&, const std::string&) override {}
  void Error(const std::string&, const std::string&) override {}
  void Warning(const std::string&, const std::string&) override {}
  bool Question(const std::string&, const std::string&) override { return false; }
  std::optional<std::string> Input(const std::string&, const std::string&,
                                   const std::string&) override {
    return std::nullopt;
  }
  void OwnMessage(const std::string&) override {}
};

}  // namespace tarq::fuzz
