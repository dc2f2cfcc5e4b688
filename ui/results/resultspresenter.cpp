// The presenter loop and the step that turns one record into one row.
#include "resultspresenter.h"

#include "discovery/scanner.h"
#include "ui/results/resultslist.h"
#include "ui/results/resultsmodel.h"
#include "ui/results/scanannouncements.h"

#include <QMetaObject>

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
    const int devicesBefore = resultsList->rows()->deviceCount();
    resultsList->append(result);
    ScanAnnouncements* announcements = resultsList->announcements();
    if (!result.IP.empty()) {
        if (resultsList->rows()->deviceCount() == devicesBefore) {
            return; // listed already, by an earlier press's sweep
        }
        announcements->deviceFound(QString::fromStdString(result.Name),
                                   QString::fromStdString(result.IP));
    } else if (discovery::isCompletion(result)) {
        // With sweeps side by side, every device listed since the last press, each once.
        announcements->scanCompleted(resultsList->rows()->deviceCount());
    } else {
        announcements->messageShown(QString::fromStdString(result.Msg));
    }
}
