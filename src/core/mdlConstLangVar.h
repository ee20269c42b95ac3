// TConstLangV: the early language holder. It chooses a language for itself before the main
// window exists and reads the three texts of the own message box directly from its file.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tarq {

class TConstLangV {
 public:
  // Computes its folders and file name and makes its language choice (the first command-line
  // argument may be a language switch, "-KR" excepted).
  explicit TConstLangV(const std::vector<std::string>& args);

  const std::string& ProgramFolder() const { return programFolder_; }
  const std::string& FilesFolder() const { return filesFolder_; }
  const std::string& LanguageId() const { return languageId_; }
  const std::string& LanguageName() const { return languageName_; }
  const std::string& LanguageFileName() const { return languageFileName_; }

  // Texts of the own message box.
  const std::string& TitleMessage() const { return titleMessage_; }
  const std::string& OkText() const { return okText_; }
  const std::string& CancelText() const { return cancelText_; }

  // Settles its language file at first show: the label language file when ToolType (Option.ini)
  // is "Label", else the mobile one; re-reads its texts when the choice changed.
  void SettleLanguageFile();
  // Settles its program folder and language at first show; re-reads its texts.
  void Settle(const std::string& programFolder, const std::string& languageId);
  // Takes a new language and re-reads its texts.
  void SetLanguage(const std::string& languageId);

 private:
  void ReadTexts();

  std::string programFolder_;
  std::string filesFolder_;
  std::string languageId_;
  std::string languageName_;
  std::string languageFileName_;
  std::string titleMessage_;
  std::string okText_;
  std::string cancelText_;
};

// The global instance (null before the global objects exist and after shutdown).
TConstLangV* ConstLangV();

}  // namespace tarq
