// The window's main menu: a Help menu with Instructions and About.
#pragma once

class QMenuBar;
class QWidget;

QMenuBar* buildHelpMenuBar(QWidget* window);
