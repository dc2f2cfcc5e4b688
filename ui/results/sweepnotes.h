// The window's words for what a sweep's notes say happened.
#pragma once

#include "main/scanresult.h"

#include <QStringList>

// The lines a note is shown as, each short enough for the window as it opens: no host
// reached (on macOS with where to allow Local Network access), hosts not probed and why,
// or no scanning at all and why.
QStringList sweepNoteLines(const SweepNote& note);

// Where a Mac user allows Local Network access, in two lines.
QStringList localNetworkAdvice();
