// The window's main menu: a Help menu with Instructions and About.
#pragma once

class QMainWindow;
class QMenuBar;

// The device maker's web address, as a host name.
inline constexpr const char* kMakerAddress = "norvale.example";

// The menu bar of window; its dialogs open over the window's content.
QMenuBar* buildHelpMenuBar(QMainWindow* window);
