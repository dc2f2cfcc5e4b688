// Connects the scan button to sweeps and the results stream to the list.
#include "scannerapp.h"

// The engine's thread is started once the window has been painted, or by the first press if
// that comes before: on two cores, starting it before the first paint delayed that paint.
ScannerApp::ScannerApp(const QString& initialSubnet, std::uint16_t port)
    : w(initialSubnet, [this](const std::string& subnet) { return scans.startSweep(subnet); }),
      scans(port, EngineStart::OnDemand) {
    scans.startPresenter(w.resultsFeed());
    QObject::connect(&w, &MainWindow::firstPainted, &w, [this] { scans.startEngine(); });
}
