// Reading dfu-util's device list, progress bar and error lines.
#include "fwupdate/DfuOutput.h"

#include <QRegularExpression>
#include <algorithm>

namespace tarq::fwupdate {

namespace {

QString QuotedField(const QString& rest, const QString& key) {
  // dfu-util writes text fields as key="value"; a value never holds a quote of its own.
  const QRegularExpression re(QStringLiteral("\\b%1=\"([^\"]*)\"").arg(key));
  const auto m = re.match(rest);
  return m.hasMatch() ? m.captured(1) : QString();
}

}  // namespace

QString DfuDevice::Id() const {
  return QStringLiteral("%1:%2")
      .arg(vendorId, 4, 16, QLatin1Char('0'))
      .arg(productId, 4, 16, QLatin1Char('0'));
}

std::optional<DfuDevice> ParseFoundLine(const QString& line) {
  static const QRegularExpression head(
      QStringLiteral("^\\s*Found DFU: \\[([0-9A-Fa-f]{4}):([0-9A-Fa-f]{4})\\](.*)$"));
  const auto m = head.match(line);
  if (!m.hasMatch()) return std::nullopt;
  DfuDevice device;
  device.vendorId = static_cast<quint16>(m.captured(1).toUInt(nullptr, 16));
  device.productId = static_cast<quint16>(m.captured(2).toUInt(nullptr, 16));
  const QString rest = m.captured(3);
  static const QRegularExpression alt(QStringLiteral("\\balt=(\\d+)"));
  if (const auto a = alt.match(rest); a.hasMatch()) device.alt = a.captured(1).toInt();
  device.path = QuotedField(rest, QStringLiteral("path"));
  device.name = QuotedField(rest, QStringLiteral("name"));
  device.serial = QuotedField(rest, QStringLiteral("serial"));
  return device;
}

QList<DfuDevice> PrintersInList(const QString& output, quint16 vendorId) {
  QList<DfuDevice> printers;
  for (const QString& line : output.split(QRegularExpression(QStringLiteral("[\r\n]")))) {
    const auto device = ParseFoundLine(line);
    if (!device || device->vendorId != vendorId) continue;
    // One line per alternate setting: a printer is listed once.
    const bool known = std::any_of(printers.begin(), printers.end(), [&](const DfuDevice& d) {
      return d.productId == device->productId && d.path == device->path;
    });
    if (!known) printers.append(*device);
  }
  return printers;
}

std::optional<DfuProgress> ParseProgress(const QString& segment) {
  static const QRegularExpression bar(
      QStringLiteral("^\\s*([A-Za-z]+)\\s*\\[[= ]*\\]\\s*(\\d{1,3})%"));
  const auto m = bar.match(segment);
  if (!m.hasMatch()) return std::nullopt;
  const int percent = m.captured(2).toInt();
  if (percent > 100) return std::nullopt;
  return DfuProgress{m.captured(1), percent};
}

std::optional<DfuProgress> OutputReader::Feed(const QByteArray& bytes) {
  std::optional<DfuProgress> latest;
  const qsizetype before = lines_.size();
  const QString text = QString::fromLocal8Bit(bytes);
  for (const QChar c : text) {
    if (c == QLatin1Char('\n')) {
      // The line as it stands: its last drawing after the last "\r" that has text.
      const QStringList drawings = current_.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
      lines_.append(drawings.isEmpty() ? QString() : drawings.last());
      current_.clear();
    } else {
      current_.append(c);
    }
  }
  // Every drawing since the last piece may carry progress; the last one wins. A drawing cut off
  // before its "%" does not match yet and is read whole with the next piece.
  for (const QString& line : lines_.mid(before)) {
    if (auto p = ParseProgress(line)) latest = p;
  }
  for (const QString& drawing : current_.split(QLatin1Char('\r'), Qt::SkipEmptyParts)) {
    if (auto p = ParseProgress(drawing)) latest = p;
  }
  return latest;
}

QStringList OutputReader::Lines() const {
  QStringList all = lines_;
  const QStringList drawings = current_.split(QLatin1Char('\r'), Qt::SkipEmptyParts);
  if (!drawings.isEmpty()) all.append(drawings.last());
  return all;
}

QStringList OutputReader::LastLines(int count) const {
  QStringList all = Lines();
  while (!all.isEmpty() && all.last().trimmed().isEmpty()) all.removeLast();
  return all.mid(std::max<qsizetype>(0, all.size() - count));
}

DfuOutcome OutcomeOf(bool exitedNormally, int exitCode, const QStringList& lines) {
  if (exitedNormally && exitCode == 0) return DfuOutcome::Success;
  const auto said = [&](const QString& words) {
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) {
      return line.contains(words, Qt::CaseInsensitive);
    });
  };
  // The file first: "Could not open file ... for reading: Permission denied" is about the file,
  // not the USB device.
  if (said(QStringLiteral("Could not open file"))) return DfuOutcome::FileUnreadable;
  if (said(QStringLiteral("LIBUSB_ERROR_ACCESS")) || said(QStringLiteral("Permission denied")))
    return DfuOutcome::PermissionDenied;
  if (said(QStringLiteral("No DFU capable USB device"))) return DfuOutcome::NoDevice;
  return DfuOutcome::Failed;
}

bool ListShowsPermissionProblem(const QString& output, quint16 vendorId) {
  const QString ours = QStringLiteral("%1:").arg(vendorId, 4, 16, QLatin1Char('0'));
  for (const QString& line : output.split(QLatin1Char('\n'))) {
    if (line.contains(QStringLiteral("LIBUSB_ERROR_ACCESS")) &&
        line.contains(ours, Qt::CaseInsensitive))
      return true;
  }
  return false;
}

}  // namespace tarq::fwupdate
