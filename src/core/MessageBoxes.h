// The program's message boxes with their language captions: errors under "_MSG_Title_Error",
// information under "_MSG_Title_Message", questions under "_MSG_Title_Warn" (OK/Cancel, Cancel
// the default). An error with a code shows the language text, ":" and the decimal code.
#pragma once

#include <string>
#include <string_view>

namespace tarq {

void ErrorBox(const std::string& text);
// The text of a language key, ":" and the code.
void ErrorBoxWithCode(std::string_view key, int code);
void InformationBox(const std::string& text);
// True for OK.
bool WarningQuestion(const std::string& text);

}  // namespace tarq
