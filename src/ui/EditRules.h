// The typing and leaving rules of the parameter forms' edits: a key filter that discards the
// characters its kind does not accept (backspace, enter and delete always pass; shortcuts with
// Ctrl are left alone), and the exit correction that runs when the edit loses focus.
#pragma once

#include <optional>

#include "params/FieldRules.h"

class QLineEdit;

namespace tarq {

void InstallKeyFilter(QLineEdit* edit, KeyFilter filter);
// On leaving: empty → "0", then held within the range when there is one (CorrectOnExit).
void InstallExitCorrection(QLineEdit* edit, std::optional<WholeRange> range);
// The same correction applied now, but only to an edit the user changed: a value nobody touched
// stays exactly as the printer holds it, even when it lies outside the range.
void CorrectEditNow(QLineEdit* edit);

// Bounds what the user types or pastes to maxChars characters. Unlike QLineEdit::setMaxLength it
// never cuts text the program puts into the edit, so a longer stored value is shown whole and
// written back unchanged; the user can still shorten it, but not make it longer.
void InstallTypingLimit(QLineEdit* edit, int maxChars);

// True once the user has edited the text (typing, pasting, deleting); text the program sets
// (setText) never counts. Cleared by ForgetUserChange, e.g. after a form fills in what it read.
bool WasChangedByUser(const QLineEdit* edit);
void ForgetUserChange(QLineEdit* edit);

}  // namespace tarq
