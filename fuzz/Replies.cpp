// The printer's replies as the port layer reads them: the parameter block with its completion
// read, getval and getkey texts, the protocol query and the firmware version answer. The port
// library is a stand-in whose reads hand out the fuzz input piece by piece (each piece's length
// from one input byte, never more than the read asked for), so every reply length, split and
// content reaches the reading code.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "FuzzCheck.h"
#include "SilentPrompt.h"
#include "core/mdlGlobalVar.h"
#include "core/Prompt.h"
#include "core/WaitClock.h"
#include "device/PrinterSdk.h"
#include "device/mdlCommands.h"
#include "device/mdlDevBasePrt.h"
#include "device/mdlReplies.h"

using namespace tarq;

namespace {

// Reads take the next piece of the input; writes always succeed.
class InputSdk : public IPrinterSdk {
 public:
  FuzzedDataProvider* input = nullptr;

  int PrinterCreator(SdkHandle* handle, const std::u16string&) override {
    *handle = &slot_;
    return 0;
  }
  int PrinterDestroy(SdkHandle* handle) override {
    *handle = nullptr;
    return 0;
  }
  int PortOpen(SdkHandle, const std::u16string&) override { return 0; }
  int PortClose(SdkHandle) override { return 0; }
  int WriteData(SdkHandle, const std::uint8_t*, int) override { return 0; }
  int ReadData(SdkHandle, std::uint8_t* buffer, int maximum, int* count) override {
    return Give(buffer, maximum, count);
  }
  int ReadDataEOF(SdkHandle, std::uint8_t* buffer, int offset, int maximum, std::uint8_t,
                  std::uint8_t, int* count) override {
    return Give(buffer + offset, maximum, count);
  }
  int TSPL_SelfTest(SdkHandle) override { return 0; }
  int TSPL_GetSN(SdkHandle, std::uint8_t*) override { return 0; }
  int GetVidPid(std::uint8_t*) override { return 0; }

 private:
  int Give(std::uint8_t* buffer, int maximum, int* count) {
    *count = 0;
    if (input->remaining_bytes() == 0) return 0;
    const std::uint8_t head = input->ConsumeIntegral<std::uint8_t>();
    if (head == 0xFF) return -1;  // a failed read
    // 0xFE: as much as asked for; otherwise a piece of that many bytes (or the rest).
    const std::size_t wanted = head == 0xFE ? static_cast<std::size_t>(std::max(maximum, 0)) : head;
    const std::string piece = input->ConsumeBytesAsString(std::min<std::size_t>(wanted, std::max(maximum, 0)));
    std::memcpy(buffer, piece.data(), piece.size());
    *count = static_cast<int>(piece.size());
    return 0;
  }
  int slot_ = 0;
};

InputSdk& Sdk() {
  static InputSdk* sdk = [] {
    auto* s = new InputSdk;
    SetSdk(SdkFamily::Tspl, s);
    SetSdk(SdkFamily::Esc, s);
    SetSdk(SdkFamily::Cpcl, s);
    SetPrompt(std::make_shared<fuzz::SilentPrompt>());
    SetWaitFunction([](int) {});
    return s;
  }();
  return *sdk;
}

bool NoZeroByte(const std::string& text) { return text.find('\0') == std::string::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  InputSdk& sdk = Sdk();
  sdk.input = &input;
  const int family = input.PickValueInArray({kFamilyTspl, kFamilyEsc, kFamilyCpcl});
  Module().ProtocolCode = family;
  Module().PrinterBasName = "M30";
  SetCurrentPortString("USB");
  FUZZ_CHECK(CreateTspl("M30") == 0);
  CreateForFamily("M30");

  ParameterBlock block{};
  block.fill(0xA5);
  const ParameterBlock before = block;
  const std::string text = ReadParameterBlock(block);
  if (text == kBlockReadOk) {
    FUZZ_CHECK(block[0] == kParameterBlockMarker);
    FUZZ_CHECK(BlockChecksum(block) == (block[254] | (block[255] << 8)));
  } else {
    FUZZ_CHECK(block == before);  // a failed read leaves the caller's block alone
  }

  OpenForFamily("USB");
  const std::string value = GetValue("ppl");
  FUZZ_CHECK(NoZeroByte(value) && value.size() <= 512);
  const std::string keyText = GetKeyText(1, 104, 12);
  FUZZ_CHECK(NoZeroByte(keyText) && keyText.size() <= 128);
  const int asked = input.ConsumeIntegralInRange(0, 300);
  if (const auto bytes = GetKeyReplyBytes(1, 105, asked)) {
    FUZZ_CHECK(bytes->size() <= static_cast<std::size_t>(std::min(asked, 128)));
  }
  std::uint8_t byte = 0;
  const int byteCount = GetKeyByte(1, 202, &byte);
  FUZZ_CHECK(byteCount <= 1);
  CreateForFamily("M30");  // the byte read released the library printer
  std::uint16_t word = 0;
  const int wordCount = GetKeyWord(1, 208, &word);
  FUZZ_CHECK(wordCount <= 2);

  CreateForFamily("M30");
  OpenForFamily("USB");
  ProtocolFamilyLists lists;
  lists.haveTwoProtocol = "M30";
  (void)DetectProtocol(lists);
  (void)FirmwareAtLeast(input.ConsumeRandomLengthString(12));
  CloseForFamily();
  DestroyForFamily();
  CloseTspl();
  sdk.input = nullptr;
  return 0;
}
