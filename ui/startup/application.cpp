// Start-up in order: application, window with its menu and entry, results stream and
// presenter, then the GUI loop on the main thread.
#include "application.h"

#include "discovery/filelimit.h"
#include "discovery/localsubnet.h"
#include "ui/startup/drawingthreads.h"
#include "ui/startup/quitsignals.h"
#include "ui/startup/translations.h"
#include "ui/window/scannerapp.h"

#include <QApplication>
#include <cstdio>
#include <memory>
#include <system_error>

void runApplication(int& argc, char** argv, const std::function<void(MainWindow&)>& afterShow) {
    // From the first moment, SIGINT and SIGTERM quit like closing the window, and end the
    // process even when the GUI thread cannot quit. Where the system refuses the thread
    // that ensures this, or later the drawing threads, the program says so and ends at
    // start-up rather than risk a window that stops for good.
    if (const std::error_code error = catchQuitSignals()) {
        std::fprintf(stderr, "Norvale Finder cannot start: no thread to watch for quit (%s)\n",
                     error.message().c_str());
        endProcess(1);
    }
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

    // Lives until the process ends: sweeps and the presenter use it to the last moment.
    std::unique_ptr<ScannerApp> finder;
    try {
        finder =
            std::make_unique<ScannerApp>(QString::fromStdString(discovery::getDefaultSubnet()));
    } catch (const std::system_error& error) {
        std::fprintf(stderr, "Norvale Finder cannot start: no thread for its results (%s)\n",
                     error.what());
        endProcess(1);
    }
    // Once the window is made (with the presenter, and on Linux the toolkit's bus connection)
    // and before anything draws: the drawing threads take what is left, no more than that.
    if (!keepDrawingThreadsStarted()) {
        std::fprintf(stderr, "Norvale Finder cannot start: the system's thread limit leaves no "
                             "thread to draw its window\n");
        endProcess(1);
    }
    MainWindow& w = finder->window();
    w.show();
    if (afterShow) {
        afterShow(w);
    }
    const int status = QApplication::exec();
    endProcess(status);
}
