// The program's own window and scan wiring, shown, with sweeps aimed at a fake LAN's port.
#pragma once

#include "ui/results/resultslist.h"
#include "ui/results/resultsmodel.h"
#include "ui/window/finder.h"
#include "ui/window/mainwindow.h"

#include <QPushButton>
#include <QTest>

// Builds the application object for a given prefix and port, shows its window, and lets a test
// press Scan, read the rows and count sweeps.
struct FinderFixture {
    explicit FinderFixture(std::uint16_t port, const QString& prefix = QStringLiteral("127.0.0"))
        : app(prefix, port), window(app.window()) {
        window.show();
    }
    QStringList rowTexts() const {
        QStringList texts;
        for (int i = 0; i < results()->rows()->rowCount(); ++i) {
            texts << results()->rows()->text(i);
        }
        return texts;
    }
    ResultsList* results() const { return window.resultsList(); }
    void press() { QTest::mouseClick(window.scanButton(), Qt::LeftButton); }
    int sweepsStarted() { return app.session().sweepsStarted(); }

    Finder app;
    // Refers into app, so app must stay declared first: members are initialised in declaration
    // order, whatever the initialiser list says.
    MainWindow& window;
};
