// The results list on screen: one row per record, device rows acting as links to their pages.
#pragma once

#include <QElapsedTimer>
#include <QListView>
#include <QTimer>

class ResultRowDelegate;

// Shows a ResultsModel. Its public face is what a user does with the rows: it emits
// deviceActivated when a device row is opened, follows the newest row while the user is
// not working in the list, and shows a row's full text where the row cuts it short.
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

    // New rows are told to assistive technology at most once per this interval.
    static constexpr int kRowsCreatedIntervalMs = 100;
    // Following the newest row moves the list at most once per this interval.
    static constexpr int kFollowIntervalMs = 100;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // Typing digits and dots moves to the first device whose address starts with them.
    void keyboardSearch(const QString& search) override;

signals:
    // The user opened a device row: its page should be shown.
    void deviceActivated(const QUrl& url);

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
    void showFullTextOf(const QModelIndex& index);
    void followEndSoon();
    void followEnd();
    void tellRowsCreated();
    void updateTabStop();
    bool userIsWorkingInList() const;

    ResultRowDelegate* delegate;
    QPersistentModelIndex pressed;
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
    // New rows are told to assistive technology at most once per interval, by the newest
    // of them: a client asks the list for its children anyway, and a screen reader that
    // had to look at every row of a large scan would fall behind the scan.
    QTimer rowsCreatedPace;
    bool rowsCreatedUntold = false;
    QString typed; // what keyboard search has gathered so far
    QElapsedTimer lastTyped;
};
