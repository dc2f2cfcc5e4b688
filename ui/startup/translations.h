// Loads the toolkit's own translations (standard button texts) for the user's locale.
#pragma once

class QApplication;

void loadToolkitTranslations(QApplication& app);
