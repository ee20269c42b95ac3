/*
 * Picks the form of a font test print for a printer, checks the font name and sample text against
 * that form's quoting rules, and builds the test job in that form. ComposeFontTest repeats the
 * check itself, so a caller may call FontTestRefusal first to show why, then compose.
 */
#include "download/FontTestCommand.h"

#include "device/mdlCommands.h"
#include "device/mdlDevBasePrt.h"

namespace tarq {

// The print-font-text model flag wins over the family; any family other than TSPL or ZPL gets no
// test form.
std::optional<FontTestForm> FontTestFormFor(bool printFontTextModel, int family) {
  if (printFontTextModel) return FontTestForm::PrintFontText;
  if (family == kFamilyTspl) return FontTestForm::Tspl;
  if (family == kFamilyZpl) return FontTestForm::Zpl;
  return std::nullopt;
}

// Empty when accepted, else the first refusal: name, then text. Both ZPL-style forms check the
// name as a ZPL field too.
std::string FontTestRefusal(FontTestForm form, const StoredFile& font, std::string_view text) {
  if (std::string refusal = CheckDownloadFileName(font.name); !refusal.empty()) return refusal;
  // In TSPL the text goes between double quotes; in ZPL the name follows "^A@" and the text
  // runs up to "^FS".
  if (form == FontTestForm::Tspl) return QuotedValueRefusal(text);
  if (std::string refusal = ZplFieldRefusal(font.name); !refusal.empty()) return refusal;
  return ZplFieldRefusal(text);
}

std::string ComposeFontTest(FontTestForm form, const StoredFile& font, std::string_view text,
                            std::string_view widthMm, std::string_view heightMm) {
  // Refused input yields an empty job, never a partial one.
  if (!FontTestRefusal(form, font, text).empty()) return {};
  const std::string f = font.name;
  const std::string t(text);
  const std::string crlf = "\r\n";
  switch (form) {
    case FontTestForm::PrintFontText:
      return "^XA" + crlf + "^CI28" + crlf + "^FO50,50" + crlf + "^A@N,40,40,E:" + f + crlf +
             "^FD" + t + "^FS" + crlf + "^XZ" + crlf;
    case FontTestForm::Tspl:
      return "SIZE " + std::string(widthMm) + " mm," + std::string(heightMm) + " mm" + crlf +
             "CLS" + crlf + "TEXT 10,10,\"" + f + "\",0,48,48,\"" + t + "\"" + crlf +
             "PRINT 1,1" + crlf;
    case FontTestForm::Zpl:
      // Only this form addresses the font by StoredName(); the others use the plain name.
      return "^XA" + crlf + "^A@N,50,50," + font.StoredName() + crlf + "^FO100,100" + crlf +
             "^FD" + t + "^FS" + crlf + "^XZ" + crlf;
  }
  // Reached only by a form value outside the three cases.
  return {};
}

}  // namespace tarq
