// Reading replies: bounded full reads, the 256-byte parameter block with its checksum, the
// command-family detection and the firmware version test that picks a parameter form.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace tarq {

inline constexpr std::size_t kParameterBlockSize = 256;
inline constexpr std::uint8_t kParameterBlockMarker = 0x78;  // the letter "x"
using ParameterBlock = std::array<std::uint8_t, kParameterBlockSize>;

// Sum of bytes 0–253 modulo 65536.
std::uint16_t BlockChecksum(const ParameterBlock& block);
// Stores the checksum in bytes 254 (low) and 255 (high).
void StoreBlockChecksum(ParameterBlock& block);

// Up to `attempts` reads of the bytes still missing, appended to buffer; after each read that
// leaves the buffer short, a wait of waitMs. *count is the total; the result is the last library
// result. ReadFull uses the TSPL library, ReadFullEsc the ESC library, ReadFullForFamily the
// current family's library.
int ReadFull(std::uint8_t* buffer, int length, int* count, int waitMs, int attempts);
int ReadFullEsc(std::uint8_t* buffer, int length, int* count, int waitMs, int attempts);
int ReadFullForFamily(std::uint8_t* buffer, int length, int* count, int waitMs, int attempts);

// Reads the parameter block on the current port (opened and closed here with OpenTspl /
// CloseTspl). Returns "OK" and fills block, or the language text of the failure:
// _Err_OpenPort, _Err_WriteData, _Err_ReadData (wrong marker, or fewer than 256 bytes even after
// the completion read), _Err_CheckSum. No message box.
std::string ReadParameterBlock(ParameterBlock& block);
inline constexpr const char* kBlockReadOk = "OK";

// Writes the block with a fresh checksum (stored into the caller's block). A failed open shows
// the error box "<code>:" + _Err_OpenPort. True when header and block were both sent.
bool WriteParameterBlock(ParameterBlock& block);

// The model lists protocol detection uses (comma-separated model lists).
struct ProtocolFamilyLists {
  std::string tspl, cpcl, esc, zpl;  // "ProtocolType.ini" section "Protocol" (after the edition)
  std::string haveTwoProtocol;       // catalog "ParameterSet" key HaveTwoProtocol
  std::string gds;                   // catalog "ParameterSet" key GDS
};
// The lists as the catalog files give them (ReadCatalog; the catalog's rewriting applies).
ProtocolFamilyLists ReadProtocolListsFromCatalog();

// The command family of the selected printer (Module().PrinterBasName), on the current port,
// which the caller has opened:
//   not in HaveTwoProtocol: the lists in the order CPCL 3, TSPL 1, ESC 0, ZPL 4, else 1;
//   in GDS: getval "ppl": TSC 1, ZPL 4, EPL 5, anything else 4;
//   otherwise: the 1B 1B 08 query on the TSPL library: the one byte answered, else 0.
int DetectProtocol(const ProtocolFamilyLists& lists);

// The firmware version test. The printer answers "ZZZGETVERSION\r\n" with one byte per version
// part (major, minor, patch). The three bytes are compared with the parts of `required` (missing
// parts are 0, text that is not a number is 0), most significant first: true when the printer's
// version is equal or higher. A printer that answers fewer than three bytes (or none) is taken as
// older firmware: false. A failed open shows the error box "<code>:" + _Err_OpenPort: false.
bool FirmwareAtLeast(const std::string& required);

// The version bytes (major, minor, patch) of the printer on the current port, opened and closed
// here as FirmwareAtLeast does; nullopt when the port does not open (the error box is shown) or
// the printer answers fewer than three bytes.
// `showOpenError` false: a port that does not open is told by nullopt alone, with no box.
using FirmwareParts = std::array<int, 3>;
std::optional<FirmwareParts> ReadFirmwareParts(bool showOpenError = true);
// The version as a settings profile records it, "V a.b.c"; empty when the printer gives none.
std::string FirmwareVersionText(const std::optional<FirmwareParts>& parts);
// True when `have` is equal to or higher than `required` ("a.b.c", compared as FirmwareAtLeast).
bool FirmwarePartsAtLeast(const FirmwareParts& have, const std::string& required);

}  // namespace tarq
