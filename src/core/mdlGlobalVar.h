// Module-level state shared by the whole program, and the global debug-log object TGlobalVar.
//
// The state is one plain struct reached through Module(); ResetModuleState() gives tests a
// fresh start. Folder paths end with "/".
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace tarq {

enum class BuildKind { Label, Mobile };
enum class EditColorRole { Window, ButtonFace };

struct ModuleState {
  BuildKind Build = BuildKind::Label;

  std::string ProgramFolder;
  std::string FilesFolder;
  std::string IconsFolder;

  std::string ToolType;
  std::string OemCo;

  std::string LanguageFileName;
  std::string LanguageId;
  std::string LanguageName;

  // Catalog file names, set at first show.
  std::string PrinterTypeListFile;
  std::string PrinterMapFile;
  std::string ProtocolTypeFile;
  std::string CompanyPrinterListFile;

  // Model names offered by the printer entry dialog; created at first show.
  std::unique_ptr<std::vector<std::string>> ModelNameList;

  // Names of the selected printer.
  std::string PrinterDefName;
  std::string PrinterBasName;
  std::string PrinterMapName;

  int ProtocolCode = 1;

  std::string FontName;
  int FontSize = 9;
  int FontCharset = 1;

  std::string LineBreak = "\r\n";
  std::uint8_t SetkeyGroupByte = 1;
  bool IsDebug = false;
  bool FactoryMode = false;
  bool ProgrammerSwitch = false;

  EditColorRole EditableColor = EditColorRole::Window;
  EditColorRole ReadOnlyColor = EditColorRole::ButtonFace;

  std::string ScratchImagePath;  // ProgramFolder + "CBT.bmp"

  // Permission values by ten-digit number, refreshed after every printer selection.
  std::map<std::string, int> Permissions;

  // The result of "Cmds_GetAppIsReady", kept and not otherwise used.
  std::uint8_t AppIsReady = 0;
};

ModuleState& Module();
// Restores every field to its start value (step 1 of the start-up).
void ResetModuleState();

// TGlobalVar: the debug-marker flag, its own debug folder and start-up log, and its own lock.
class TGlobalVar {
 public:
  // Computes its folder and, when the debug marker exists, writes the two start-up lines
  // (an empty message, then the run-time line) to its own log file.
  TGlobalVar();

  bool HasDebugMarker() const { return hasDebugMarker_; }
  // Its own base folder, or the placeholder "x/x\x" without the debug marker.
  const std::string& BaseFolder() const { return baseFolder_; }
  const std::string& ProgramFolder() const { return programFolder_; }
  // The log file of the day in its own folder.
  std::string LogFile() const;
  // Appends one line to its own log (only with the debug marker).
  void WriteLog(const std::string& message);
  // Shows the own message box.
  void ShowOwnMessage(const std::string& text);

 private:
  bool hasDebugMarker_ = false;
  std::string baseFolder_;
  std::string programFolder_;
  std::mutex lock_;
};

}  // namespace tarq
