// Where characters, words and lines of a one-line entry's text begin and end.
#pragma once

#include <QAccessible>
#include <QString>

// A stretch of text by offsets: start inclusive, end exclusive.
struct TextSpan {
    int start = 0;
    int end = 0;
    bool operator==(const TextSpan&) const = default;
};

// The character, word or line at offset in text (0 <= offset <= its length), as assistive
// technology asks for it. A character is a grapheme; there is none at the end of the text,
// which gives the empty span there. A word runs from where the entry's Ctrl+Left stops to
// where Ctrl+Right stops, so its text takes the spaces after it; at the end of the text it
// is the last word. Sentence, paragraph, line and "no boundary" are the whole text, which
// is one line. Offsets outside the text give { -1, -1 }.
TextSpan spanAt(const QString& text, int offset, QAccessible::TextBoundaryType boundary);

// The span of the same kind just before, or just after, the one at offset; an empty span at
// the start, or at the end, of the text when there is none.
TextSpan spanBefore(const QString& text, int offset, QAccessible::TextBoundaryType boundary);
TextSpan spanAfter(const QString& text, int offset, QAccessible::TextBoundaryType boundary);
