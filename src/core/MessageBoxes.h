// The program's message boxes with their language captions: errors under "_MSG_Title_Error",
// information under "_MSG_Title_Message", questions under "_MSG_Title_Warn" (OK/Cancel, Cancel
// the default). An error with a code shows the language text, ":" and the decimal code; when the
// code is one of the port library's, a second line says what it means and what to do.
#pragma once

#include <string>
#include <string_view>

namespace tarq {

void ErrorBox(const std::string& text);
// The text of a language key, ":" and the code, then the code's explanation when there is one.
void ErrorBoxWithCode(std::string_view key, int code);
// The text ErrorBoxWithCode shows, without the box (an exchange that runs away from the window
// thread reports it; the window shows it).
std::string TextWithCode(std::string_view key, int code);
// The same with the code first ("1005:" and the text), as the block exchange reports it.
void ErrorBoxWithCodeFirst(std::string_view key, int code);
// What a port library result code means and what to do, in the interface language (language
// key "_Err_PortHint_" + the code); empty for a code without an explanation.
std::string PortErrorHint(int code);
void InformationBox(const std::string& text);
// True for OK.
bool WarningQuestion(const std::string& text);

}  // namespace tarq
