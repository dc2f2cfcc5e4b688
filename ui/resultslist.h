// The results list: one row per record, device rows acting as links to their pages.
#pragma once

#include <QListView>

class Announcer;
class QTimer;
class ResultsModel;

class ResultsList : public QListView {
    Q_OBJECT

public:
    explicit ResultsList(QWidget* parent = nullptr);

    // The rows, in the order they were appended.
    ResultsModel* resultsBox() const { return rows; }

    void clearRows();
    // Append a row; the newest row is brought into view once the view has laid it out.
    void appendDevice(const QString& text, const QUrl& url);
    void appendMessage(const QString& text);

    int rowCount() const;
    QString rowText(int row) const;
    QUrl rowUrl(int row) const;
    bool isDeviceRow(int row) const;
    int deviceRowCount() const { return devices; }

    // Where a row's text stands, in the coordinates of the viewport; only there do clicks
    // and hovering count.
    QRect textRect(int row) const;
    // The device row whose text the pointer is over, or -1.
    int hoveredRow() const { return hovered; }

    // Hands the row's URL to the desktop's URL opener; does nothing for a message row.
    void activate(int row);

    // What screen readers are told, without changing anything on screen: that a scan
    // started, the devices found (the first at once, later ones gathered into one line a
    // second), and that a scan completed, with how many devices the list shows.
    void announceScanStarted(const QString& subnet);
    void announceDevice(const QString& name, const QString& ip);
    void announceCompletion();
    Announcer* announcements() const { return announcer; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event) const override;

private:
    int rowWithTextAt(const QPoint& pos) const;
    void setHoveredRow(int row);
    void scrollToEndSoon();
    void activateSelected();
    void flushDeviceAnnouncements();

    ResultsModel* rows;
    Announcer* announcer;
    int hovered = -1;
    int pressed = -1;
    int devices = 0;
    bool scrollPending = false;
    QTimer* deviceBatch;
    int devicesNotAnnounced = 0;
};
