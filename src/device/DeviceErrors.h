// Result codes of the port library and its transports.
//
// 0 is success for every call. 5 and -6 are the two codes the rest of the program relies on by
// value; the transport codes are ours, each with one meaning, so a user who reports "Open port
// error:1003" tells us exactly what went wrong. README.md ("Printer connections and
// troubleshooting") lists them with what to do.
#pragma once

namespace tarq {

inline constexpr int kResultOk = 0;
inline constexpr int kErrAlreadyOpen = 5;          // PortOpen on a port that is already open
inline constexpr int kErrNoHandle = -6;            // no library printer created (null handle)

inline constexpr int kErrBadPortString = 1001;     // the port string has no known form
inline constexpr int kErrNoSuchDevice = 1002;      // the device file does not exist / no USB printer
inline constexpr int kErrPermissionDenied = 1003;  // the device exists but we may not open it
inline constexpr int kErrDeviceBusy = 1004;        // another program holds the device
inline constexpr int kErrConnectRefused = 1005;    // the network printer refused the connection
inline constexpr int kErrConnectTimeout = 1006;    // the network printer did not answer in time
inline constexpr int kErrHostUnknown = 1007;       // the network address could not be resolved
inline constexpr int kErrNotOpen = 1008;           // write or read on a port that is not open
inline constexpr int kErrWriteFailed = 1009;       // the device refused the bytes
inline constexpr int kErrWriteTimeout = 1010;      // the device took no bytes within the bound
inline constexpr int kErrReadFailed = 1011;        // the device reported an error on read
inline constexpr int kErrConnectionClosed = 1012;  // the peer closed the connection
inline constexpr int kErrOpenFailed = 1013;        // any other failure to open or set up the port
inline constexpr int kErrBadArgument = 1014;       // a null buffer, a negative length, bad handle
inline constexpr int kErrBadModel = 1015;          // PrinterCreator with an empty model name
inline constexpr int kErrCancelled = 1016;         // the user cancelled the exchange; nothing more sent

// A short English description of a code (for logs and the command-line tool).
const char* DeviceErrorName(int code);

}  // namespace tarq
