// The window's words for what a sweep's notes say happened.
#pragma once

#include "main/scanresult.h"

#include <QStringList>

class QOperatingSystemVersion;

// The lines a note is shown as, each short enough for the window as it opens: no host
// reached (where the system has a Local Network setting, with where to allow the program
// there), hosts not probed and why, or no scanning at all and why.
QStringList sweepNoteLines(const SweepNote& note);

// Where a Mac user allows Local Network access: one row, one sentence.
QString localNetworkAdvice();

// Whether a system has the Local Network privacy setting: macOS 15 and later (13 and 14,
// which the bundle runs on too, let every app onto the local network).
bool hasLocalNetworkSetting(const QOperatingSystemVersion& system);
