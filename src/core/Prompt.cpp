/*
 * Holds the one installed prompt behind a mutex and supplies two implementations: a console one
 * that prints each message to stderr with a bracketed kind tag, and a recorder that stores each
 * call and replays scripted answers. Prompt() installs the console default on first use, so code
 * may prompt before any SetPrompt call, and after a null is swapped in the next Prompt() falls
 * back to that default.
 */
#include "core/Prompt.h"

#include <iostream>
#include <mutex>

namespace tarq {

namespace {

std::mutex gPromptMutex;
std::shared_ptr<IPrompt> gPrompt;

// One shared console prompt built with answerYes false, so with nothing installed every question
// answers Cancel and every input box returns nullopt.
std::shared_ptr<IPrompt> DefaultPrompt() {
  static auto console = std::make_shared<ConsolePrompt>(false);
  return console;
}

// Prints, for example, "[error] Save: disk full"; the caption and its colon are left out when the
// caption is empty, and std::endl flushes each line.
void PrintLine(const char* kind, const std::string& caption, const std::string& text) {
  std::cerr << "[" << kind << "] ";
  if (!caption.empty()) std::cerr << caption << ": ";
  std::cerr << text << std::endl;
}

}  // namespace

IPrompt& Prompt() {
  std::lock_guard lock(gPromptMutex);
  if (!gPrompt) gPrompt = DefaultPrompt();
  return *gPrompt;
}

std::shared_ptr<IPrompt> SetPrompt(std::shared_ptr<IPrompt> prompt) {
  std::lock_guard lock(gPromptMutex);
  // The swap leaves the old holder in the parameter, which is what the caller gets back.
  std::swap(gPrompt, prompt);
  return prompt;
}

void ConsolePrompt::Information(const std::string& caption, const std::string& text) {
  PrintLine("info", caption, text);
}
void ConsolePrompt::Error(const std::string& caption, const std::string& text) {
  PrintLine("error", caption, text);
}
void ConsolePrompt::Warning(const std::string& caption, const std::string& text) {
  PrintLine("warning", caption, text);
}
bool ConsolePrompt::Question(const std::string& caption, const std::string& text) {
  PrintLine("question", caption, text + (answerYes_ ? " -> OK" : " -> Cancel"));
  return answerYes_;
}
std::optional<std::string> ConsolePrompt::Input(const std::string& caption,
                                                const std::string& prompt,
                                                const std::string& initial) {
  PrintLine("input", caption, prompt);
  if (!answerYes_) return std::nullopt;
  return initial;
}
void ConsolePrompt::OwnMessage(const std::string& text) { PrintLine("message", "", text); }

void RecordingPrompt::Information(const std::string& caption, const std::string& text) {
  entries_.push_back({PromptKind::Information, caption, text});
}
void RecordingPrompt::Error(const std::string& caption, const std::string& text) {
  entries_.push_back({PromptKind::Error, caption, text});
}
void RecordingPrompt::Warning(const std::string& caption, const std::string& text) {
  entries_.push_back({PromptKind::Warning, caption, text});
}
bool RecordingPrompt::Question(const std::string& caption, const std::string& text) {
  entries_.push_back({PromptKind::Question, caption, text});
  // Answers are taken front first; an empty script answers false, which is Cancel.
  if (questionAnswers_.empty()) return false;
  const bool answer = questionAnswers_.front();
  questionAnswers_.erase(questionAnswers_.begin());
  return answer;
}
std::optional<std::string> RecordingPrompt::Input(const std::string& caption,
                                                  const std::string& prompt,
                                                  const std::string& initial) {
  // The entry keeps the prompt text, not the initial text, and a queued nullopt comes back as a
  // cancel.
  entries_.push_back({PromptKind::Input, caption, prompt});
  if (inputAnswers_.empty()) return std::nullopt;
  auto answer = inputAnswers_.front();
  inputAnswers_.erase(inputAnswers_.begin());
  return answer;
}
void RecordingPrompt::OwnMessage(const std::string& text) {
  entries_.push_back({PromptKind::OwnMessage, "", text});
}

}  // namespace tarq
