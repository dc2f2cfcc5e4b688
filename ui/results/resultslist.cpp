// A list view over ResultsModel. Appending costs the same whatever the length of the list:
// rows have one height, so the view places a new row without measuring the others, and the
// scroll to the end is done once per turn of the event loop, however many rows arrived.
#include "resultslist.h"

#include "ui/results/announcer.h"
#include "ui/results/resultrowdelegate.h"
#include "ui/results/resultsmodel.h"
#include "ui/results/scanannouncements.h"

#include <QAccessible>
#include <QClipboard>
#include <QCursor>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>

namespace {

constexpr int kSmallHeight = 60;

} // namespace

ResultsList::ResultsList(QWidget* parent)
    : QListView(parent), model(new ResultsModel(this)), delegate(new ResultRowDelegate(this)),
      speech(new Announcer(this)), scanAnnouncements(new ScanAnnouncements(speech, this)) {
    setObjectName(QStringLiteral("scrollArea"));
    setAccessibleName(tr("Results"));
    setModel(model);
    setItemDelegate(delegate);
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
}

void ResultsList::startScan(const QString& subnet) {
    model->clear();
    verticalScrollBar()->setValue(0);
    append(ScanResult{{}, {}, tr("Scanning...").toStdString()});
    scanAnnouncements->scanStarted(subnet);
}

void ResultsList::append(const ScanResult& record) {
    model->append(record);
    scrollToEndSoon();
}

void ResultsList::reset() {
    hovered = -1;
    pressed = -1;
    delegate->setHoveredRow(-1);
    viewport()->unsetCursor();
    QListView::reset();
}

void ResultsList::rowsInserted(const QModelIndex& parent, int start, int end) {
    QListView::rowsInserted(parent, start, end);
    if (QAccessible::isActive()) {
        for (int row = start; row <= end; ++row) {
            QAccessibleEvent created(this, QAccessible::ObjectCreated);
            created.setChild(row);
            QAccessible::updateAccessibility(&created);
        }
    }
}

// The list follows its newest row only while the user is not working in it: not while a
// row has the keyboard focus, nor while the pointer is over a row, so that what they aim
// at stays where it is. Once they leave, it follows again.
bool ResultsList::userIsWorkingInList() const {
    if (hasFocus() && currentIndex().isValid()) {
        return true;
    }
    if (!viewport()->underMouse()) {
        return false;
    }
    return indexAt(viewport()->mapFromGlobal(QCursor::pos())).isValid();
}

void ResultsList::focusOutEvent(QFocusEvent* event) {
    QListView::focusOutEvent(event);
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
            if (!userIsWorkingInList()) {
                scrollToBottom();
            }
        },
        Qt::QueuedConnection);
}

bool ResultsList::rowIsElided(int row) const {
    const QModelIndex index = model->index(row);
    return index.isValid() &&
           ResultRowDelegate::isElided(visualRect(index), model->text(row), fontMetrics());
}

QRect ResultsList::textRect(int row) const {
    const QModelIndex index = model->index(row);
    if (!index.isValid()) {
        return {};
    }
    return ResultRowDelegate::textRect(visualRect(index), model->text(row), fontMetrics(),
                                       layoutDirection());
}

int ResultsList::rowWithTextAt(const QPoint& pos) const {
    const int row = indexAt(pos).row();
    return row >= 0 && model->isDevice(row) && textRect(row).contains(pos) ? row : -1;
}

void ResultsList::setHoveredRow(int row) {
    if (row == hovered) {
        return;
    }
    const int previous = std::exchange(hovered, row);
    delegate->setHoveredRow(row);
    for (const int changed : {previous, row}) {
        if (changed >= 0) {
            update(model->index(changed));
        }
    }
    if (row >= 0) {
        viewport()->setCursor(Qt::PointingHandCursor);
    } else {
        viewport()->unsetCursor();
    }
}

void ResultsList::activate(int row) {
    const QUrl target = model->url(row);
    if (!target.isEmpty()) {
        emit deviceActivated(target);
    }
}

void ResultsList::mousePressEvent(QMouseEvent* event) {
    const int row =
        event->button() == Qt::LeftButton ? rowWithTextAt(event->position().toPoint()) : -1;
    pressed = row;
    if (row >= 0) {
        setFocus(Qt::MouseFocusReason);
        selectionModel()->setCurrentIndex(model->index(row), QItemSelectionModel::NoUpdate);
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
    if (event->matches(QKeySequence::Copy)) {
        // The current device's address, for pasting elsewhere; a message row copies nothing.
        const QString address = model->address(currentIndex().row());
        if (!address.isEmpty()) {
            QGuiApplication::clipboard()->setText(address);
        }
        event->accept();
        return;
    }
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
    if (!currentIndex().isValid() && model->rowCount() > 0) {
        // Start on the first device row in view, so that the focus ring is always on a row
        // the user can see and Space opens what it surrounds.
        const int top = std::max(0, indexAt(QPoint(0, 0)).row());
        int start = top;
        for (int row = top; row < model->rowCount(); ++row) {
            if (model->isDevice(row)) {
                start = row;
                break;
            }
        }
        selectionModel()->setCurrentIndex(model->index(start), QItemSelectionModel::NoUpdate);
    }
    QListView::focusInEvent(event);
}

bool ResultsList::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::Leave) {
        setHoveredRow(-1);
        scrollToEndSoon();
    }
    if (event->type() == QEvent::ToolTip) {
        // A row's full text, but only where the row cannot show all of it.
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        if (index.isValid() && rowIsElided(index.row())) {
            QToolTip::showText(help->globalPos(), model->text(index.row()), viewport(),
                               visualRect(index));
        } else {
            QToolTip::hideText();
        }
        return true;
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
