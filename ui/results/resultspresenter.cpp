// The presenter loop and the step that turns one record into rows.
#include "resultspresenter.h"

#include "ui/results/resultsfeed.h"
#include "ui/results/sweepnotes.h"

#include <QMetaObject>

asio::awaitable<void> runResultsPresenter(ResultsChannel& resultsChan, ResultsFeed* feed) {
    for (;;) {
        auto [error, received] = co_await resultsChan.async_receive(discovery::kNoThrow);
        if (error) {
            co_return;
        }
        // Only the GUI thread touches widgets: hand the record over and move on.
        QMetaObject::invokeMethod(
            feed, [record = std::move(*received), feed] { presentResult(record, feed); },
            Qt::QueuedConnection);
    }
}

void presentResult(const ScanResult& result, ResultsFeed* feed) {
    if (result.Note.kind == NoteKind::None) {
        feed->present(result);
        return;
    }
    for (const QString& line : sweepNoteLines(result.Note)) {
        const ScanResult shown{{}, {}, line.toStdString(), result.Sweep, {}};
        feed->present(shown);
    }
}
