// Plain-text label settings shared by the window's label, message rows and link rows.
#include "plainlabel.h"

#include <QLabel>

void makePlainLabel(QLabel* label) {
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
}

QLabel* newPlainLabel(const QString& text) {
    auto* label = new QLabel;
    makePlainLabel(label);
    label->setText(text);
    return label;
}
