// The presenter loop and the step that turns one record into one row.
#include "resultspresenter.h"

#include "discovery/scanner.h"
#include "ui/announcer.h"
#include "ui/resultslist.h"

#include <QMetaObject>
#include <QUrl>

void runResultsPresenter(ResultsChannel& resultsChan, ResultsList* resultsList) {
    while (auto result = resultsChan.receive()) {
        // Only the GUI thread touches widgets: hand the record over and move on.
        QMetaObject::invokeMethod(
            resultsList,
            [record = std::move(*result), resultsList] { presentResult(record, resultsList); },
            Qt::QueuedConnection);
    }
}

void presentResult(const ScanResult& result, ResultsList* resultsList) {
    if (!result.IP.empty()) {
        const QString ip = QString::fromStdString(result.IP);
        const QString name = QString::fromStdString(result.Name);
        resultsList->appendDevice(QStringLiteral("[+] %1 - %2").arg(ip, name),
                                  QUrl(QStringLiteral("http://") + ip, QUrl::StrictMode));
        resultsList->announceDevice(name, ip);
        return;
    }
    resultsList->appendMessage(QString::fromStdString(result.Msg));
    if (result.Msg == discovery::kScanComplete) {
        // Counts the device rows the list shows; with sweeps side by side that is every
        // device listed since the last press.
        resultsList->announceCompletion();
    } else if (!result.Msg.empty()) {
        resultsList->announcements()->announce(QString::fromStdString(result.Msg));
    }
}
