// Type to find in the results list: which device row a typed run of digits and dots means.
#pragma once

#include <QElapsedTimer>
#include <QModelIndex>
#include <QObject>
#include <QPersistentModelIndex>
#include <QString>
#include <QTimer>
#include <optional>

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

    // Adds text to the search (a new search once the interval has passed) and says which
    // row is to be current: the first matching device row; while the search matches
    // nothing, the row that was current when it began (current, for a new search), so
    // that "2", "5", "1" with .2 and .25 listed and no .251 ends where it started, not on
    // .25. Nothing for text that is not digits and dots: it starts no search.
    std::optional<QModelIndex> type(const QAbstractItemModel& model, const QString& text,
                                    const QModelIndex& current);

signals:
    // The search found nothing: text says so ("No device ending in 45").
    void missed(const QString& text);

private:
    QString search;
    // The row that was current when the search began.
    QPersistentModelIndex origin;
    QElapsedTimer lastTyped;
    QTimer missPause;
};
