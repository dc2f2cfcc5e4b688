// Connects the scan button to sweeps and the results stream to the list.
#include "scannerapp.h"

ScannerApp::ScannerApp(const QString& initialSubnet, std::uint16_t port)
    : w(initialSubnet, [this](const std::string& subnet) { return scans.startSweep(subnet); }),
      scans(port) {
    scans.startPresenter(w.resultsFeed());
}
