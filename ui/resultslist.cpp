// A list view over ResultsModel. Appending costs the same whatever the length of the list:
// rows have one height, so the view places a new row without measuring the others, and the
// scroll to the end is done once per turn of the event loop, however many rows arrived.
#include "resultslist.h"

#include "ui/announcer.h"
#include "ui/resultrowdelegate.h"
#include "ui/resultsmodel.h"

#include <QAccessible>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <iostream>

namespace {

constexpr int kSmallHeight = 60;
// Devices found within this time of an announced one are announced together.
constexpr int kDeviceBatchMs = 1000;

} // namespace

ResultsList::ResultsList(QWidget* parent)
    : QListView(parent), rows(new ResultsModel(this)), announcer(new Announcer(this)),
      deviceBatch(new QTimer(this)) {
    deviceBatch->setInterval(kDeviceBatchMs);
    connect(deviceBatch, &QTimer::timeout, this, &ResultsList::flushDeviceAnnouncements);
    setObjectName(QStringLiteral("scrollArea"));
    setAccessibleName(tr("Results"));
    setModel(rows);
    setItemDelegate(new ResultRowDelegate(this));
    setUniformItemSizes(true);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setTextElideMode(Qt::ElideNone);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // Rows sit on the window's own background, like labels, not on an entry's.
    viewport()->setBackgroundRole(QPalette::Window);
    setFocusPolicy(Qt::StrongFocus);

    // Users never select rows; a selection can only come from assistive technology acting
    // on a row, and for a device row that means "open it".
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ResultsList::activateSelected, Qt::QueuedConnection);
    connect(rows, &QAbstractItemModel::modelReset, this, [this] {
        hovered = -1;
        pressed = -1;
        devices = 0;
        viewport()->unsetCursor();
    });
}

void ResultsList::clearRows() {
    rows->clear();
    verticalScrollBar()->setValue(0);
}

void ResultsList::appendDevice(const QString& text, const QUrl& url) {
    rows->appendDevice(text, url);
    ++devices;
    scrollToEndSoon();
}

void ResultsList::appendMessage(const QString& text) {
    rows->appendMessage(text);
    scrollToEndSoon();
}

void ResultsList::scrollToEndSoon() {
    if (scrollPending) {
        return;
    }
    scrollPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            scrollPending = false;
            scrollToBottom();
        },
        Qt::QueuedConnection);
}

int ResultsList::rowCount() const {
    return rows->rowCount();
}

QString ResultsList::rowText(int row) const {
    return rows->text(row);
}

QUrl ResultsList::rowUrl(int row) const {
    return rows->url(row);
}

bool ResultsList::isDeviceRow(int row) const {
    return rows->isDevice(row);
}

QRect ResultsList::textRect(int row) const {
    const QModelIndex index = rows->index(row);
    if (!index.isValid()) {
        return {};
    }
    return ResultRowDelegate::textRect(visualRect(index), rows->text(row), fontMetrics(),
                                       layoutDirection());
}

int ResultsList::rowWithTextAt(const QPoint& pos) const {
    const int row = indexAt(pos).row();
    return row >= 0 && rows->isDevice(row) && textRect(row).contains(pos) ? row : -1;
}

void ResultsList::setHoveredRow(int row) {
    if (row == hovered) {
        return;
    }
    const int previous = std::exchange(hovered, row);
    for (const int changed : {previous, row}) {
        if (changed >= 0) {
            update(rows->index(changed));
        }
    }
    if (row >= 0) {
        viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        viewport()->unsetCursor();
    }
}

void ResultsList::activate(int row) {
    if (!rows->isDevice(row)) {
        return;
    }
    const QUrl target = rows->url(row);
    if (target.isEmpty()) {
        return;
    }
    if (!QDesktopServices::openUrl(target)) {
        std::cerr << "Failed to open url " << target.toString().toStdString()
                  << ": the desktop has no application that accepted it" << std::endl;
    }
}

