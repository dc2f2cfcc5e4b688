// Finds character and word boundaries with the same text layout the entry moves its caret by.
#include "entrytext.h"

#include <QTextLayout>

namespace {

constexpr TextSpan kNoSpan{-1, -1};

// The offsets the caret stops at, moving forwards from the start by characters or by words,
// as a line edit moves it: the text's start, each stop, and its end.
QList<int> stops(const QString& text, QTextLayout::CursorMode mode) {
    QTextLayout layout(text);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<int> found{0};
    int at = 0;
    while (at < text.size()) {
        const int next = layout.nextCursorPosition(at, mode);
        if (next <= at) {
            break; // never loops on a layout that cannot move
        }
        at = next;
        found.append(at);
    }
    if (found.last() != text.size()) {
        found.append(static_cast<int>(text.size()));
    }
    return found;
}

bool isWholeText(QAccessible::TextBoundaryType boundary) {
    return boundary != QAccessible::CharBoundary && boundary != QAccessible::WordBoundary;
}

} // namespace

TextSpan spanAt(const QString& text, int offset, QAccessible::TextBoundaryType boundary) {
    const int length = static_cast<int>(text.size());
    if (offset < 0 || offset > length) {
        return kNoSpan;
    }
    if (isWholeText(boundary)) {
        return {0, length};
    }
    const bool words = boundary == QAccessible::WordBoundary;
    if (offset == length && (!words || length == 0)) {
        return {length, length};
    }
    const QList<int> at = stops(text, words ? QTextLayout::SkipWords : QTextLayout::SkipCharacters);
    // The last stop at or before offset that starts something (the end starts nothing).
    qsizetype index = at.size() - 2;
    while (index > 0 && at[index] > offset) {
        --index;
    }
    return {at[index], at[index + 1]};
}

TextSpan spanBefore(const QString& text, int offset, QAccessible::TextBoundaryType boundary) {
    const TextSpan here = spanAt(text, offset, boundary);
    if (here == kNoSpan) {
        return kNoSpan;
    }
    if (here.start == 0) {
        return {0, 0};
    }
    return spanAt(text, here.start - 1, boundary);
}

TextSpan spanAfter(const QString& text, int offset, QAccessible::TextBoundaryType boundary) {
    const TextSpan here = spanAt(text, offset, boundary);
    const int length = static_cast<int>(text.size());
    if (here == kNoSpan) {
        return kNoSpan;
    }
    if (here.end >= length) {
        return {length, length};
    }
    return spanAt(text, here.end, boundary);
}
