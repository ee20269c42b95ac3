// Model profiles: what a printer model of our product line answers and how it starts out.
// The profiles are one data table (ModelProfiles.cpp), one profile per model of the catalog under
// its product name; nothing else in the emulator branches on a model name.
#pragma once

#include "emulator/Bytes.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace tarq::emu {

// Where a model keeps its settings.
enum class SettingsStyle {
  Block,    // the 256-byte parameter block (layouts M01, M02, M50, M07)
  Named,    // named text values read with getval and written with setval (M08, M09)
  Numbered, // numbered binary keys read with getkey and written with setkey (M14, M01P)
};

struct NumberedKey {
  int code = 0;
  Bytes value;  // the stored bytes; a getkey reply is these bytes cut or zero-padded to its length
};

struct ModelProfile {
  std::string name;            // the catalog's model name, as given to --model
  std::vector<std::string> aliases;  // further names --model takes (family names of earlier tables)
  std::string formFamily;      // the parameter form the program opens for this model
  bool variant = false;        // no catalog model: older firmware, so the family's older form opens
  uint8_t family = 1;          // answer to the protocol query 1B 1B 08 (0 ESC, 1 TSPL, 3 CPCL, 4 ZPL, 5 EPL)
  std::string ppl = "tsc";     // answer to getval "ppl"
  SettingsStyle style = SettingsStyle::Block;
  std::string blockLayout;     // "M01", "M02", "M50", "M07" for block models, else empty
  // Bytes laid over the layout's default block at power-on (offset, bytes), where a model holds
  // other values than its layout's defaults; the checksum is sealed afterwards.
  std::vector<std::pair<int, Bytes>> blockPatches;
  Bytes versionBytes;          // answer to ZZZGETVERSION (3 or 4 bytes)
  std::string versionText;     // getval "version"
  std::string printerVersion;  // getval "printer_version"
  int dpi = 203;
  uint32_t flashCapacity = 4 * 1024 * 1024;
  uint32_t ramCapacity = 512 * 1024;
  std::vector<std::string> storedFiles;  // stored names present at power-on ("E_logo.GRF")
  uint8_t statusByte17 = 0;    // status reply byte 17 (calibrating, cutter, cover …)
  uint8_t statusByte18 = 0x02; // status reply byte 18 (stand-by …)
  std::string productionDate;  // getval "factory_produce_time", 8 characters
  uint32_t journey = 0;        // ZZZGETJOURNEY, 4 bytes big-endian
  uint32_t mileage = 0;        // getval "mileage"
  std::string updateMethod;    // getval "update_method": "bin", "dfu" or empty
  uint32_t otaPacketLength = 4096;       // getval "pack_length", 4 bytes little-endian
  uint32_t downloadPacketLength = 1024;  // payload size of the download packets
  std::string minSpeed, maxSpeed;        // getval "min_speed" / "max_speed" (empty: no answer)
  bool rfid = false;
  Bytes rfidTag;               // tag contents at power-on (12 bytes)
  std::string rfidVersion;
  std::string scanReply;       // answer to do "scan_trigger"; empty: no scanner
  std::vector<std::pair<std::string, std::string>> values;  // named values at power-on
  std::vector<NumberedKey> keys;                            // numbered keys at power-on
};

// Every profile, in table order.
const std::vector<ModelProfile>& AllProfiles();
// The profile with this name or alias (exact, then case-insensitive); null when none.
const ModelProfile* FindProfile(const std::string& name);
// The command family word of a protocol byte ("ESC", "TSPL", "CPCL", "ZPL", "EPL").
std::string FamilyWord(uint8_t family);
// The profile used without --model: the M04 (alias M02), a TSPL printer with the M02 block layout.
const ModelProfile& DefaultProfile();

// A valid default parameter block of a layout: marker "x", the layout's default field values,
// the 16-bit sum of bytes 0..253 in bytes 254 (low) and 255 (high). Empty for an unknown layout.
Bytes DefaultBlock(const std::string& layout);
// The block a profile holds at power-on: its layout's default block with its patches, sealed.
Bytes PowerOnBlock(const ModelProfile& profile);
// Stores the checksum of bytes 0..253 into bytes 254..255.
void SealBlock(Bytes& block);
// True when the block has 256 bytes, the marker "x" and a matching checksum.
bool BlockIsValid(const Bytes& block);

}  // namespace tarq::emu
