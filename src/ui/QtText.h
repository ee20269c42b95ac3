// The one conversion between the program's text (UTF-8 std::string) and Qt's QString.
#pragma once

#include <QString>

#include <string>
#include <string_view>

namespace tarq {

inline QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
inline std::string S(const QString& text) { return text.toStdString(); }

}  // namespace tarq
