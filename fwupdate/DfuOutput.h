// Reading what dfu-util writes: the "Found DFU" lines of its device list, the progress bar it
// redraws with carriage returns, and its error lines, turned into the outcome the window reports.
// Pure functions over text, so the tests can feed them dfu-util's output line by line.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace tarq::fwupdate {

// Our printers show this USB vendor id while they are in update (DFU) mode.
inline constexpr quint16 kPrinterDfuVendorId = 0xFA57;

// One interface alternate setting of a device in DFU mode, as one "Found DFU: [vvvv:pppp] ..."
// line describes it.
struct DfuDevice {
  quint16 vendorId = 0;
  quint16 productId = 0;
  QString path;    // the USB port path ("1-2.4"); tells two printers of one model apart
  int alt = 0;
  QString name;    // the alternate setting's name ("@Internal Flash ...")
  QString serial;

  QString Id() const;  // "fa57:df01", the form dfu-util's -d takes
  friend bool operator==(const DfuDevice&, const DfuDevice&) = default;
};

// The device of one "Found DFU:" line; nothing for any other line ("Found Runtime:" devices are
// not in DFU mode yet).
std::optional<DfuDevice> ParseFoundLine(const QString& line);

// The printers in DFU mode that a `dfu-util -l` output lists: devices of the vendor id only, each
// device (vendor, product, path) once, with its first alternate setting, in listed order.
QList<DfuDevice> PrintersInList(const QString& output, quint16 vendorId = kPrinterDfuVendorId);

// One redraw of the progress bar: "Download\t[=====     ]  45%      1234 bytes".
struct DfuProgress {
  QString phase;  // "Download", "Erase"
  int percent = 0;
  friend bool operator==(const DfuProgress&, const DfuProgress&) = default;
};
std::optional<DfuProgress> ParseProgress(const QString& segment);

// Collects dfu-util's output as it arrives in pieces. The progress bar is redrawn in place with
// "\r", so a line keeps only its last drawing (as a terminal shows it); the latest progress is
// read from every drawing, including the one still being written.
class OutputReader {
 public:
  // Takes the next piece; returns the latest progress seen in it, if any.
  std::optional<DfuProgress> Feed(const QByteArray& bytes);
  // All lines so far, the unfinished one included when it has text.
  QStringList Lines() const;
  // The last count lines (for the details box).
  QStringList LastLines(int count) const;
  QString Text() const { return Lines().join(QLatin1Char('\n')); }

 private:
  QStringList lines_;
  QString current_;   // the unfinished line: its drawings since the last "\n"
};

// What a finished dfu-util run means for the user.
enum class DfuOutcome {
  Success,
  NoDevice,          // no device in DFU mode (or not the one asked for)
  PermissionDenied,  // the USB device may not be opened by this user
  FileUnreadable,    // dfu-util could not read the firmware file
  Failed,            // anything else: the transfer failed
};

// The outcome of a run from how it ended and what it wrote. exitedNormally is false when the
// program crashed or was killed.
DfuOutcome OutcomeOf(bool exitedNormally, int exitCode, const QStringList& lines);

// Whether a list run met a DFU device of the vendor that it was not allowed to open
// ("Cannot open DFU device fa57:df01 ... (LIBUSB_ERROR_ACCESS)").
bool ListShowsPermissionProblem(const QString& output, quint16 vendorId = kPrinterDfuVendorId);

}  // namespace tarq::fwupdate
