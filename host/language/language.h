#pragma once
// The programs in the user's language: their own texts (windows, messages, help, command line)
// and Qt's (the buttons of a message box, the folder browser). The language is the first of the
// system locale's languages (LANGUAGE, else LC_ALL, LC_MESSAGES or LANG) that the programs have
// a translation for; English, the language of the sources, needs none. The programs'
// translations are built into them, so every copy of a program speaks them wherever it lies
// (the build folder, setup's distribution and installation folders, a package); Qt's come from
// Qt's translations folder.

#include <QString>

namespace host {

// Loads the translations of the user's language and lends them to every text: to
// host::translate at once, to tr() and Qt's own texts once the application object exists (now,
// or as soon as it is created). Each program calls it first thing, before its command line is
// read. Calling it again changes nothing.
void useUserLanguage();

// The language loaded ("de", "fr"), or an empty string for English.
QString userLanguage();

} // namespace host
