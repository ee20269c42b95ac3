// ApplyLanguageFont: gives a form the font of the current language (FontName, FontSize in points,
// FontCharset) and sets the same font on every label, button, list view, group box, edit box,
// page control, radio button, check box, combo box, rich text box, radio group and panel of the
// form. Labels also size themselves to their text; combo boxes are made wide enough for their
// longest item. Every form calls it when it is shown, after
// its texts are set.
//
// Qt has no character-set field in a font; the character set number is kept on each control as
// the property "FontCharset" and the family's own coverage (with the system's fallback fonts)
// draws the text.
#pragma once

#include <string>
#include <string_view>

class QWidget;

namespace tarq {

inline constexpr const char* kFontCharsetProperty = "FontCharset";

void ApplyLanguageFont(QWidget* form);

// True for the kinds of control that ApplyLanguageFont sets explicitly.
bool TakesLanguageFont(const QWidget* widget);

// Qt's own texts (the standard buttons OK, Cancel, Yes, No, the context menus of edit boxes) in
// the interface language: loads "qtbase_<name>" from Qt's translations folder, replacing the one
// loaded before. False when the language has none (English, or the translations package is not
// installed); Qt then shows its English texts.
bool LoadQtTranslations(std::string_view languageId);
// The Qt translation name of a language ID ("2052" -> "zh_CN"); empty when unknown.
std::string QtTranslationName(std::string_view languageId);

}  // namespace tarq
