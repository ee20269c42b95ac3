// The Qt implementation of the prompt interface: message boxes, questions, input boxes and the
// own message box, each modal over the active window.
#pragma once

#include "core/Prompt.h"

namespace tarq {

class QtPrompt : public IPrompt {
 public:
  void Information(const std::string& caption, const std::string& text) override;
  void Error(const std::string& caption, const std::string& text) override;
  void Warning(const std::string& caption, const std::string& text) override;
  bool Question(const std::string& caption, const std::string& text) override;
  std::optional<std::string> Input(const std::string& caption, const std::string& prompt,
                                   const std::string& initial) override;
  void OwnMessage(const std::string& text) override;
};

}  // namespace tarq
