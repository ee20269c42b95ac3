// The set-up of the download engine tests: a throw-away program folder with the language texts
// the engine shows, waits that return at once (recorded), short read bounds, and the printer
// emulator on 127.0.0.1 selected as the current printer.
#pragma once

#include <gtest/gtest.h>

#include <dirent.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/mdlGlobalVar.h"
#include "core/WaitClock.h"
#include "device/PrinterSession.h"
#include "device/Transport.h"
#include "device/mdlDevBasePrt.h"
#include "download/DownloadEngine.h"
#include "emulator/Emulator.h"
#include "EmulatorTestKit.h"
#include "ProcessSettingsScope.h"
#include "TempProgramFolder.h"

namespace tarq::test {

inline constexpr const char* kDownloadLanguage =
    "[1033]\r\n"
    "_MSG_Title_Error=Error\r\n"
    "_MSG_Title_Warn=Warning\r\n"
    "_MSG_Title_Message=Message\r\n"
    "_Err_OpenPort=Open port failed\r\n"
    "_Err_CheckSum=Checksum error\r\n"
    "FormGDL_ErrIO=Download I/O error\r\n"
    "FormDownloadFont_ErrIO=User font I/O error\r\n"
    "FormDFU_ErrIO=Firmware I/O error\r\n"
    "mNoSP=Not enough room in the printer\r\n"
    "_Err_FileNameLength=Stored names end at 32 characters; this one reaches {0}\r\n"
    "msgASCIIFileName=Stored names take Latin-1 letters without blanks\r\n"
    "msgFileNameCharacters=Stored names hold no control characters, quotes or separators\r\n"
    "FormDLF_SpaceInfo=Free: {0} bytes, used: {1} bytes\r\n"
    "FormDLFile_cmbLakeBoart1=RAM\r\n"
    "FormDLFile_cmbLakeBoart2=Flash\r\n";

// Threads of this process (the entries of /proc/self/task).
inline int ThreadCount() {
  int count = 0;
  if (DIR* dir = ::opendir("/proc/self/task")) {
    while (const dirent* entry = ::readdir(dir)) count += entry->d_name[0] != '.' ? 1 : 0;
    ::closedir(dir);
  }
  return count;
}

// Records what a transfer reported, from whichever thread.
class RecordingObserver : public TransferObserver {
 public:
  void Progress(int sentKilobytes, int totalKilobytes) override {
    std::lock_guard lock(mutex_);
    if (ended_) afterEnd_ = true;
    progress_.emplace_back(sentKilobytes, totalKilobytes);
  }
  void Failed(const DownloadFailure& failure) override {
    std::lock_guard lock(mutex_);
    if (ended_) afterEnd_ = true;
    failures_.push_back(failure);
  }
  void Finished(std::optional<std::vector<StoredFile>> list,
                std::optional<FreeSpace> space) override {
    std::lock_guard lock(mutex_);
    if (ended_) afterEnd_ = true;
    ++finished_;
    list_ = std::move(list);
    space_ = std::move(space);
  }
  void Ended() override {
    std::lock_guard lock(mutex_);
    ++endedCount_;
    ended_ = true;
    changed_.notify_all();
  }

  std::vector<std::pair<int, int>> progress_;
  std::vector<DownloadFailure> failures_;
  int finished_ = 0;
  int endedCount_ = 0;
  bool ended_ = false;
  bool afterEnd_ = false;
  std::optional<std::vector<StoredFile>> list_;
  std::optional<FreeSpace> space_;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
};

class DownloadFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<TempProgramFolder>();
    TempProgramFolder::Write(folder_->Files() + "UtilityForLabelLanguage.ini", kDownloadLanguage);
    Module().FilesFolder = folder_->Files();
    Module().ProgramFolder = folder_->Program();
    Module().LanguageFileName = "UtilityForLabelLanguage.ini";
    Module().LanguageId = "1033";
    SetWaitFunction([this](int ms) {
      std::function<void(int)> hook;
      {
        std::lock_guard lock(waitMutex_);
        waits_.push_back(ms);
        hook = onWait_;
      }
      if (hook) hook(ms);
    });
    UseShortReadBounds();
  }
  void TearDown() override {
    ClearCancel();
    if (emulator_) emulator_->Stop();
    folder_.reset();
  }

  void StartEmulator(const std::string& model = "M02", const std::string& fault = "") {
    emulator_ = StartedEmulator(model, fault);
    ASSERT_NE(emulator_, nullptr);
    SelectEmulator();
  }
  // The emulator as the current printer: TSPL family, a network port.
  void SelectEmulator() {
    Module().ProtocolCode = kFamilyTspl;
    Module().PrinterMapName = "M30";
    SetCurrentPortString(EmulatorPort(*emulator_));
  }

  std::vector<emu::JournalEntry> EntriesOf(const std::string& kind) const {
    return test::EntriesOf(*emulator_, kind);
  }
  // The packets the emulator received, as hex.
  std::vector<std::string> PacketsReceived() const {
    std::vector<std::string> hex;
    for (const auto& entry : EntriesOf("download-packet")) hex.push_back(entry.hex);
    return hex;
  }
  // Every connection the program opened has been closed again (bounded wait).
  bool AllConnectionsClosed() const { return test::AllConnectionsClosed(*emulator_); }
  std::vector<int> Waits() {
    std::lock_guard lock(waitMutex_);
    return waits_;
  }
  void OnWait(std::function<void(int)> hook) {
    std::lock_guard lock(waitMutex_);
    onWait_ = std::move(hook);
  }

  std::unique_ptr<TempProgramFolder> folder_;
  std::unique_ptr<emu::Emulator> emulator_;
  std::mutex waitMutex_;
  std::vector<int> waits_;
  std::function<void(int)> onWait_;
  // Last, so it ends first: the installed wait function points at the members above.
  ProcessSettingsScope settings_;
};

}  // namespace tarq::test
