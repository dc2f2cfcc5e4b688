// A list view over the results model. Appending costs the same whatever the length of the
// list: rows have one height, so the view places a new row without measuring the others,
// and the scroll to the end is done once per turn of the event loop, however many rows
// arrived.
#include "resultsview.h"

#include "ui/results/addressclipboard.h"
#include "ui/results/addresssearch.h"
#include "ui/results/bandedscrollbars.h"
#include "ui/results/resultrowdelegate.h"
#include "ui/results/resultsmodel.h"

#include <QAccessible>
#include <QApplication>
#include <QHoverEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <utility>

namespace {

constexpr int kSmallHeight = 60;

bool isDevice(const QModelIndex& index) {
    return index.data(ResultsModel::DeviceRole).toBool();
}

} // namespace

ResultsView::ResultsView(QWidget* parent)
    : QListView(parent), delegate(new ResultRowDelegate(this)), search(new AddressSearch(this)) {
    connect(search, &AddressSearch::missed, this, &ResultsView::showMiss);
    setObjectName(QStringLiteral("resultsView"));
    setAccessibleName(tr("Results"));
    setItemDelegate(delegate);
    setUniformItemSizes(true);
    setEditTriggers(NoEditTriggers);
    setSelectionMode(SingleSelection);
    setVerticalScrollMode(ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // Painting the scroll bar, as rows arrive, never waits on Qt's pooled threads.
    auto* bands = new BandedScrollBars(QApplication::style()->name());
    bands->setParent(this);
    verticalScrollBar()->setStyle(bands);
    setTextElideMode(Qt::ElideNone);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    // Hover events tell the delegate which row's text the pointer is over.
    viewport()->setAttribute(Qt::WA_Hover);
    // Rows sit on the window's own background, like labels, not on an entry's; so does the
    // progress strip above them.
    setBackgroundRole(QPalette::Window);
    viewport()->setBackgroundRole(QPalette::Window);
    setViewportMargins(0, kProgressStripHeight, 0, 0);
    updateTabStop();
    followPace.setInterval(kFollowIntervalMs);
    connect(&followPace, &QTimer::timeout, this, [this] {
        if (!std::exchange(followUntold, false)) {
            followPace.stop();
            return;
        }
        followEnd();
    });
    // Only what the user does with the scroll bar (wheel, drag, arrows) moves the list away
    // from its newest row or back to it; rows arriving do not.
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] {
        const QScrollBar* bar = verticalScrollBar();
        scrolledAway = bar->sliderPosition() < bar->maximum();
        followEndSoon();
    });
}

void ResultsView::reset() {
    pressed = QPersistentModelIndex();
    scrolledAway = false;
    pointerAiming = false;
    viewport()->unsetCursor();
    QListView::reset();
    verticalScrollBar()->setValue(0);
    updateTabStop();
}

// An empty list is no stop for Tab: there is nothing in it to show focus on.
void ResultsView::updateTabStop() {
    const bool rowsToFocus = model() != nullptr && model()->rowCount() > 0;
    setFocusPolicy(rowsToFocus ? Qt::StrongFocus : Qt::NoFocus);
}

void ResultsView::keyboardSearch(const QString& text) {
    if (model() == nullptr) {
        return;
    }
    // A miss goes back to the row that was current before the search began, and the search
    // says it once typing pauses.
    const std::optional<QModelIndex> found = search->type(*model(), text, currentIndex());
    if (found && *found != currentIndex()) {
        setCurrentIndex(*found);
    }
}

// A miss leaves the current row where it was, highlighted: what was typed is shown beside it
// as not found, and said.
void ResultsView::showMiss(const QString& text) {
    if (hasFocus()) {
        const QRect row = visualRect(currentIndex());
        const QPoint at = row.isValid() ? row.bottomLeft() : QPoint(0, 0);
        QToolTip::showText(viewport()->mapToGlobal(at), text, viewport());
    }
    emit announce(text);
}

void ResultsView::rowsInserted(const QModelIndex& parent, int start, int end) {
    QListView::rowsInserted(parent, start, end);
    updateTabStop();
    followEndSoon();
}

// The list follows its newest row unless the user is working in it: a row has the keyboard
// focus, the pointer moves over the rows, or they scrolled away from the end. Once they
// leave, or scroll back to the end, it follows again.
bool ResultsView::userIsWorkingInList() const {
    return (hasFocus() && currentIndex().isValid()) || pointerAiming || scrolledAway;
}

void ResultsView::followEndSoon() {
    if (followPace.isActive()) {
        followUntold = true;
        return;
    }
    if (scrollPending) {
        return;
    }
    scrollPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            scrollPending = false;
            followEnd();
            followPace.start();
        },
        Qt::QueuedConnection);
}

void ResultsView::followEnd() {
    if (!userIsWorkingInList()) {
        scrollToBottom();
    }
}

bool ResultsView::isElided(const QModelIndex& index) const {
    return index.isValid() &&
           ResultRowDelegate::isElided(visualRect(index), index.data().toString(), fontMetrics());
}

QRect ResultsView::progressStrip() const {
    const QRect rows = viewport()->geometry();
    return {rows.left(), rows.top() - kProgressStripHeight, rows.width(), kProgressStripHeight};
}

