// The presenter loop and the step that turns one record into one row.
#include "resultspresenter.h"

#include "ui/results/resultsfeed.h"

#include <QMetaObject>

void runResultsPresenter(ResultsChannel& resultsChan, ResultsFeed* feed) {
    while (auto result = resultsChan.receive()) {
        // Only the GUI thread touches widgets: hand the record over and move on.
        QMetaObject::invokeMethod(
            feed, [record = std::move(*result), feed] { presentResult(record, feed); },
            Qt::QueuedConnection);
    }
}

void presentResult(const ScanResult& result, ResultsFeed* feed) {
    feed->present(result);
}
