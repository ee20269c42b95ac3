/*
 * Holds the language ID, the language file name and three message texts (title, OK, Cancel) read
 * from an INI language file. The constructor takes the ID from the first argument's switch, else
 * from the mapped system language, and falls back to the file's defaults when the ID is not
 * listed. Settle, SetLanguage and SettleLanguageFile later change the folder, the ID or the file,
 * and each re-reads the texts.
 */
#include "core/mdlConstLangVar.h"

#include <memory>

#include "core/IniFile.h"
#include "core/mdlTarqVar.h"
#include "core/PlatformPaths.h"
#include "core/Settings.h"
#include "core/SystemLanguage.h"

namespace tarq {

namespace {
std::string EarlyLanguageFileName() {
  return ReadToolTypeOption() == "Label" ? std::string(kLabelLanguageFile)
                                         : std::string(kMobileLanguageFile);
}
}  // namespace

TConstLangV::TConstLangV(const std::vector<std::string>& args) {
  programFolder_ = ProgramFolderPath();
  filesFolder_ = programFolder_ + "files/";
  languageFileName_ = EarlyLanguageFileName();
  // args[0] is the program itself, so the switch is the first real argument.
  if (args.size() > 1) languageId_ = LanguageIdOfSwitch(args[1], /*withKorean=*/false);
  const std::string systemId = MapSystemLanguageId(SystemLanguageId());
  if (languageId_.empty()) languageId_ = systemId;
  // The display name follows the system language even when a switch chose another ID.
  languageName_ = LanguageDisplayName(systemId);
  const std::string file = filesFolder_ + languageFileName_;
  const std::string list = IniRead(file, "LanguageCollect", "List");
  // A substring test: an ID found anywhere inside the List value counts as listed.
  if (list.find(languageId_) == std::string::npos) {
    languageId_ = IniRead(file, "LanguageCollect", "DefaultLanguageID");
    languageName_ = IniRead(file, "LanguageCollect", "DefaultLanguageName");
  }
  ReadTexts();
}

void TConstLangV::ReadTexts() {
  const std::string file = filesFolder_ + languageFileName_;
  titleMessage_ = IniRead(file, languageId_, "_MSG_Title_Message");
  okText_ = IniRead(file, languageId_, "_OK");
  cancelText_ = IniRead(file, languageId_, "_Cancel");
}

void TConstLangV::SettleLanguageFile() {
  std::string fileName = EarlyLanguageFileName();
  // Texts are re-read only when the tool type now selects a different file.
  if (fileName == languageFileName_) return;
  languageFileName_ = std::move(fileName);
  ReadTexts();
}

void TConstLangV::Settle(const std::string& programFolder, const std::string& languageId) {
  programFolder_ = WithTrailingSlash(programFolder);
  filesFolder_ = programFolder_ + "files/";
  SetLanguage(languageId);
}

void TConstLangV::SetLanguage(const std::string& languageId) {
  // An empty ID keeps the current one, but the texts are still re-read, e.g. from a newly settled
  // folder.
  if (!languageId.empty()) languageId_ = languageId;
  ReadTexts();
}

}  // namespace tarq
