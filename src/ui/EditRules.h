// The typing and leaving rules of the parameter forms' edits: a key filter that discards the
// characters its kind does not accept (backspace, enter and delete always pass; shortcuts with
// Ctrl are left alone), and the exit correction that runs when the edit loses focus.
#pragma once

#include <optional>

#include "FieldRules.h"

class QLineEdit;

namespace tarq {

void InstallKeyFilter(QLineEdit* edit, KeyFilter filter);
// On leaving: empty → "0", then held within the range when there is one (CorrectOnExit).
void InstallExitCorrection(QLineEdit* edit, std::optional<WholeRange> range);
// The same correction applied now (a Set applies it to every edit before it stores values).
void CorrectEditNow(QLineEdit* edit);

}  // namespace tarq
