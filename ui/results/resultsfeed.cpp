// Keeps the rows and the announcements of a scan in step.
#include "resultsfeed.h"

#include "ui/results/resultsmodel.h"
#include "ui/results/scanannouncements.h"

ResultsFeed::ResultsFeed(Speech& speech, QWidget* window, QObject* parent)
    : QObject(parent), rows(new ResultsModel(this)),
      announcements(new ScanAnnouncements(speech, window, this)) {
    connect(announcements, &ScanAnnouncements::attentionRequested, this,
            &ResultsFeed::attentionRequested);
}

void ResultsFeed::startScan(const QString& subnet) {
    rows->clear();
    devicesListed.clear();
    rows->append(ScanResult{{}, {}, tr("Scanning...").toStdString()});
    announcements->scanStarted(subnet);
}

void ResultsFeed::present(const ScanResult& record) {
    rows->append(record);
    switch (kindOf(record)) {
    case RecordKind::Device:
        if (devicesListed.insert(record.IP).second) {
            announcements->deviceFound(QString::fromStdString(record.Name),
                                       QString::fromStdString(record.IP));
        }
        break;
    case RecordKind::Completion:
        // With sweeps side by side, every device listed since the last press, each once.
        announcements->scanCompleted(static_cast<int>(devicesListed.size()));
        break;
    case RecordKind::Message:
        announcements->messageShown(QString::fromStdString(record.Msg));
        break;
    }
}

void ResultsFeed::refusePress(const QString& why) {
    announcements->pressRefused(why);
}
