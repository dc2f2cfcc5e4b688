// Paints the validation mark inside the entry and the error border while it is unfocused.
#include "subnetentry.h"

#include <QAction>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace {

// Judges the text with the attached validator and shows the outcome as an icon, an accessible
// description and a border. Text changes and attaching a validator both lead to validate, which
// stores the outcome in a flag. Painting reads that flag and does not run the validator again.
const QColor kValidColor(0x2e, 0x9d, 0x4b);
const QColor kErrorColor(0xd9, 0x30, 0x25);
constexpr int kMarkSize = 16;
constexpr qreal kBorderWidth = 1.5;

// Draws the mark at two scales so it stays sharp on high-density screens.
QIcon markIcon(bool ok) {
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(kMarkSize * scale, kMarkSize * scale);
        // At scale 2 the 32-pixel pixmap still measures 16 units to the painter, so the
        // coordinates below serve both sizes.
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF disc(1, 1, kMarkSize - 2, kMarkSize - 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ok ? kValidColor : kErrorColor);
        painter.drawEllipse(disc);
        painter.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (ok) {
            QPainterPath tick;
            tick.moveTo(4.5, 8.5);
            tick.lineTo(7, 11);
            tick.lineTo(11.5, 5.5);
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(tick);
        } else {
            painter.drawLine(QPointF(8, 4.5), QPointF(8, 9));
            // The round cap turns this single point into a dot 2 units wide.
            painter.drawPoint(QPointF(8, 11.5));
        }
        // Painting must end before the icon takes its copy of the pixmap.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

SubnetEntry::SubnetEntry(QWidget* parent) : QLineEdit(parent), mark(new QAction(this)) {
    addAction(mark, QLineEdit::TrailingPosition);
    // This signal also fires when code sets the text, not just when the user types.
    connect(this, &QLineEdit::textChanged, this, [this] { validate(); });
}

void SubnetEntry::attachValidator(Validator check) {
    validator = std::move(check);
    // Judges the text already in the entry instead of waiting for the next edit.
    validate();
}

std::optional<QString> SubnetEntry::validate() {
    // Without a validator any text counts as valid.
    const std::optional<QString> error = validator ? validator(text()) : std::nullopt;
    const bool nowValid = !error;
    // Drawn on the first call, then shared by every entry.
    static const QIcon validIcon = markIcon(true);
    static const QIcon errorIcon = markIcon(false);
    mark->setIcon(nowValid ? validIcon : errorIcon);
    setAccessibleDescription(nowValid ? QString() : tr("Invalid subnet"));
    // Going from one invalid text to another neither repaints the border nor emits the signal.
    if (nowValid != valid) {
        valid = nowValid;
        update();
        emit validityChanged(valid);
    }
    return error;
}

void SubnetEntry::paintEvent(QPaintEvent* event) {
    // The base paints first, or it would cover the border.
    QLineEdit::paintEvent(event);
    if (valid || hasFocus()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(kErrorColor, kBorderWidth));
    painter.setBrush(Qt::NoBrush);
    // A pen straddles its path, so an inset of 0.75 keeps the whole 1.5 width inside the widget.
    const qreal inset = kBorderWidth / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 3, 3);
}

void SubnetEntry::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    // The border depends on focus, so gaining or losing it needs a repaint.
    update();
}

void SubnetEntry::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    update();
}
