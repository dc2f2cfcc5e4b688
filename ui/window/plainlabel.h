// The one way this program shows data in a label: plain text, never rich text.
#pragma once

class QLabel;
class QString;

// Sets label to show its text as plain text, aligned to the leading edge of the layout
// direction (also for text that reads the other way), unwrapped and not selectable.
void makePlainLabel(QLabel* label);

// A new plain label with text, ready to be placed in a layout.
QLabel* newPlainLabel(const QString& text);
