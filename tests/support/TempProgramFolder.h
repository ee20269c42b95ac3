// A throw-away program folder for tests: TARQ_PROGRAM_FOLDER, TARQ_SYSTEM_DRIVE and LOCALAPPDATA
// point into a fresh temporary folder, and the module state starts fresh.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "core/IniFile.h"
#include "core/mdlGlobalVar.h"
#include "core/StartUp.h"

namespace tarq::test {

class TempProgramFolder {
 public:
  TempProgramFolder() {
    char pattern[] = "/tmp/tarq-test-XXXXXX";
    root_ = ::mkdtemp(pattern);
    std::filesystem::create_directories(root_ / "program" / "files");
    std::filesystem::create_directories(root_ / "drive");
    std::filesystem::create_directories(root_ / "appdata");
    ::setenv("TARQ_PROGRAM_FOLDER", Program().c_str(), 1);
    ::setenv("TARQ_SYSTEM_DRIVE", Drive().c_str(), 1);
    ::setenv("LOCALAPPDATA", AppData().c_str(), 1);
    IniClearCache();
    ResetModuleState();
  }
  ~TempProgramFolder() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
    ::unsetenv("TARQ_PROGRAM_FOLDER");
    ::unsetenv("TARQ_SYSTEM_DRIVE");
    ::unsetenv("LOCALAPPDATA");
    IniClearCache();
    ResetModuleState();
  }
  TempProgramFolder(const TempProgramFolder&) = delete;
  TempProgramFolder& operator=(const TempProgramFolder&) = delete;

  std::string Program() const { return (root_ / "program").string() + "/"; }
  std::string Files() const { return Program() + "files/"; }
  std::string Drive() const { return (root_ / "drive").string() + "/"; }
  std::string AppData() const { return (root_ / "appdata").string() + "/"; }

  // Writes a file (folders created), bytes as given.
  static void Write(const std::string& path, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Points the module state at this folder and the label tool's catalog file names, as the
  // program's start does.
  void UseAsLabelProgram() const {
    ModuleState& state = Module();
    state.ProgramFolder = Program();
    state.FilesFolder = Files();
    state.ToolType = "Label";
    state.PrinterTypeListFile = "PrinterTypeList_Label.ini";
    state.PrinterMapFile = "PrinterMap.ini";
    state.ProtocolTypeFile = "ProtocolType.ini";
    state.CompanyPrinterListFile = "CompanyPrinterList_Label.txt";
  }

  // The debug markers.
  void CreateDebugMarker() const { Write(Drive() + "xx20190807083000/dfile20190807083000.txt", ""); }
  void CreateSecondDebugMarker() const { Write(Program() + "x20191107083000.txt", ""); }
  void CreateRealMarker() const {
    Write(Drive() + "xx20190807083000/dfile20190807083000-Real.txt", "");
  }

 private:
  std::filesystem::path root_;
};

}  // namespace tarq::test
