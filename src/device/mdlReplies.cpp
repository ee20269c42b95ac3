/*
 * Reads and checks printer replies, with every port call going through the port layer's current
 * port string and family. The three bounded full reads share one loop and differ only in which
 * library's read function they pass in. The parameter block read and write, and the firmware
 * query, each open the TSPL library on the current port and close it on every path after a
 * successful open. DetectProtocol is different: it needs a port the caller has already opened, and
 * it only sends its query when the catalog lists cannot decide the family.
 */
#include "device/mdlReplies.h"

#include "catalog/CatalogFiles.h"
#include "catalog/mdlOemClass.h"
#include "core/MessageBoxes.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include "core/mdlGlobalVar.h"
#include "core/Prompt.h"
#include "core/Settings.h"
#include "core/WaitClock.h"
#include "device/DeviceErrors.h"
#include "device/mdlCommands.h"
#include "device/mdlDevBasePrt.h"

namespace tarq {

// Covers the 254 bytes ahead of the checksum, so the stored checksum never counts itself. Example:
// an all-zero block with byte 0 = 0x78 sums to 0x0078, stored as 254 = 0x78 and 255 = 0x00.
std::uint16_t BlockChecksum(const ParameterBlock& block) {
  std::uint32_t sum = 0;
  for (std::size_t i = 0; i < 254; ++i) sum += block[i];
  return static_cast<std::uint16_t>(sum & 0xFFFF);
}

void StoreBlockChecksum(ParameterBlock& block) {
  const std::uint16_t sum = BlockChecksum(block);
  block[254] = static_cast<std::uint8_t>(sum & 0xFF);
  block[255] = static_cast<std::uint8_t>(sum >> 8);
}

namespace {

using ReadFunction = int (*)(std::uint8_t*, int, int*);

// Each read asks only for the bytes still missing, into scratch, and the reply is appended at
// offset total. The loop stops early only when the buffer is full or the read was cancelled; any
// other failing result keeps it reading. Example: length 256, a first read of 200, then a read of
// 56 fills the buffer and ends the loop without a wait.
int ReadFullWith(ReadFunction read, std::uint8_t* buffer, int length, int* count, int waitMs,
                 int attempts) {
  int total = 0;
  int result = 0;
  // The count is zeroed before the argument check, so a rejected call still reports 0 bytes.
  if (count) *count = 0;
  if (buffer == nullptr || length <= 0) return kErrBadArgument;
  std::vector<std::uint8_t> scratch(static_cast<std::size_t>(length));
  for (int attempt = 0; attempt < attempts; ++attempt) {
    int got = 0;
    result = read(scratch.data(), length - total, &got);
    // Clamping keeps a negative count, or one larger than requested, from writing outside buffer.
    got = std::clamp(got, 0, length - total);
    std::copy_n(scratch.begin(), got, buffer + total);
    total += got;
    if (total == length) break;
    if (result == kErrCancelled) break;  // nothing more will come: no wait for it
    Wait(waitMs);
  }
  if (count) *count = total;
  return result;
}

// A port found already open is treated like a fresh open, as OpenCurrent also does.
bool IsOpenSuccess(int result) { return result == kResultOk || result == kErrAlreadyOpen; }

int WriteTsplBytes(std::string_view bytes) {
  return WriteTspl(reinterpret_cast<const std::uint8_t*>(bytes.data()),
                   static_cast<int>(bytes.size()));
}

void ShowCodeFirstOpenError(int code) { ErrorBoxWithCodeFirst("_Err_OpenPort", code); }

// Returns 0 unless the whole text parses as a number: "3a" and "" both give 0.
int PartNumber(const std::string& text) {
  int value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return (ec == std::errc() && end == text.data() + text.size()) ? value : 0;
}

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

int ReadFull(std::uint8_t* buffer, int length, int* count, int waitMs, int attempts) {
  return ReadFullWith(&ReadTspl, buffer, length, count, waitMs, attempts);
}

int ReadFullEsc(std::uint8_t* buffer, int length, int* count, int waitMs, int attempts) {
  return ReadFullWith(&ReadEsc, buffer, length, count, waitMs, attempts);
}

int ReadFullForFamily(std::uint8_t* buffer, int length, int* count, int waitMs, int attempts) {
  return ReadFullWith(&ReadForFamily, buffer, length, count, waitMs, attempts);
}

std::string ReadParameterBlock(ParameterBlock& block) {
  if (!IsOpenSuccess(OpenTspl(CurrentPortString()))) return LookupText("_Err_OpenPort");
  std::string text = kBlockReadOk;
  ParameterBlock work{};
  // The port is opened through TSPL, but which request word is sent depends on the current family.
  const std::string_view request = CurrentFamily() == kFamilyTspl ? kBlockReadTspl : kBlockReadOther;
  if (WriteTsplBytes(request) != kResultOk) {
    text = LookupText("_Err_WriteData");
  } else {
    Wait(200);
    int count = 0;
    // The read result is ignored; only the byte count and the block contents decide the outcome.
    ReadFull(work.data(), 256, &count, 100, 2);
    Wait(50);
    // Bytes 254 and 255 still zero mean the tail never arrived. Example: a first read of 180 bytes
    // leads to a second read of 76 bytes at offset 180.
    if (work[254] == 0 && work[255] == 0 && count != 256) {
      int more = 0;
      ReadFull(work.data() + count, 256 - count, &more, 100, 2);
      count += more;
    }
    if (count != 256 || work[0] != kParameterBlockMarker) {
      text = LookupText("_Err_ReadData");
    } else if (BlockChecksum(work) != (work[254] | (work[255] << 8))) {
      text = LookupText("_Err_CheckSum");
    } else {
      // The caller's block is changed only when the marker, the length and the checksum all check
      // out.
      block = work;
    }
  }
  CloseTspl();
  return text;
}

bool WriteParameterBlock(ParameterBlock& block) {
  const int opened = OpenTspl(CurrentPortString());
  if (!IsOpenSuccess(opened)) {
    ShowCodeFirstOpenError(opened);
    return false;
  }
  const std::string_view header =
      CurrentFamily() == kFamilyTspl ? kBlockWriteTspl : kBlockWriteOther;
  // The checksum is stored before anything is sent, so the caller's block carries it even when the
  // write fails.
  StoreBlockChecksum(block);
  if (WriteTsplBytes(header) != kResultOk) {
    CloseTspl();
    return false;
  }
  Wait(20);
  const bool sent = WriteTspl(block.data(), static_cast<int>(block.size())) == kResultOk;
  CloseTspl();
  return sent;
}

ProtocolFamilyLists ReadProtocolListsFromCatalog() {
  const ModuleState& state = Module();
  const std::string typeFile =
      state.PrinterTypeListFile.empty() ? "PrinterTypeList_Label.ini" : state.PrinterTypeListFile;
  ProtocolFamilyLists lists;
  // The file's lists as the edition combines them (replaced or extended by its own lists).
  const ProtocolListTexts families = ReadProtocolLists(CurrentEdition());
  lists.tspl = families.Tspl;
  lists.cpcl = families.Cpcl;
  lists.esc = families.Esc;
  lists.zpl = families.Zpl;
  lists.haveTwoProtocol = ReadCatalog(typeFile, "ParameterSet", "HaveTwoProtocol");
  lists.gds = ReadCatalog(typeFile, "ParameterSet", "GDS");
  return lists;
}

int DetectProtocol(const ProtocolFamilyLists& lists) {
  const std::string& name = Module().PrinterBasName;
  if (!InModelList(lists.haveTwoProtocol, name)) {
    if (InModelList(lists.cpcl, name)) return kFamilyCpcl;
    if (InModelList(lists.tspl, name)) return kFamilyTspl;
    if (InModelList(lists.esc, name)) return kFamilyEsc;
    if (InModelList(lists.zpl, name)) return kFamilyZpl;
    return kFamilyTspl;
  }
  if (InModelList(lists.gds, name)) {
    const std::string language = Upper(GetValue(Key("ppl")));
    if (language == "TSC") return kFamilyTspl;
    if (language == "ZPL") return kFamilyZpl;
    if (language == "EPL") return kFamilyEpl;
    return kFamilyZpl;
  }
  // The query always goes through the TSPL library, and the answered byte is returned as it came,
  // so it need not be one of the known family codes.
  if (WriteTsplBytes(kProtocolQuery) != kResultOk) return kFamilyEsc;
  Wait(100);
  std::uint8_t code = 0;
  int count = 0;
  if (ReadTspl(&code, 1, &count) == kResultOk && count == 1) return code;
  return kFamilyEsc;
}

std::optional<FirmwareParts> ReadFirmwareParts(bool showOpenError) {
  const int opened = OpenTspl(CurrentPortString());
  if (!IsOpenSuccess(opened)) {
    if (showOpenError) ShowCodeFirstOpenError(opened);
    return std::nullopt;
  }
  std::optional<FirmwareParts> parts;
  if (WriteTsplBytes(kFirmwareVersionQuery) == kResultOk) {
    Wait(100);
    std::uint8_t reply[3] = {};
    int count = 0;
    if (ReadTspl(reply, 3, &count) == kResultOk && count == 3) {
      parts = FirmwareParts{reply[0], reply[1], reply[2]};
    }
  }
  CloseTspl();
  return parts;
}

std::string FirmwareVersionText(const std::optional<FirmwareParts>& parts) {
  if (!parts) return {};
  return "V " + std::to_string((*parts)[0]) + "." + std::to_string((*parts)[1]) + "." +
         std::to_string((*parts)[2]);
}

bool FirmwarePartsAtLeast(const FirmwareParts& have, const std::string& required) {
  FirmwareParts wanted = {0, 0, 0};
  const std::vector<std::string> parts = SplitText(required, ".");
  for (std::size_t i = 0; i < parts.size() && i < 3; ++i) wanted[i] = PartNumber(parts[i]);
  // std::array compares element by element, most significant first. Example: have {1,2,0} against
  // "1.10" (wanted {1,10,0}) gives false, because 2 < 10; any parts beyond the third are ignored.
  return have >= wanted;
}

bool FirmwareAtLeast(const std::string& required) {
  // Uses the default, so a port that does not open shows the error box before false is returned.
  const std::optional<FirmwareParts> have = ReadFirmwareParts();
  return have && FirmwarePartsAtLeast(*have, required);
}

}  // namespace tarq
