// The main window: prefix entry, scan button and results list.
#pragma once

#include <QMainWindow>
#include <functional>
#include <string>

class QPushButton;
class ResultsFeed;
class ResultsView;
class SubnetEntry;

class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    // Starts one sweep of the given prefix as a task of its own and returns at once; false
    // when no sweep could be started.
    using SweepStarter = std::function<bool(const std::string& subnet)>;

    MainWindow(const QString& initialSubnet, SweepStarter startSweep, QWidget* parent = nullptr);

    SubnetEntry* subnetEntry() const { return entry; }
    QPushButton* scanButton() const { return scanBtn; }
    ResultsView* resultsView() const { return results; }
    // What the list shows and says; the presenter hands it every record.
    ResultsFeed* resultsFeed() const { return feed; }

    // The scan button's action.
    void onScanTapped();

private:
    SweepStarter startSweep;
    SubnetEntry* entry;
    ResultsView* results;
    ResultsFeed* feed;
    QPushButton* scanBtn;
};
