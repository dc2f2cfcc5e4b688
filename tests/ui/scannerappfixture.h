// The program's own window and scan wiring, shown, with sweeps aimed at a fake LAN's port.
#pragma once

#include "ui/results/resultsfeed.h"
#include "ui/results/resultsmodel.h"
#include "ui/results/resultsview.h"
#include "ui/window/mainwindow.h"
#include "ui/window/scannerapp.h"

#include <QPushButton>
#include <QTest>

// The texts of a model's rows, in order.
// How long a test waits for a sweep of the loopback hosts to end: about a second alone, but
// over the 5 s QTRY_ waits for by default on a busy two-core machine (6.6 s and 7.2 s seen
// beside two busy loops).
inline constexpr int kSweepEndsMs = 60'000;

inline QStringList rowTexts(const QAbstractItemModel* model) {
    QStringList texts;
    for (int row = 0; row < model->rowCount(); ++row) {
        texts << model->index(row, 0).data().toString();
    }
    return texts;
}

struct AppFixture {
    explicit AppFixture(std::uint16_t port, const QString& prefix = QStringLiteral("127.0.0"))
        : app(prefix, port), window(app.window()) {
        window.show();
    }
    QStringList rowTexts() const { return ::rowTexts(model()); }
    ResultsView* results() const { return window.resultsView(); }
    ResultsModel* model() const { return window.resultsFeed()->model(); }
    QModelIndex row(int number) const { return model()->index(number, 0); }
    // Shows a record as if a sweep had sent it.
    void present(const ScanResult& record) { window.resultsFeed()->present(record); }
    void press() { QTest::mouseClick(window.scanButton(), Qt::LeftButton); }
    int sweepsStarted() { return app.session().sweepsStarted(); }

    ScannerApp app;
    MainWindow& window;
};
