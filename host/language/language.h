#pragma once
// The programs in the user's language: their own texts (windows, messages, help, command line)
// and Qt's (the buttons of a message box, the folder browser). The programs' translations are
// built into them, so every copy of a program speaks them wherever it lies (the build folder,
// setup's distribution and installation folders, a package); Qt's come from Qt's translations
// folder.
//
// The language is chosen as gettext chooses it. The locale of messages is LC_ALL, else
// LC_MESSAGES, else LANG (an empty variable counts as unset). When it is C or POSIX (C.UTF-8
// too), or none is set, the programs show their source texts, letter for letter, and LANGUAGE is
// not read. Otherwise the languages asked for are those of LANGUAGE (a list such as
// "en_GB:en:de"), then that locale; the first one the programs have a catalogue for is loaded
// ("en_GB.UTF-8" asks for "en_GB", then "en"). With none of them, the source texts show.
// English has a catalogue of its own: the source texts are the program's original wording,
// which the English catalogue puts in this desktop's words, with the right plural forms.

#include <QString>

namespace host {

// Loads the translations of the user's language and lends them to every text: to
// host::translate at once, to tr() and Qt's own texts once the application object exists (now,
// or as soon as it is created). Each program calls it first thing, before its command line is
// read. Calling it again changes nothing.
void useUserLanguage();

// The language loaded ("de", "fr", "en"), or an empty string for the source texts.
QString userLanguage();

// The language whose catalogue the environment chooses now, by the rule above: what
// useUserLanguage loads. Empty for the source texts.
QString chosenLanguage();

} // namespace host
