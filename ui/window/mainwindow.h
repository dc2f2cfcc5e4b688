// The main window: prefix entry, scan button and results list.
#pragma once

#include "ui/window/sweepstart.h"

#include <QMainWindow>
#include <functional>
#include <memory>
#include <string>

class QPushButton;
class ResultsList;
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
    ResultsList* resultsList() const { return results; }

    // The scan button's action.
    void onScanTapped();

    // How far the newest press's sweep has got; null before the first sweep started.
    std::shared_ptr<const discovery::SweepProgress> sweepProgress() const { return progress; }

private:
    SweepStarter startSweep;
    std::shared_ptr<const discovery::SweepProgress> progress;
    SubnetEntry* entry;
    ResultsList* results;
    QPushButton* scanBtn;
};
