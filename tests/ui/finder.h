// The real window wired to a presenter thread and to sweeps on a fake LAN's port.
#pragma once

#include "mainwindow.h"
#include "resultslist.h"
#include "resultspresenter.h"
#include "scanner.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Wires a real window to worker threads: each subnet the window hands to its scan callback is
// recorded and swept on a new thread, and the results go through one channel that the presenter
// thread reads for the window's list. The destructor joins the sweeps while the channel is still
// open, then closes it and joins the presenter.
struct Finder {
    explicit Finder(std::uint16_t port, const QString& prefix = QStringLiteral("127.0.0"))
        : window(prefix, [this, port](const std::string& subnet) {
              std::lock_guard lock(mutex);
              subnets.push_back(subnet);
              sweeps.emplace_back(
                  [this, subnet, port] { discovery::sweepSubnet(subnet, channel, port); });
          }) {
        presenter = std::thread(runResultsPresenter, std::ref(channel), window.resultsList());
        window.show();
    }
    ~Finder() {
        for (auto& sweep : sweeps) {
            sweep.join();
        }
        channel.close();
        presenter.join();
    }
    QStringList rowTexts() const {
        QStringList texts;
        for (int i = 0; i < results()->rowCount(); ++i) {
            texts << qobject_cast<QLabel*>(results()->row(i))->text();
        }
        return texts;
    }
    ResultsList* results() const { return window.resultsList(); }
    void press() { QTest::mouseClick(window.scanButton(), Qt::LeftButton); }

    ResultsChannel channel;
    std::mutex mutex;
    std::vector<std::string> subnets;
    std::vector<std::thread> sweeps;
    // Declared after the members its callback uses, so they are built before it and destroyed
    // after it.
    MainWindow window;
    std::thread presenter;
};
