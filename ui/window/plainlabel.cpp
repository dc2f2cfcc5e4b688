// Plain-text label settings for the labels that show text in the window.
#include "plainlabel.h"

#include "ui/common/leadingedge.h"

#include <QLabel>

void makePlainLabel(QLabel* label) {
    label->setTextFormat(Qt::PlainText);
    LeadingEdge::apply(label, Qt::AlignVCenter);
    label->setWordWrap(false);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
}

QLabel* newPlainLabel(const QString& text) {
    auto* label = new QLabel;
    makePlainLabel(label);
    label->setText(text);
    return label;
}
