// Runs a shell command for a harness (xdotool, a screenshot), saying so when it failed.
#pragma once

#include <QString>
#include <cstdio>
#include <cstdlib>

inline void runCommand(const QString& command) {
    if (const int status = std::system(command.toUtf8().constData()); status != 0) {
        std::fprintf(stderr, "harness: '%s' failed (status %d)\n", qPrintable(command), status);
    }
}
