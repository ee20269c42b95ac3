/*
 * Builds message box texts from language keys through LookupText and shows them through Prompt(),
 * with language captions for each kind of box.
 */
#include "core/MessageBoxes.h"

#include "core/Prompt.h"
#include "core/Settings.h"

namespace tarq {

namespace {

// Adds the port hint as a second line only when its lookup is not empty; a code without a hint
// gives just "text:5".
std::string WithHint(std::string text, int code) {
  const std::string hint = PortErrorHint(code);
  if (!hint.empty()) text += "\n" + hint;
  return text;
}

}  // namespace

void ErrorBox(const std::string& text) { Prompt().Error(LookupText("_MSG_Title_Error"), text); }

std::string PortErrorHint(int code) { return LookupText("_Err_PortHint_" + std::to_string(code)); }

std::string TextWithCode(std::string_view key, int code) {
  return WithHint(LookupText(key) + ":" + std::to_string(code), code);
}

void ErrorBoxWithCode(std::string_view key, int code) { ErrorBox(TextWithCode(key, code)); }

// Same hint rule as TextWithCode, but the text starts with the code, as in "1005:" followed by the
// language text.
void ErrorBoxWithCodeFirst(std::string_view key, int code) {
  ErrorBox(WithHint(std::to_string(code) + ":" + LookupText(key), code));
}

void InformationBox(const std::string& text) {
  Prompt().Information(LookupText("_MSG_Title_Message"), text);
}

bool WarningQuestion(const std::string& text) {
  return Prompt().Question(LookupText("_MSG_Title_Warn"), text);
}

}  // namespace tarq
