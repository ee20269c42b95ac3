// The font window's test print: the command text that prints a text in a stored font, for the
// model's form (ZPL with "^CI28" for M11_PrintFontText models, TSPL, ZPL), and the check that the
// name and the text can be sent inside it. The window and tarq-cli share both.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "download/StoredFiles.h"

namespace tarq {

enum class FontTestForm { PrintFontText, Tspl, Zpl };

// The form for a printer: PrintFontText when the model is listed under "M11_PrintFontText",
// else by the command family; nullopt for a family without a test print.
std::optional<FontTestForm> FontTestFormFor(bool printFontTextModel, int family);

// Empty when the font's name and the text can go into the form's command; else the text of the
// refusal. The name follows the stored-name rule; the text the rule of values inside a command
// (in TSPL it goes between double quotes); in ZPL a "^" or "~" in the name or the text would
// start a command of its own, so they are refused there too.
std::string FontTestRefusal(FontTestForm form, const StoredFile& font, std::string_view text);

// The command text (lines ending in CR LF); widthMm and heightMm are used by the TSPL form only.
// Empty when FontTestRefusal refuses.
std::string ComposeFontTest(FontTestForm form, const StoredFile& font, std::string_view text,
                            std::string_view widthMm, std::string_view heightMm);

}  // namespace tarq
