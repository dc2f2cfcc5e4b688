// Keeps the application's colours at enough contrast, whatever palette it is given.
#pragma once

class QApplication;

// Wraps the application's style in ContrastStyle, which raises every palette the theme
// gives to enough contrast, and watches for a palette set on the application itself:
// where that palette falls short it is replaced by the one raised. Call once, after the
// application object is made and before any window is shown.
void keepContrast(QApplication& app);
