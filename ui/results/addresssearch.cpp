// Finds a device row from the digits and dots the user types.
#include "addresssearch.h"

#include "ui/results/resultsmodel.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <algorithm>

namespace {

bool isDigitsAndDots(const QString& text) {
    return !text.isEmpty() && std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
    });
}

} // namespace

bool addressMatches(const QString& address, const QString& typed) {
    if (address.isEmpty() || !isDigitsAndDots(typed)) {
        return false;
    }
    if (typed.contains(QLatin1Char('.'))) {
        return address.startsWith(typed);
    }
    const qsizetype lastDot = address.lastIndexOf(QLatin1Char('.'));
    return address.mid(lastDot + 1).startsWith(typed);
}

QString noDeviceText(const QString& typed) {
    if (typed.contains(QLatin1Char('.'))) {
        return QApplication::translate("AddressSearch", "No device at %1").arg(typed);
    }
    // Plain words: a screen reader reads an ellipsis out as one.
    return QApplication::translate("AddressSearch", "No device ending in %1").arg(typed);
}

AddressSearch::AddressSearch(QObject* parent) : QObject(parent) {
    missPause.setSingleShot(true);
    connect(&missPause, &QTimer::timeout, this, [this] { emit missed(noDeviceText(search)); });
}

std::optional<QModelIndex> AddressSearch::type(const QAbstractItemModel& model, const QString& text,
                                               const QModelIndex& current) {
    const bool continues =
        lastTyped.isValid() && lastTyped.elapsed() < QApplication::keyboardInputInterval();
    lastTyped.start();
    if (!continues) {
        origin = current;
    }
    search = continues ? search + text : text;
    missPause.stop();
    if (!isDigitsAndDots(search)) {
        return std::nullopt; // other keys were never a search
    }
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex index = model.index(row, 0);
        if (addressMatches(index.data(ResultsModel::AddressRole).toString(), search)) {
            return index;
        }
    }
    missPause.start(QApplication::keyboardInputInterval());
    return QModelIndex(origin);
}
