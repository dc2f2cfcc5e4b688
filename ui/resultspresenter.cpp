// The presenter loop and the step that turns one record into one row.
#include "resultspresenter.h"

#include "linklabel.h"
#include "plainlabel.h"
#include "resultslist.h"

#include <QLabel>
#include <QMetaObject>
#include <QUrl>

void runResultsPresenter(ResultsChannel& resultsChan, ResultsList* resultsList) {
    while (auto result = resultsChan.receive()) {
        // Only the GUI thread touches widgets: hand the record over and move on.
        QMetaObject::invokeMethod(
            resultsList,
            [record = std::move(*result), resultsList] { presentResult(record, resultsList); },
            Qt::QueuedConnection);
    }
}

void presentResult(const ScanResult& result, ResultsList* resultsList) {
    QWidget* row = nullptr;
    if (!result.IP.empty()) {
        const QString ip = QString::fromStdString(result.IP);
        const QString text =
            QStringLiteral("[+] %1 - %2").arg(ip, QString::fromStdString(result.Name));
        row = new LinkLabel(text, QUrl(QStringLiteral("http://") + ip, QUrl::StrictMode));
    } else {
        QLabel* label = newPlainLabel(QString::fromStdString(result.Msg));
        label->setMinimumHeight(
            label->fontMetrics().height()); // an empty message still makes a row
        row = label;
    }
    resultsList->appendRow(row);
}
