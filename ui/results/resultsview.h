// The results list on screen: one row per record, device rows acting as links to their pages.
#pragma once

#include "ui/results/clicksequence.h"

#include <QListView>
#include <QTimer>
#include <optional>

class AddressSearch;
class ResultRowDelegate;

// Shows a ResultsModel. Its public face is what a user does with the rows: it emits
// deviceActivated when a device row is opened, follows the newest row while the user is
// not working in the list, and shows a row's full text where the row cuts it short.
// What it tells assistive technology of new rows is the list's accessible implementation's
// (resultsaccessible.cpp); type to find and copying are pieces of their own beside it.
class ResultsView : public QListView {
    Q_OBJECT

public:
    explicit ResultsView(QWidget* parent = nullptr);

    // Where a row's text stands, in the coordinates of the viewport; only there do clicks
    // and hovering count.
    QRect textRect(const QModelIndex& index) const;
    // Whether the row is too wide for the view and shows its text cut short with "…".
    bool isElided(const QModelIndex& index) const;

    // Asks for the row's page to be opened (deviceActivated); a message row opens nothing.
    void activate(const QModelIndex& index);

    // The strip above the rows, inside the list's frame, where a running scan's progress
    // shows (PinnedProgress): reserved always, so no row is ever under the bar and the rows
    // do not move when a scan starts or ends. In the list's coordinates.
    QRect progressStrip() const;
    static constexpr int kProgressStripHeight = 8;

    // Following the newest row moves the list at most once per this interval.
    static constexpr int kFollowIntervalMs = 100;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Typing digits moves to the first device whose last number starts with them, digits
    // and dots to the first whose address does (see addressMatches); a miss puts the
    // current row back where it was before the search began, and says so.
    void keyboardSearch(const QString& search) override;

signals:
    // The user opened a device row: its page should be shown.
    void deviceActivated(const QUrl& url);
    // Something screen readers should hear beside what the list shows: a search that found
    // nothing (shown in a tooltip by the current row).
    void announce(const QString& text);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void reset() override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    QModelIndex deviceTextAt(const QPoint& pos) const;
    void showMiss(const QString& text);
    void showFullTextOf(const QModelIndex& index);
    void followEndSoon();
    void followEnd();
    void updateTabStop();
    bool userIsWorkingInList() const;

    ResultRowDelegate* delegate;
    QPersistentModelIndex pressed;
    // The press that began the current click sequence's clicks: only its first press opens.
    std::optional<Press> lastPress;
    bool scrollPending = false;
    // Every move of the list is a value change of its scroll bar that a screen reader
    // examines; a burst of rows moves it once at once, then once per interval.
    QTimer followPace;
    bool followUntold = false;
    // Set when the user scrolls away from the newest row, cleared when they scroll back.
    bool scrolledAway = false;
    // Set when the pointer moves over the rows, cleared when it leaves them: a pointer
    // that only rests where the rows scroll by does not hold the list.
    bool pointerAiming = false;
    AddressSearch* search;
};
