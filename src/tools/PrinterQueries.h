// The exchanges of the information and status windows (and tarq-cli info / status): which rows
// the information window shows for a model, and the queries behind each value. They run on any
// thread and never show a message box: a failure comes back as the code and its text.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/FunctionDispatch.h"
#include "tools/PrinterReplies.h"

namespace tarq {

struct InformationRows {
  bool produceDate = false;
  bool printLength = true;
  bool firmware = true;
};
// Production date: the base model is in the catalog's GetProduceDateByGDS, unless the listed
// name is in ModelsWithoutIdentityCheck. Firmware: hidden for FirmwareVersionHiddenModels.
InformationRows InformationRowsFor(const ModelListSource& lists, const std::string& defName,
                                   const std::string& basName);

// Each value is nullopt when it could not be read (the window shows the read-error text there)
// or when its row is hidden.
struct PrinterInformation {
  bool opened = false;
  int openCode = 0;  // the open's result when it failed
  std::optional<std::string> produceDate;
  std::optional<std::string> printLength;
  std::optional<std::string> firmware;
};

// Opens the TSPL library on the current port, reads the values of the shown rows, closes.
PrinterInformation ReadPrinterInformation(const ModelListSource& lists, const std::string& defName,
                                          const std::string& basName, const InformationRows& rows);

struct PrinterStatusReading {
  bool opened = false;
  int openCode = 0;
  int count = 0;                                 // bytes that came (or the sender's result)
  std::optional<std::vector<StatusWord>> words;  // set when exactly 20 bytes came (no more)
};

// Opens the TSPL library on the current port, asks for "printer_status", closes.
PrinterStatusReading ReadPrinterStatus();

}  // namespace tarq
