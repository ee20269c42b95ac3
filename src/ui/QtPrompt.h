// The Qt implementation of the prompt interface: message boxes, questions, input boxes and the
// own message box, each modal over the active window. Called from a thread other than the
// window thread, a prompt is handed to the window thread, which shows it; the caller waits.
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

 private:
  static bool QuestionHere(const std::string& caption, const std::string& text);
  static std::optional<std::string> InputHere(const std::string& caption,
                                              const std::string& prompt,
                                              const std::string& initial);
  static void OwnMessageHere(const std::string& text);
};

}  // namespace tarq
