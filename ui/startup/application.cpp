// Start-up in order: application, window with its menu and entry, results stream and
// presenter, then the GUI loop on the main thread.
#include "application.h"

#include "discovery/filelimit.h"
#include "discovery/localsubnet.h"
#include "ui/startup/paintthreads.h"
#include "ui/startup/quitsignals.h"
#include "ui/startup/translations.h"
#include "ui/window/scannerapp.h"

#include <QApplication>

void runApplication(int& argc, char** argv, const std::function<void(MainWindow&)>& afterShow) {
    // From the first moment, SIGINT and SIGTERM quit like closing the window.
    catchQuitSignals();
    // Before anything opens a descriptor: the probes and the window together may need more
    // than the 256 files an app opened from the macOS Finder gets. Raised only that far, and
    // the page opener's process gets the limit back as it was.
    discovery::raiseOpenFileLimit();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Norvale Finder"));
    QApplication::setApplicationVersion(QStringLiteral(NF_VERSION));
    QApplication::setDesktopFileName(QStringLiteral(NF_APP_ID));
    loadToolkitTranslations(app);
    // Without it (a faulty build, which the tests catch) the texts still read: "1 device(s)".
    loadProgramTranslations(app);
    const QuitOnSignals quitOnSignals;
    // Before anything is drawn: drawing must never wait for a thread made later.
    keepPaintingThreads();

    // Lives until the process ends: sweeps and the presenter use it to the last moment.
    ScannerApp finder(QString::fromStdString(discovery::getDefaultSubnet()));
    MainWindow& w = finder.window();
    w.show();
    if (afterShow) {
        afterShow(w);
    }
    const int status = QApplication::exec();
    endProcess(status);
}
