#include "tools/PrinterQueries.h"

#include <cstdint>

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

// Writes with the TSPL library, waits, and reads once up to maximum bytes.
std::string TsplExchange(std::string_view request, int waitMs, int maximum) {
  if (WriteTspl(reinterpret_cast<const std::uint8_t*>(request.data()),
                static_cast<int>(request.size())) != kResultOk) {
    return {};
  }
  Wait(waitMs);
  std::string reply(static_cast<std::size_t>(maximum), '\0');
  int count = 0;
  if (ReadTspl(reinterpret_cast<std::uint8_t*>(reply.data()), maximum, &count) != kResultOk) return {};
  reply.resize(static_cast<std::size_t>(count < 0 ? 0 : (count > maximum ? maximum : count)));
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

std::optional<std::string> PrintLength(const ModelListSource& lists, const std::string& defName,
                                       const std::string& basName) {
  if (lists.InCatalog("M14_Mileage", defName) || lists.InCatalog("M14_Mileage", basName) ||
      InGdsTail(lists, basName)) {
    return MileageText(GetValue(Key("mileage")));
  }
  return JourneyText(TsplExchange(kMileageQuery, 600, 4), lists.InCatalog("JourneyMM", basName));
}

std::optional<std::string> Firmware(const ModelListSource& lists, const std::string& defName,
                                    const std::string& basName) {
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
  return VersionText(TsplExchange(kFirmwareVersionQuery, 100, length));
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
  if (rows.printLength) info.printLength = PrintLength(lists, defName, basName);
  if (rows.firmware) info.firmware = Firmware(lists, defName, basName);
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
  std::uint8_t buffer[kStatusReplyLength] = {};
  reading.count = GetValueBytes(Key("printer_status"), buffer, static_cast<int>(kStatusReplyLength));
  if (reading.count > 0) {
    reading.words = DecodeStatus(std::string_view(reinterpret_cast<const char*>(buffer),
                                                  static_cast<std::size_t>(reading.count)));
  }
  return reading;
}

}  // namespace tarq
