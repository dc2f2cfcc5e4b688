// Keeps the rows and the announcements of a scan in step.
#include "resultsfeed.h"

#include "ui/results/resultsmodel.h"
#include "ui/results/scanannouncements.h"

namespace {

// How often the "Scanning..." row learns how far its sweep has come.
constexpr int kProgressIntervalMs = 100;

} // namespace

ResultsFeed::ResultsFeed(Speech& speech, QWidget* window, QObject* parent)
    : QObject(parent), rows(new ResultsModel(this)),
      announcements(new ScanAnnouncements(speech, window, this)) {
    progressTimer.setInterval(kProgressIntervalMs);
    connect(&progressTimer, &QTimer::timeout, this, &ResultsFeed::showProgress);
    connect(announcements, &ScanAnnouncements::attentionRequested, this,
            &ResultsFeed::attentionRequested);
}

void ResultsFeed::startScan(const QString& subnet, ProbedCount probed, std::uint64_t sweep) {
    rows->startScan(sweep, subnet);
    devicesListed.clear();
    subnetScanned = subnet;
    sweepScanning = sweep;
    completionTold = false;
    rows->append(ScanResult{{}, {}, tr("Scanning...").toStdString()});
    probedSoFar = std::move(probed);
    progressTimer.stop();
    if (probedSoFar) {
        showProgress();
        progressTimer.start();
    }
    announcements->scanStarted(subnet);
}

// The row a press shows first is the "Scanning..." row of its sweep: a press clears the
// list, so only the newest sweep's progress is ever on screen.
void ResultsFeed::showProgress() {
    rows->setProgress(0, probedSoFar());
}

void ResultsFeed::present(const ScanResult& record) {
    // A line no sweep sent is listed once however often it comes again; it is said again
    // each time.
    if (record.Sweep == kNoSweep && kindOf(record) == RecordKind::Message &&
        rows->hasMessageRow(record.Msg)) {
        announcements->messageShown(QString::fromStdString(record.Msg));
        return;
    }
    rows->append(record);
    if (fromEarlierSweep(record, sweepScanning)) {
        // Shown, marked as an earlier scan's, but neither told nor counted: its completion
        // too, which the newest scan's own end does not wait for.
        return;
    }
    switch (kindOf(record)) {
    case RecordKind::Device:
        // Rows of an earlier press's sweep are shown as they come, but neither told nor
        // counted for the newest one.
        if (QString::fromStdString(record.IP).startsWith(subnetScanned + QLatin1Char('.')) &&
            devicesListed.insert(record.IP).second) {
            announcements->deviceFound(QString::fromStdString(record.Name),
                                       QString::fromStdString(record.IP));
        }
        break;
    case RecordKind::Completion:
        // The newest sweep sends its completion only once it has probed every address:
        // the first completion after that is its own, and its progress is done.
        if (probedSoFar && probedSoFar() >= kHostsPerSweep) {
            progressTimer.stop();
            probedSoFar = {};
            rows->setProgress(0, -1);
        }
        // Told as the newest scan's own completion row arrives, whatever older sweeps still
        // do: every device of the prefix listed since the press, each once. Records of no
        // named sweep cannot say whose end they are: the first after a press is told.
        if (!completionTold) {
            completionTold = sweepScanning == kNoSweep;
            announcements->scanCompleted(static_cast<int>(devicesListed.size()));
        }
        break;
    case RecordKind::Message:
        announcements->messageShown(QString::fromStdString(record.Msg));
        break;
    }
}

void ResultsFeed::refusePress(const QString& why) {
    announcements->pressRefused(why);
}
