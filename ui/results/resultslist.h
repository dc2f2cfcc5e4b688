// The results list: one row per record, device rows acting as links to their pages.
#pragma once

#include "main/scanresult.h"

#include <QListView>

class Announcer;
class ResultRowDelegate;
class ResultsModel;
class ScanAnnouncements;

class ResultsList : public QListView {
    Q_OBJECT

public:
    explicit ResultsList(QWidget* parent = nullptr);

    // The rows, in the order they were appended.
    ResultsModel* rows() const { return model; }

    // A new scan of subnet: every row goes, "Scanning..." is shown, and screen readers
    // are told.
    void startScan(const QString& subnet);
    // Appends the record's row; the newest row is brought into view once laid out.
    void append(const ScanResult& record);

    // Where a row's text stands, in the coordinates of the viewport; only there do clicks
    // and hovering count.
    QRect textRect(int row) const;
    // Whether the row is too wide for the view and shows its text cut short with "…".
    bool rowIsElided(int row) const;
    // The device row whose text the pointer is over, or -1.
    int hoveredRow() const { return hovered; }

    // Asks for the row's page to be opened (deviceActivated); a message row opens nothing.
    void activate(int row);

    ScanAnnouncements* announcements() const { return scanAnnouncements; }
    Announcer* announcer() const { return speech; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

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
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    int rowWithTextAt(const QPoint& pos) const;
    void setHoveredRow(int row);
    void scrollToEndSoon();
    bool userIsWorkingInList() const;

    ResultsModel* model;
    ResultRowDelegate* delegate;
    Announcer* speech;
    ScanAnnouncements* scanAnnouncements;
    int hovered = -1;
    int pressed = -1;
    bool scrollPending = false;
};
