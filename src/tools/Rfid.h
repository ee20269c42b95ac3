// The RFID unit of a label printer: reading and writing the tag of the current label, the
// calibration and the transmit power and RSSI threshold, each as one exchange with the selected
// printer (open, drain, keyword commands, drain, close). No Qt and no message boxes: each action
// returns the box to show, so it can run away from the window thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarq {

inline constexpr int kRfidMaxReadLength = 12;
inline constexpr int kRfidMaxPower = 150;
inline constexpr int kRfidMaxRssi = 255;
inline constexpr int kRfidMaxDataChars = 24;

// The box an action ends with: the language key of its text (a numbered text "Lang000100nn"),
// the text itself, and whether it is an error box (else information). An empty key: no box (the
// port layer's failure to open, whose text is in text).
struct RfidOutcome {
  std::string key;
  std::string text;
  bool error = false;
  std::string data;  // the data read (read, write with read-back), else empty
};

// The read length as typed: an integer from 1 to 12, else nullopt.
std::optional<int> RfidReadLength(std::string_view text);
// The byte-count text for the write box: Lang00010007 with half the characters, or empty for an
// odd count.
std::string RfidByteCountText(std::string_view data);
// The write box's typing rule: digits and letters only (upper case), at most 24 characters.
std::string RfidFilterData(std::string_view typed);

// The replies as the printer gives them.
bool RfidIsReadFailure(std::string_view reply);   // "NG" + 00 (any case) or "error"
enum class RfidWriteReply { Ok, Refused, Unknown };
RfidWriteReply RfidClassifyWriteReply(std::string_view reply);

RfidOutcome RfidRead(int length);
RfidOutcome RfidWrite(std::string_view data);
RfidOutcome RfidWriteVerify(std::string_view data, int length);
RfidOutcome RfidCalibrate();

struct RfidParameters {
  std::string power, rssi, version;
  bool opened = false;
  std::string failure;  // the port layer's text when the open failed
};
// getval rfid_power_level, rfid_rssi_level and, for versionModel, rfid_version.
RfidParameters RfidReadParameters(bool versionModel);

// A power or RSSI value as typed: an integer from 0 to maximum, else nullopt.
std::optional<int> RfidLevel(std::string_view value, int maximum);

// Power (0 … 150) or RSSI threshold (0 … 255) as typed; a value out of range is refused with
// Lang00010011 / Lang00010012 (information) and nothing is sent.
RfidOutcome RfidWritePower(std::string_view value);
RfidOutcome RfidWriteRssi(std::string_view value);

// The version model group (the version box is editable and read for these models).
bool RfidIsVersionModel();

}  // namespace tarq
