#include "MessageBoxes.h"

#include "Prompt.h"
#include "Settings.h"

namespace tarq {

void ErrorBox(const std::string& text) { Prompt().Error(LookupText("_MSG_Title_Error"), text); }

void ErrorBoxWithCode(std::string_view key, int code) {
  ErrorBox(LookupText(key) + ":" + std::to_string(code));
}

void InformationBox(const std::string& text) {
  Prompt().Information(LookupText("_MSG_Title_Message"), text);
}

bool WarningQuestion(const std::string& text) {
  return Prompt().Question(LookupText("_MSG_Title_Warn"), text);
}

}  // namespace tarq