QRect ResultsView::textRect(const QModelIndex& index) const {
    if (!index.isValid()) {
        return {};
    }
    return ResultRowDelegate::textRect(visualRect(index), index.data().toString(), fontMetrics(),
                                       layoutDirection());
}

QModelIndex ResultsView::deviceTextAt(const QPoint& pos) const {
    const QModelIndex index = indexAt(pos);
    return isDevice(index) && textRect(index).contains(pos) ? index : QModelIndex();
}

void ResultsView::activate(const QModelIndex& index) {
    const QUrl target = index.data(ResultsModel::UrlRole).toUrl();
    if (!target.isEmpty()) {
        emit deviceActivated(target);
    }
}

void ResultsView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = event->button() == Qt::LeftButton
                                  ? deviceTextAt(event->position().toPoint())
                                  : QModelIndex();
    // Only a sequence's first press opens: a double or triple click opens once.
    const Press press{event->timestamp(), event->position().toPoint()};
    const bool continues =
        lastPress && continuesClickSequence(*lastPress, press, QApplication::doubleClickInterval(),
                                            QApplication::startDragDistance());
    lastPress = press;
    pressed = continues ? QModelIndex() : index;
    if (index.isValid()) {
        setFocus(Qt::MouseFocusReason);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
    }
    event->accept();
}

void ResultsView::mouseMoveEvent(QMouseEvent* event) {
    const bool overRows = indexAt(event->position().toPoint()).isValid();
    if (overRows != pointerAiming) {
        pointerAiming = overRows;
        followEndSoon();
    }
    if (deviceTextAt(event->position().toPoint()).isValid()) {
        viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        viewport()->unsetCursor();
    }
    event->accept();
}

void ResultsView::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = pressed;
    pressed = QPersistentModelIndex();
    event->accept();
    if (index.isValid() && event->button() == Qt::LeftButton &&
        deviceTextAt(event->position().toPoint()) == index) {
        activate(index);
    }
}

void ResultsView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The first click of a double click opened the page already: the second opens nothing.
    pressed = QPersistentModelIndex();
    event->accept();
}

void ResultsView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Copy)) {
        // The current device's address, for pasting elsewhere; a message row copies nothing.
        copyAddressOf(currentIndex());
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier) {
        if (!event->isAutoRepeat()) {
            activate(currentIndex());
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

void ResultsView::focusInEvent(QFocusEvent* event) {
    QAbstractItemModel* rows = model();
    if (!currentIndex().isValid() && rows != nullptr && rows->rowCount() > 0) {
        // Start on the first device row in view, so that the focus ring is always on a row
        // the user can see and Space opens what it surrounds.
        const int top = std::max(0, indexAt(QPoint(0, 0)).row());
        int start = top;
        for (int row = top; row < rows->rowCount(); ++row) {
            if (isDevice(rows->index(row, 0))) {
                start = row;
                break;
            }
        }
        selectionModel()->setCurrentIndex(rows->index(start, 0), QItemSelectionModel::NoUpdate);
    }
    QListView::focusInEvent(event);
    // The list itself is reported focused after this event; the row the focus ring is on
    // is reported next, so that a screen reader says the row, not just "list".
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (hasFocus() && currentIndex().isValid() && QAccessible::isActive()) {
                QAccessibleEvent focused(this, QAccessible::Focus);
                focused.setChild(currentIndex().row());
                QAccessible::updateAccessibility(&focused);
            }
            showFullTextOf(currentIndex());
        },
        Qt::QueuedConnection);
}

void ResultsView::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
    QToolTip::hideText();
    followEndSoon();
}

void ResultsView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    if (hasFocus()) {
        showFullTextOf(current);
    }
}

// A row the keyboard reaches shows its tooltip beside it, as the pointer's does: its full
// text where it is cut short, and the earlier scan it came from.
void ResultsView::showFullTextOf(const QModelIndex& index) {
    const QRect row = visualRect(index);
    const QString tip =
        hasFocus() ? ResultRowDelegate::toolTip(index, row, fontMetrics()) : QString();
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(viewport()->mapToGlobal(row.bottomLeft()), tip, viewport(), row);
}

bool ResultsView::viewportEvent(QEvent* event) {
    switch (event->type()) {
    case QEvent::HoverEnter:
    case QEvent::HoverMove: {
        // A row counts as hovered only while the pointer is over a device row's text.
        auto* hover = static_cast<QHoverEvent*>(event);
        if (!deviceTextAt(hover->position().toPoint()).isValid()) {
            QHoverEvent outside(event->type(), QPointF(-1, -1), hover->globalPosition(),
                                hover->oldPosF(), hover->modifiers());
            return QListView::viewportEvent(&outside);
        }
        break;
    }
    case QEvent::Leave:
        pointerAiming = false;
        viewport()->unsetCursor();
        followEndSoon();
        break;
    default:
        break;
    }
    return QListView::viewportEvent(event);
}

QItemSelectionModel::SelectionFlags ResultsView::selectionCommand(const QModelIndex&,
                                                                  const QEvent*) const {
    return QItemSelectionModel::NoUpdate;
}

// Rows never make the window grow: the list asks for little room of its own.
QSize ResultsView::sizeHint() const {
    return {QListView::sizeHint().width(), kSmallHeight};
}

QSize ResultsView::minimumSizeHint() const {
    return {QListView::minimumSizeHint().width(), kSmallHeight};
}
