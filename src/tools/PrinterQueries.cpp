#include "tools/PrinterQueries.h"

#include <cstdint>
#include <optional>

#include "core/mdlGlobalVar.h"
#include "core/Settings.h"
#include "core/WaitClock.h"
#include "device/DeviceErrors.h"
#include "device/mdlCommands.h"
#include "device/mdlDevBasePrt.h"
#include "device/PrinterSession.h"

namespace tarq {

namespace {

bool InGdsTail(const ModelListSource& lists, const std::string& name) {
  return lists.Catalog && !name.empty() && InModelListTail(lists.Catalog("GDS"), name);
}

// A fixed TSPL query on the information's session: a late answer to the query before is dropped
// first, and a reply shorter than its form leaves the rest marked outstanding, so a late or cut
// answer is never read as the next query's.
std::string FixedQuery(PrinterSession& session, std::string_view request, int waitMs, int length) {
  std::string reply = session.Exchange(request, waitMs, length);
  if (!reply.empty() && static_cast<int>(reply.size()) < length) MarkReplyOutstanding();
  return reply;
}

std::optional<std::string> ProduceDate(const ModelListSource& lists, const std::string& basName) {
  if (lists.InGroup("ProduceDateByFamilyReadModels", basName)) {
    // These models answer the request on their own family's port, as raw bytes.
    if (WriteForFamily(BuildGetValue(Key("factory_produce_time"))) != kResultOk) return std::nullopt;
    Wait(50);
    std::string reply(8, '\0');
    int count = 0;
    if (ReadForFamily(reinterpret_cast<std::uint8_t*>(reply.data()), 8, &count) != kResultOk ||
        count <= 0) {
      return std::nullopt;
    }
    reply.resize(static_cast<std::size_t>(count > 8 ? 8 : count));
    return NonZeroText(reply);
  }
  return ProduceDateText(GetValue(Key("factory_produce_time")));
}

std::optional<std::string> PrintLength(PrinterSession& session, const ModelListSource& lists,
                                       const std::string& defName, const std::string& basName) {
  if (lists.InCatalog("M14_Mileage", defName) || lists.InCatalog("M14_Mileage", basName) ||
      InGdsTail(lists, basName)) {
    // The key goes out through the family's own library (CPCL for an M14): it is asked on that
    // library's connection, which the information's TSPL session does not open (a nested
    // session would join the TSPL one), and that connection is closed again after the answer.
    const bool ownLibrary = LibraryFamily(CurrentFamily()) != kFamilyTspl;
    bool opened = false;
    if (ownLibrary) {
      if (HandleForFamily() == nullptr) CreateForFamily(Module().PrinterMapName);
      const int result = OpenForFamily(CurrentPortString());
      if (result != kResultOk && result != kErrAlreadyOpen) return std::nullopt;
      opened = result == kResultOk;
    }
    std::optional<std::string> metres = MileageText(GetValue(Key("mileage")));
    if (opened) CloseForFamily();
    return metres;
  }
  return JourneyText(FixedQuery(session, kMileageQuery, 600, 4), lists.InCatalog("JourneyMM", basName));
}

std::optional<std::string> Firmware(PrinterSession& session, const ModelListSource& lists,
                                    const std::string& defName, const std::string& basName) {
  if (lists.InCatalog("FTN_GetFirmwareVer_Type1", basName) ||
      lists.InGroup("ModelsWithoutIdentityCheck", defName)) {
    std::string text = GetValueWait(Key("printer_version"), 200);
    if (text.empty()) return std::nullopt;
    return text;
  }
  if (InGdsTail(lists, basName)) {
    std::string text = GetValue(Key("version"));
    if (text.empty()) return std::nullopt;
    return text;
  }
  const int length = lists.InCatalog("VersionLength4", basName) ? 4 : 3;
  return VersionText(FixedQuery(session, kFirmwareVersionQuery, 100, length));
}

}  // namespace

InformationRows InformationRowsFor(const ModelListSource& lists, const std::string& defName,
                                   const std::string& basName) {
  InformationRows rows;
  rows.produceDate = lists.InCatalog("GetProduceDateByGDS", basName) &&
                     !lists.InGroup("ModelsWithoutIdentityCheck", defName);
  rows.printLength = true;
  rows.firmware = !lists.InGroup("FirmwareVersionHiddenModels", basName);
  return rows;
}

PrinterInformation ReadPrinterInformation(const ModelListSource& lists, const std::string& defName,
                                          const std::string& basName, const InformationRows& rows) {
  PrinterInformation info;
  PrinterSession session(SessionLibrary::Tspl);
  if (!session.IsOpen()) {
    info.openCode = session.Failure().code;
    return info;
  }
  info.opened = true;
  if (rows.produceDate) info.produceDate = ProduceDate(lists, basName);
  if (rows.printLength) info.printLength = PrintLength(session, lists, defName, basName);
  if (rows.firmware) info.firmware = Firmware(session, lists, defName, basName);
  return info;
}

PrinterStatusReading ReadPrinterStatus() {
  PrinterStatusReading reading;
  PrinterSession session(SessionLibrary::Tspl);
  if (!session.IsOpen()) {
    reading.openCode = session.Failure().code;
    return reading;
  }
  reading.opened = true;
  // One byte more than the status has: a reply longer than 20 bytes is no status (its first 20
  // bytes would pass for one), so it is a read error like a short one.
  std::uint8_t buffer[kStatusReplyLength + 1] = {};
  reading.count = GetValueBytes(Key("printer_status"), buffer, static_cast<int>(kStatusReplyLength + 1));
  if (reading.count > 0) {
    reading.words = DecodeStatus(std::string_view(reinterpret_cast<const char*>(buffer),
                                                  static_cast<std::size_t>(reading.count)));
  }
  return reading;
}

}  // namespace tarq
