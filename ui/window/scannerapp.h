// The window wired to the scan machinery: what the program runs, and what the window tests
// and the benchmark drive.
#pragma once

#include "ui/window/mainwindow.h"
#include "ui/window/scansession.h"

class ScannerApp {
public:
    // Builds the window with initialSubnet in its entry; the engine and the results
    // presenter on its loop start once the window has first been painted, or at the first
    // press if that comes first.
    explicit ScannerApp(const QString& initialSubnet, std::uint16_t port = discovery::kDevicePort);

    MainWindow& window() { return w; }
    ScanSession& session() { return scans; }

private:
    MainWindow w;
    ScanSession scans; // declared last: ends first, while the list it feeds still exists
};