void ResultsList::activateSelected() {
    const QModelIndexList chosen = selectionModel()->selectedIndexes();
    if (chosen.isEmpty()) {
        return;
    }
    selectionModel()->clearSelection();
    for (const QModelIndex& index : chosen) {
        activate(index.row());
    }
}

void ResultsList::announceScanStarted(const QString& subnet) {
    deviceBatch->stop();
    devicesNotAnnounced = 0;
    announcer->announce(tr("Scanning %1.1 to %1.254.").arg(subnet));
}

void ResultsList::announceDevice(const QString& name, const QString& ip) {
    if (deviceBatch->isActive()) {
        ++devicesNotAnnounced;
        return;
    }
    announcer->announce(tr("Found %1 at %2.").arg(name, ip));
    deviceBatch->start();
}

void ResultsList::flushDeviceAnnouncements() {
    if (devicesNotAnnounced == 0) {
        deviceBatch->stop();
        return;
    }
    announcer->announce(devicesNotAnnounced == 1
                            ? tr("Found 1 more device.")
                            : tr("Found %1 more devices.").arg(devicesNotAnnounced));
    devicesNotAnnounced = 0;
}

void ResultsList::announceCompletion() {
    flushDeviceAnnouncements();
    deviceBatch->stop();
    switch (devices) {
    case 0:
        announcer->announce(tr("Scan complete. No devices found."));
        break;
    case 1:
        announcer->announce(tr("Scan complete. 1 device found."));
        break;
    default:
        announcer->announce(tr("Scan complete. %1 devices found.").arg(devices));
    }
}

void ResultsList::mousePressEvent(QMouseEvent* event) {
    const int row =
        event->button() == Qt::LeftButton ? rowWithTextAt(event->position().toPoint()) : -1;
    pressed = row;
    if (row >= 0) {
        setFocus(Qt::MouseFocusReason);
        selectionModel()->setCurrentIndex(rows->index(row), QItemSelectionModel::NoUpdate);
    }
    event->accept();
}

void ResultsList::mouseMoveEvent(QMouseEvent* event) {
    setHoveredRow(rowWithTextAt(event->position().toPoint()));
    event->accept();
}

void ResultsList::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressed >= 0 && event->button() == Qt::LeftButton &&
                       rowWithTextAt(event->position().toPoint()) == pressed;
    const int row = std::exchange(pressed, -1);
    event->accept();
    if (click) {
        activate(row);
    }
}

void ResultsList::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second press of a double click is a press like any other.
    mousePressEvent(event);
}

void ResultsList::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (!event->isAutoRepeat()) {
            activate(currentIndex().row());
        }
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept(); // does nothing, here or in the window
        return;
    }
    QListView::keyPressEvent(event);
}

void ResultsList::focusInEvent(QFocusEvent* event) {
    if (!currentIndex().isValid() && rowCount() > 0) {
        // Start on the first device row in view, so that the focus ring is always on a row
        // the user can see and Space opens what it surrounds.
        const int top = std::max(0, indexAt(QPoint(0, 0)).row());
        int start = top;
        for (int row = top; row < rowCount(); ++row) {
            if (rows->isDevice(row)) {
                start = row;
                break;
            }
        }
        selectionModel()->setCurrentIndex(rows->index(start), QItemSelectionModel::NoUpdate);
    }
    QListView::focusInEvent(event);
}

bool ResultsList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) {
        setHoveredRow(-1);
    }
    return QListView::viewportEvent(event);
}

QItemSelectionModel::SelectionFlags ResultsList::selectionCommand(const QModelIndex&,
                                                                  const QEvent*) const {
    return QItemSelectionModel::NoUpdate;
}

// Rows never make the window grow: the list asks for little room of its own.
QSize ResultsList::sizeHint() const {
    return {QListView::sizeHint().width(), kSmallHeight};
}

QSize ResultsList::minimumSizeHint() const {
    return {QListView::minimumSizeHint().width(), kSmallHeight};
}
