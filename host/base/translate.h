#pragma once
// The user's language for the parts of the programs that do without Qt: the host layer's error
// messages and the command lines. The language library loads the translations
// (host/language/language.h) and lends them here; until it has, and in a program without it,
// every text is its English source.

#include <initializer_list>
#include <string>
#include <string_view>

// Marks a text in a table for the translation tools (lupdate); it is translated where it is used.
// The same as Qt's macro of that name, for code that does not include Qt.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

namespace host {

// `text` in the user's language, as UTF-8. The translation tools find every call by its
// literal arguments, so both are always string literals (or a text marked QT_TRANSLATE_NOOP).
std::string translate(const char* context, const char* text);
// A text that counts: the form for `n` ("%n file", "%n files"), with "%n" replaced by `n`.
// `disambiguation` is always nullptr (it is there for the tools, as in Qt's own function).
std::string translate(const char* context, const char* text, const char* disambiguation, int n);

// `text` with "%1" to "%9" replaced by `args` in order (as QString::arg does).
std::string arg(std::string_view text, std::initializer_list<std::string_view> args);

// Where translate() looks: returns the translation (for `n` when it is not -1), or an empty
// string when there is none.
using Translator = std::string (*)(const char* context, const char* text, int n);
void setTranslator(Translator translator);

} // namespace host
