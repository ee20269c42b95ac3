// Shared fixture of the device tests: a throw-away program folder with an English language
// section, the recording prompt, fast waits, and a clean port layer; every process-wide setting a
// test changes is put back when it ends.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "core/mdlGlobalVar.h"
#include "core/Prompt.h"
#include "core/WaitClock.h"
#include "device/mdlDevBasePrt.h"
#include "device/Transport.h"
#include "FakeSdk.h"
#include "ProcessSettingsScope.h"
#include "TempProgramFolder.h"

namespace tarq::test {

inline constexpr const char* kLanguageFile =
    "[1033]\r\n"
    "_MSG_Title_Error=Error\r\n"
    "_MSG_Title_Message=Message\r\n"
    "_Err_OpenPort=Open port failed\r\n"
    "_Err_CreatePrinter=Create printer failed\r\n"
    "_Err_WriteData=Write failed\r\n"
    "_Err_ReadData=Read failed\r\n"
    "_Err_CheckSum=Checksum error\r\n";

class DeviceFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::make_unique<TempProgramFolder>();
    TempProgramFolder::Write(folder_->Files() + "UtilityForLabelLanguage.ini", kLanguageFile);
    Module().FilesFolder = folder_->Files();
    Module().ProgramFolder = folder_->Program();
    Module().LanguageFileName = "UtilityForLabelLanguage.ini";
    Module().LanguageId = "1033";
    prompt_ = std::make_shared<RecordingPrompt>();
    SetPrompt(prompt_);
    SetWaitFunction([this](int ms) { waited_.push_back(ms); });
    ReadTimeouts fast;
    fast.firstByteMs = 150;
    fast.interByteMs = 20;
    fast.totalMs = 1000;
    fast.writeMs = 1000;
    fast.connectMs = 1000;
    SetReadTimeouts(fast);
  }
  void TearDown() override { folder_.reset(); }
  // Every family's library becomes a recorder.
  void UseFakeLibraries() {
    SetSdk(SdkFamily::Tspl, &tspl_);
    SetSdk(SdkFamily::Esc, &esc_);
    SetSdk(SdkFamily::Cpcl, &cpcl_);
  }
  void UseRealLibraries() {
    SetSdk(SdkFamily::Tspl, nullptr);
    SetSdk(SdkFamily::Esc, nullptr);
    SetSdk(SdkFamily::Cpcl, nullptr);
  }

  std::unique_ptr<TempProgramFolder> folder_;
  std::shared_ptr<RecordingPrompt> prompt_;
  std::vector<int> waited_;
  FakeSdk tspl_, esc_, cpcl_;
  // Last, so it ends first: the library printers are destroyed through the fakes while they live.
  ProcessSettingsScope settings_;
};

}  // namespace tarq::test
