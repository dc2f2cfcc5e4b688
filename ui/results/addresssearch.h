// Type to find in the results list: which device row a typed run of digits and dots means.
#pragma once

#include <QElapsedTimer>
#include <QModelIndex>
#include <QObject>
#include <QString>
#include <QTimer>

class QAbstractItemModel;

// Whether a device's address is one the user means by typed: digits alone match the start
// of the last number ("45" finds .45, "4" finds .4, .45 and .403), digits with a dot match
// from the start of the address ("127.0.0.4"). Anything else matches nothing.
bool addressMatches(const QString& address, const QString& typed);

// What the user is told when typed finds no device: "No device ending in 45", "No device at
// 127.0.0.9".
QString noDeviceText(const QString& typed);

// Gathers the keys typed within the platform's keyboard input interval into one search,
// and finds the first device row whose address it matches. A search that still finds
// nothing once typing has paused for that interval is a miss: typing "127.0.0.4" passes
// through "127", which no last number matches, without a miss being said.
class AddressSearch : public QObject {
    Q_OBJECT

public:
    explicit AddressSearch(QObject* parent = nullptr);

    // Adds text to the search (a new search once the interval has passed) and returns the
    // first matching device row, or an invalid index when there is none. Text that is not
    // digits and dots starts no search and finds nothing.
    QModelIndex type(const QAbstractItemModel& model, const QString& text);

signals:
    // The search found nothing: text says so ("No device ending in 45").
    void missed(const QString& text);

private:
    QString search;
    QElapsedTimer lastTyped;
    QTimer missPause;
};
