// The window wired to the scan machinery: what the program runs, and what the window tests
// and the benchmark drive.
#pragma once

#include "ui/window/mainwindow.h"
#include "ui/window/scansession.h"

class ScannerApp {
public:
    // Builds the window with initialSubnet in its entry, starts the engine and the results
    // presenter on its loop.
    explicit ScannerApp(const QString& initialSubnet, std::uint16_t port = discovery::kDevicePort);

    MainWindow& window() { return w; }
    ScanSession& session() { return scans; }

private:
    MainWindow w;
    ScanSession scans; // declared last: ends first, while the list it feeds still exists
};
