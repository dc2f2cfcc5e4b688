// Text, caret, selection and editing of the prefix entry for assistive technology.
#include "subnetentryaccessible.h"

#include "ui/common/accessiblefactory.h"
#include "ui/window/entrytext.h"
#include "ui/window/subnetentry.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QFontMetrics>
#include <QToolButton>
#include <algorithm>

namespace {

// Only resolved() gives this value a meaning, so the three text...Offset methods accept it.
// Elsewhere a negative offset is clamped, rejected or read as the end of the text.
constexpr int kCaretOffset = -2;

// Qt offers a class name together with the object, so the matching name is what makes the
// static_cast valid. A null answer leaves the object to the other factories.
QAccessibleInterface* entryFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("SubnetEntry") && object != nullptr) {
        return new SubnetEntryAccessible(static_cast<SubnetEntry*>(object));
    }
    return nullptr;
}

// The mark is drawn by a tool button the entry makes for its action. It only shows the
// entry's state, so to assistive technology it is a named picture with nothing to press. The
// entry's other such button, the arrow that opens the offers, stays Qt's button, named, with
// its Press action.
QAccessibleInterface* markFactory(const QString&, QObject* object) {
    // The class name is ignored, so the casts do the sorting: a null object, anything but a tool
    // button, or a button whose parent is no SubnetEntry ends in the null return.
    auto* button = qobject_cast<QToolButton*>(object);
    auto* entry = button != nullptr ? qobject_cast<SubnetEntry*>(button->parentWidget()) : nullptr;
    // (Told by its action: the factory may be asked while the button is being made.)
    if (entry != nullptr && button->defaultAction() != entry->offersAction()) {
        return new QAccessibleWidget(button, QAccessible::Graphic);
    }
    return nullptr;
}

// A negative start means there is no such span: the text is empty, yet the offsets are still
// passed on as they came. In "192.168.1" a span from 4 to 7 gives "168", the end being exclusive.
QString spanText(const QString& text, TextSpan span, int* startOffset, int* endOffset) {
    *startOffset = span.start;
    *endOffset = span.end;
    return span.start < 0 ? QString() : text.mid(span.start, span.end - span.start);
}

} // namespace

SubnetEntryAccessible::SubnetEntryAccessible(SubnetEntry* entry)
    : QAccessibleWidget(entry, QAccessible::EditableText) {}

void installSubnetEntryAccessibility() {
    installAccessibleFactoryOnce<entryFactory>();
    installAccessibleFactoryOnce<markFactory>();
}

// The constructor takes nothing but a SubnetEntry, so the cast needs no check.
SubnetEntry* SubnetEntryAccessible::entry() const {
    return static_cast<SubnetEntry*>(widget());
}

QWidget* SubnetEntryAccessible::shownPopup() const {
    // Never makes the list: one that was never opened is not shown.
    return entry()->shownOffers();
}

QAccessible::State SubnetEntryAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    // The flag is only ever cleared here: an entry without the keyboard focus stays unfocused
    // whatever the list does.
    state.focused = state.focused && !entry()->offerHasFocus();
    state.editable = !entry()->isReadOnly();
    state.readOnly = entry()->isReadOnly();
    state.selectableText = true;
    state.hasPopup = true;
    state.expandable = true;
    // Read from the same shownPopup() that childCount() uses, so an expanded entry is also one
    // that has the list as a child.
    state.expanded = shownPopup() != nullptr;
    state.collapsed = !state.expanded;
    return state;
}

QString SubnetEntryAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value) {
        return entry()->text();
    }
    return QAccessibleWidget::text(t);
}

void SubnetEntryAccessible::setText(QAccessible::Text t, const QString& text) {
    if (t == QAccessible::Value) {
        // Replaces the whole text and drops the line edit's undo history, unlike replaceText(),
        // whose edits can be undone.
        entry()->setText(text);
        return;
    }
    QAccessibleWidget::setText(t, text);
}

// Each cast to the exact base matters: with several bases their addresses differ inside the
// object, and Qt turns the void pointer straight back into the interface it asked for.
void* SubnetEntryAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) {
        return static_cast<QAccessibleTextInterface*>(this);
    }
    if (type == QAccessible::EditableTextInterface) {
        return static_cast<QAccessibleEditableTextInterface*>(this);
    }
    return QAccessibleWidget::interface_cast(type);
}

// The list comes after the base's own children, and child() and indexOfChild() must keep to that
// numbering. With two own children the open list is index 2 and the count 3; once it hides, the
// count is 2 again.
int SubnetEntryAccessible::childCount() const {
    return QAccessibleWidget::childCount() + (shownPopup() != nullptr ? 1 : 0);
}

QAccessibleInterface* SubnetEntryAccessible::child(int index) const {
    const int own = QAccessibleWidget::childCount();
    if (index == own && shownPopup() != nullptr) {
        return QAccessible::queryAccessibleInterface(shownPopup());
    }
    return QAccessibleWidget::child(index);
}

int SubnetEntryAccessible::indexOfChild(const QAccessibleInterface* child) const {
    // Compared by the widget behind the interface, as the list is known here only as a widget.
    if (child != nullptr && shownPopup() != nullptr && child->object() == shownPopup()) {
        return QAccessibleWidget::childCount();
    }
    return QAccessibleWidget::indexOfChild(child);
}

void SubnetEntryAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    // Without a selection the line edit reports -1 as its start, so this returns early and leaves
    // both offsets at 0.
    if (selectionIndex != 0 || !entry()->hasSelectedText()) {
        return;
    }
    *startOffset = entry()->selectionStart();
    *endOffset = entry()->selectionEnd();
}

int SubnetEntryAccessible::selectionCount() const {
    return entry()->hasSelectedText() ? 1 : 0;
}

void SubnetEntryAccessible::addSelection(int startOffset, int endOffset) {
    // A line edit holds a single selection, so adding one replaces the one there was.
    setSelection(0, startOffset, endOffset);
}

void SubnetEntryAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) {
        entry()->deselect();
    }
}

void SubnetEntryAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex != 0) {
        return;
    }
    const int start = std::clamp(startOffset, 0, characterCount());
    const int end = std::clamp(endOffset, 0, characterCount());
    // A reversed range gives a negative length, which the line edit selects leftwards: 7 to 4
    // becomes setSelection(7, -3), covering offsets 4 to 6 with the caret at 4.
    entry()->setSelection(start, end - start);
}

int SubnetEntryAccessible::cursorPosition() const {
    return entry()->cursorPosition();
}

void SubnetEntryAccessible::setCursorPosition(int position) {
    entry()->setCursorPosition(std::clamp(position, 0, characterCount()));
}

QString SubnetEntryAccessible::text(int startOffset, int endOffset) const {
    const int length = characterCount();
    const int start = std::clamp(startOffset, 0, length);
    // A negative end means the end of the text, and start is the lower bound, so a reversed range
    // is empty. For "192.168.1", 8 to -1 gives "1" and 7 to 4 gives nothing.
    const int end = std::clamp(endOffset < 0 ? length : endOffset, start, length);
    return entry()->text().mid(start, end - start);
}

int SubnetEntryAccessible::resolved(int offset) const {
    return offset == kCaretOffset ? cursorPosition() : offset;
}

QString SubnetEntryAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType type,
                                                int* startOffset, int* endOffset) const {
    const QString text = entry()->text();
    return spanText(text, spanBefore(text, resolved(offset), type), startOffset, endOffset);
}

QString SubnetEntryAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType type,
                                               int* startOffset, int* endOffset) const {
    const QString text = entry()->text();
    return spanText(text, spanAfter(text, resolved(offset), type), startOffset, endOffset);
}

QString SubnetEntryAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType type,
                                            int* startOffset, int* endOffset) const {
    const QString text = entry()->text();
    return spanText(text, spanAt(text, resolved(offset), type), startOffset, endOffset);
}

int SubnetEntryAccessible::characterCount() const {
    // Counts UTF-16 units, the same units the line edit uses for its caret and selection.
    return static_cast<int>(entry()->text().size());
}

// The caret's rectangle is where the entry draws it; other offsets are measured from it
// along the text, which reads left to right (digits and dots).
QRect SubnetEntryAccessible::characterRect(int offset) const {
    const QString text = entry()->text();
    // The offset just past the last character is allowed, since the caret can stand there; its
    // rectangle has no width.
    if (offset < 0 || offset > text.size()) {
        return {};
    }
    const QFontMetrics metrics(entry()->font());
    const QRect caret = entry()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int caretX = caret.center().x();
    // Starting from the drawn caret takes in any sideways scrolling. If every character were 8
    // pixels wide, with the caret at offset 9 and x 100, offset 4 would lie at 100 + 32 - 72 = 60.
    const int x = caretX + metrics.horizontalAdvance(text.left(offset)) -
                  metrics.horizontalAdvance(text.left(entry()->cursorPosition()));
    const int width = offset < text.size() ? metrics.horizontalAdvance(text.at(offset)) : 0;
    const QRect local(x, caret.top(), width, caret.height());
    return QRect(entry()->mapToGlobal(local.topLeft()), local.size());
}

int SubnetEntryAccessible::offsetAtPoint(const QPoint& point) const {
    const QPoint local = entry()->mapFromGlobal(point);
    if (!entry()->rect().contains(local)) {
        return -1;
    }
    // Given a point, the query answers with the text position there instead of the caret's.
    return entry()->inputMethodQuery(Qt::ImCursorPosition, QPointF(local)).toInt();
}

void SubnetEntryAccessible::scrollToSubstring(int startIndex, int) {
    // The line edit keeps its caret in view, so moving the caret does the scrolling. It also drops
    // any selection, and the end index plays no part.
    setCursorPosition(startIndex);
}

// Plain text: one run without attributes.
QString SubnetEntryAccessible::attributes(int, int* startOffset, int* endOffset) const {
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void SubnetEntryAccessible::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, QString());
}

void SubnetEntryAccessible::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

// Edits go through the entry's own editing, so they can be undone and are judged as typing.
void SubnetEntryAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    const int start = std::clamp(startOffset, 0, characterCount());
    const int end = std::clamp(endOffset, start, characterCount());
    // insert() overwrites the selection, so selecting the range first makes it a replacement: in
    // "192.168.1", replacing 8 to 9 with "20" gives "192.168.20". An empty text just deletes the
    // range. The user's earlier selection is not restored.
    entry()->setSelection(start, end - start);
    if (end == start) {
        // An empty range selects nothing, and insert() then writes at the caret, so the caret has
        // to be at start.
        entry()->setCursorPosition(start);
    }
    entry()->insert(text);
}
