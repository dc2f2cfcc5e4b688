// Keeps the newest row in view: the scroll range only grows once the layout has run, so
// the view moves to the end when the range changes after an append.
#include "resultslist.h"

#include <QScrollBar>
#include <QVBoxLayout>

namespace {

constexpr int kSmallHeight = 60;

}

ResultsList::ResultsList(QWidget* parent)
    : QScrollArea(parent), box(new QWidget), rows(new QVBoxLayout(box)) {
    setObjectName(QStringLiteral("scrollArea"));
    box->setObjectName(QStringLiteral("resultsBox"));
    rows->setContentsMargins(6, 6, 6, 6);
    rows->addStretch(1);
    setWidget(box);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFocusPolicy(Qt::NoFocus); // Tab goes from the button straight to the rows
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (followEnd) {
            verticalScrollBar()->setValue(max);
        }
    });
}

void ResultsList::clearRows() {
    while (rows->count() > 1) {
        QLayoutItem* item = rows->takeAt(0);
        delete item->widget();
        delete item;
    }
    verticalScrollBar()->setValue(0);
}

void ResultsList::appendRow(QWidget* row) {
    rows->insertWidget(rows->count() - 1, row);
    followEnd = true;
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
}

int ResultsList::rowCount() const {
    return rows->count() - 1;
}

QWidget* ResultsList::row(int index) const {
    return index >= 0 && index < rowCount() ? rows->itemAt(index)->widget() : nullptr;
}

// Rows never make the window grow: the list asks for little room of its own.
QSize ResultsList::sizeHint() const {
    return {QScrollArea::sizeHint().width(), kSmallHeight};
}

QSize ResultsList::minimumSizeHint() const {
    return {QScrollArea::minimumSizeHint().width(), kSmallHeight};
}
