// The main window: prefix entry, scan button and results list.
#pragma once

#include "ui/window/sweepstart.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

class QPushButton;
class ResultsFeed;
class ResultsView;
class SubnetEntry;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Starts one sweep of the given prefix and returns at once, saying whether it started,
    // why not, and where its progress can be read.
    using SweepStarter = std::function<SweepStart(const std::string& subnet)>;

    MainWindow(const QString& initialSubnet, SweepStarter startSweep, QWidget* parent = nullptr);

    SubnetEntry* subnetEntry() const { return entry; }
    QPushButton* scanButton() const { return scanBtn; }
    ResultsView* resultsView() const { return results; }
    // What the list shows and says; the presenter hands it every record.
    ResultsFeed* resultsFeed() const { return feed; }

    // The scan button's action.
    void onScanTapped();

signals:
    // The window has been painted the first time, whole: what the first paint does not need
    // (the window icon, the scan engine) is set up from here on.
    void firstPainted();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    SweepStarter startSweep;
    SubnetEntry* entry;
    ResultsView* results;
    ResultsFeed* feed;
    QPushButton* scanBtn;
    bool growing = false;   // a resize back to the content's size is on its way
    int regrowths = 0;      // in a row, since the window last had room enough
    bool iconAsked = false; // the window icon is on its way, after the first paint
};
