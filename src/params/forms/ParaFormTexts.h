// The texts of the parameter forms: a language key's text in the current language, or the form's
// default caption when the language file has none (and the key itself when there is no default
// either, so a missing text is visible instead of an empty label).
#pragma once

#include <string>
#include <string_view>

namespace tarq {

// The default caption of a parameter-form key; empty when it has none.
std::string_view ParaDefaultCaption(std::string_view key);
// LookupText(key), else the default caption, else the key.
std::string ParaText(std::string_view key);
// LookupText(key), else the given default.
std::string ParaText(std::string_view key, std::string_view fallback);
// A control's caption as it is named in a sentence: blanks and trailing colons (":" and the
// full-width "：") removed.
std::string CaptionWithoutColon(std::string_view caption);
// The busy line of a form's read or Set ("_Busy_ReadSettings", "_Busy_WriteSettings"): the
// language text with the form's name (its object name without "T_frmParaSet_") for "{0}".
std::string ParaBusyText(std::string_view key, std::string_view formName);

}  // namespace tarq
