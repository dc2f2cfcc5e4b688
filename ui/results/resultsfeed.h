// A scan's results as the window keeps them: the rows it lists and what is said of them to
// assistive technology. Records reach it from the presenter, on the GUI thread.
#pragma once

#include "main/scanresult.h"

#include <QObject>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>

class QWidget;

class ResultsModel;
class ScanAnnouncements;
class Speech;

class ResultsFeed : public QObject {
    Q_OBJECT

public:
    // speech: where announcements go; window: a widget of the window whose scans these
    // are. Both outlive the feed.
    ResultsFeed(Speech& speech, QWidget* window, QObject* parent);

    ResultsModel* model() const { return rows; }

    // Reads how many addresses a running sweep has probed so far; any thread may count.
    using ProbedCount = std::function<int()>;

    // A new scan of subnet: every row goes, "Scanning..." is shown, and screen readers are
    // told. With probedSoFar, the "Scanning..." row shows how far the sweep has come until
    // it ends. sweep is the Sweep its records carry: records of other sweeps that still
    // come are then rows of earlier scans, shown but not told.
    void startScan(const QString& subnet, ProbedCount probedSoFar = {},
                   std::uint64_t sweep = kNoSweep);
    // Appends the record's row and tells screen readers what it means.
    void present(const ScanResult& record);
    // A press that started nothing: the rows stay, screen readers hear why.
    void refusePress(const QString& why);

signals:
    // A scan ended while the window was not active: the desktop should show the user.
    void attentionRequested();

private:
    void showProgress();

    ResultsModel* rows;
    ScanAnnouncements* announcements;
    QString subnetScanned;                  // the newest press's prefix
    std::uint64_t sweepScanning = kNoSweep; // the newest press's sweep
    bool completionTold = false;            // of a newest press whose sweep has no name
    ProbedCount probedSoFar;
    QTimer progressTimer;
    // Devices of the newest press's prefix listed since it: with sweeps side by side one
    // device may come more than once, and is told once.
    std::unordered_set<std::string> devicesListed;
};
