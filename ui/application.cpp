// Start-up in order: application, window with its menu and entry, results stream and
// presenter, then the GUI loop on the main thread.
#include "application.h"

#include "localsubnet.h"
#include "mainwindow.h"
#include "quitsignals.h"
#include "resultspresenter.h"
#include "scanner.h"
#include "translations.h"

#include <QApplication>
#include <system_error>
#include <thread>

void runFinder(int& argc, char** argv, const std::function<void(MainWindow&)>& afterShow) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Norvale Finder"));
    QApplication::setApplicationVersion(QStringLiteral(NF_VERSION));
    QApplication::setDesktopFileName(QStringLiteral("example.norvale.Finder"));
    loadToolkitTranslations(app);

    // Lives until the process ends; sweeps and the presenter hold references to it.
    static ResultsChannel resultsChan;
    MainWindow w(
        QString::fromStdString(discovery::getDefaultSubnet()), [](const std::string& subnet) {
            try {
                std::thread([subnet] { discovery::scanNetwork(subnet, resultsChan); }).detach();
            } catch (const std::system_error&) {
                // The system has no thread to spare: this press starts no sweep.
            }
        });
    std::thread(runResultsPresenter, std::ref(resultsChan), w.resultsList()).detach();
    const QuitOnSignals quitOnSignals;

    w.show();
    if (afterShow) {
        afterShow(w);
    }
    const int status = QApplication::exec();
    endProcess(status);
}
