// The program's start-up, GUI loop and end.
#pragma once

#include <functional>

class MainWindow;

// Creates the application, the window and the results presenter, shows the window, runs
// the GUI loop and, once the application quits, ends the process with the loop's status
// (0 for every way of quitting the program offers).
// afterShow, if given, runs on the GUI thread once the window is shown.
[[noreturn]] void runApplication(int& argc, char** argv,
                                 const std::function<void(MainWindow&)>& afterShow = {});
