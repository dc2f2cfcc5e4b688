// Loads the toolkit's own translations (standard button texts) for the user's locale, and
// the program's own.
#pragma once

class QCoreApplication;

void loadToolkitTranslations(QCoreApplication& app);

// The program's texts are English; its translation gives them their English plural forms
// ("1 device", "2 devices"), whatever the locale. False when the build left it out.
bool loadProgramTranslations(QCoreApplication& app);
