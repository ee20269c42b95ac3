// The prompt interface: every message box, question and input box goes through it.
//
// The desktop program installs the Qt implementation, tarq-cli the console one, and tests the
// recorder. With nothing installed, prompts go to the console implementation.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarq {

enum class PromptKind { Information, Error, Warning, Question, Input, OwnMessage };

class IPrompt {
 public:
  virtual ~IPrompt() = default;
  virtual void Information(const std::string& caption, const std::string& text) = 0;
  virtual void Error(const std::string& caption, const std::string& text) = 0;
  virtual void Warning(const std::string& caption, const std::string& text) = 0;
  // OK/Cancel question with Cancel as default; true for OK.
  virtual bool Question(const std::string& caption, const std::string& text) = 0;
  // Input box; nullopt when cancelled.
  virtual std::optional<std::string> Input(const std::string& caption, const std::string& prompt,
                                           const std::string& initial) = 0;
  // The program's own message box (a read-only text with OK and Cancel that both just close it).
  virtual void OwnMessage(const std::string& text) = 0;
};

// The installed prompt (never null).
IPrompt& Prompt();
// Installs a prompt; returns the previous one. Null restores the console prompt.
std::shared_ptr<IPrompt> SetPrompt(std::shared_ptr<IPrompt> prompt);

// Console prompt: writes messages to stderr; questions take the answer given at construction
// (tarq-cli's --yes), input boxes return their initial text when answering yes.
class ConsolePrompt : public IPrompt {
 public:
  explicit ConsolePrompt(bool answerYes = false) : answerYes_(answerYes) {}
  void Information(const std::string& caption, const std::string& text) override;
  void Error(const std::string& caption, const std::string& text) override;
  void Warning(const std::string& caption, const std::string& text) override;
  bool Question(const std::string& caption, const std::string& text) override;
  std::optional<std::string> Input(const std::string& caption, const std::string& prompt,
                                   const std::string& initial) override;
  void OwnMessage(const std::string& text) override;

 private:
  bool answerYes_;
};

// Recorder for tests: keeps every prompt in order and answers questions and input boxes from a
// script (answers are taken in order; when the script runs out questions answer Cancel and input
// boxes nullopt).
class RecordingPrompt : public IPrompt {
 public:
  struct Entry {
    PromptKind kind;
    std::string caption;
    std::string text;
  };

  void Information(const std::string& caption, const std::string& text) override;
  void Error(const std::string& caption, const std::string& text) override;
  void Warning(const std::string& caption, const std::string& text) override;
  bool Question(const std::string& caption, const std::string& text) override;
  std::optional<std::string> Input(const std::string& caption, const std::string& prompt,
                                   const std::string& initial) override;
  void OwnMessage(const std::string& text) override;

  void QueueAnswer(bool ok) { questionAnswers_.push_back(ok); }
  void QueueInput(std::optional<std::string> text) { inputAnswers_.push_back(std::move(text)); }

  const std::vector<Entry>& Entries() const { return entries_; }
  void Clear() { entries_.clear(); }

 private:
  std::vector<Entry> entries_;
  std::vector<bool> questionAnswers_;
  std::vector<std::optional<std::string>> inputAnswers_;
};

}  // namespace tarq
