// Paints the validation mark inside the entry and the error border while it is unfocused.
#include "subnetentry.h"

#include "ui/common/accessiblefactory.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QCompleter>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QStandardItemModel>
#include <QToolButton>

namespace {

constexpr int kMarkSize = 16;
constexpr int kDarkBelowLightness = 128;
constexpr qreal kBorderWidth = 1.5;

bool isDark(const QPalette& palette) {
    return palette.color(QPalette::Base).lightness() < kDarkBelowLightness;
}

// Green and red that stand out at least 3:1 from the entry's background, whether the
// palette is light or dark.
QColor validColour(const QPalette& palette) {
    return isDark(palette) ? QColor(0x56, 0xd3, 0x64) : QColor(0x1a, 0x7f, 0x37);
}

QColor errorColour(const QPalette& palette) {
    return isDark(palette) ? QColor(0xff, 0x7b, 0x72) : QColor(0xc5, 0x22, 0x1f);
}

// Draws the mark at two scales so it stays sharp on high-density screens.
QIcon markIcon(bool ok, const QColor& colour) {
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(kMarkSize * scale, kMarkSize * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF disc(1, 1, kMarkSize - 2, kMarkSize - 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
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
            painter.drawPoint(QPointF(8, 11.5));
        }
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The mark is drawn by a tool button the entry makes for its action. It only shows the
// entry's state, so to assistive technology it is a named picture with nothing to press.
QAccessibleInterface* markAccessibleFactory(const QString&, QObject* object) {
    auto* button = qobject_cast<QToolButton*>(object);
    if (button != nullptr && qobject_cast<SubnetEntry*>(button->parentWidget()) != nullptr) {
        return new QAccessibleWidget(button, QAccessible::Graphic);
    }
    return nullptr;
}

constexpr int kPrefixRole = Qt::UserRole + 1;
constexpr int kScannedRole = Qt::UserRole + 2;

} // namespace

SubnetEntry::SubnetEntry(QWidget* parent)
    : QLineEdit(parent), mark(new QAction(this)), offered(new QStandardItemModel(this)),
      completions(new QCompleter(offered, this)) {
    installAccessibleFactoryOnce<markAccessibleFactory>();
    // The list shows "prefix — where"; what is matched and inserted is the prefix alone.
    completions->setCompletionRole(kPrefixRole);
    completions->setCompletionMode(QCompleter::PopupCompletion);
    completions->setFilterMode(Qt::MatchStartsWith);
    completions->popup()->setObjectName(QStringLiteral("prefixPopup"));
    completions->popup()->setAccessibleName(tr("Networks of this computer"));
    setCompleter(completions);
    addAction(mark, QLineEdit::TrailingPosition);
    markButton = findChild<QToolButton*>();
    if (markButton != nullptr) {
        markButton->setFocusPolicy(Qt::NoFocus);
    }
    connect(this, &QLineEdit::textChanged, this, [this] { validate(); });
}

void SubnetEntry::offerPrefixes(const QList<OfferedPrefix>& prefixes) {
    for (const OfferedPrefix& entry : prefixes) {
        auto* item = new QStandardItem(tr("%1 \u2014 %2").arg(entry.prefix, entry.interface));
        item->setData(entry.prefix, kPrefixRole);
        item->setEditable(false);
        offered->appendRow(item);
    }
}

void SubnetEntry::markScanned(const QString& prefix) {
    for (int row = 0; row < offered->rowCount(); ++row) {
        QStandardItem* item = offered->item(row);
        if (item->data(kPrefixRole).toString() != prefix) {
            continue;
        }
        if (!item->data(kScannedRole).toBool()) {
            item->setText(tr("%1, scanned").arg(item->text()));
            item->setData(true, kScannedRole);
        }
        return;
    }
    auto* item = new QStandardItem(tr("%1 \u2014 scanned").arg(prefix));
    item->setData(prefix, kPrefixRole);
    item->setData(true, kScannedRole);
    item->setEditable(false);
    offered->appendRow(item);
}

void SubnetEntry::keyPressEvent(QKeyEvent* event) {
    // Down opens the whole list, whatever the entry holds.
    if (event->key() == Qt::Key_Down && event->modifiers() == Qt::NoModifier &&
        !completions->popup()->isVisible() && offered->rowCount() > 0) {
        completions->setCompletionPrefix(QString());
        completions->complete();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SubnetEntry::attachValidator(Validator check) {
    validator = std::move(check);
    validate();
}

std::optional<QString> SubnetEntry::validate() {
    const std::optional<QString> error = validator ? validator(text()) : std::nullopt;
    const bool nowValid = !error;
    // The colour tells the verdict and the palette apart, so an edit that changes neither
    // leaves the mark and its name as they are.
    const QColor colour = nowValid ? validColour(palette()) : errorColour(palette());
    if (colour != markColour) {
        markColour = colour;
        mark->setIcon(markIcon(nowValid, colour));
        setAccessibleDescription(nowValid ? QString() : tr("Invalid subnet"));
        if (markButton != nullptr) {
            markButton->setAccessibleName(nowValid ? tr("Valid subnet") : tr("Invalid subnet"));
        }
    }
    if (nowValid != valid) {
        valid = nowValid;
        update();
    }
    return error;
}

void SubnetEntry::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (valid || hasFocus()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(errorColour(palette()), kBorderWidth));
    painter.setBrush(Qt::NoBrush);
    const qreal inset = kBorderWidth / 2;
    painter.drawRoundedRect(QRectF(rect()).adjusted(inset, inset, -inset, -inset), 3, 3);
}

void SubnetEntry::focusInEvent(QFocusEvent* event) {
    QLineEdit::focusInEvent(event);
    update();
}

void SubnetEntry::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    update();
}

void SubnetEntry::changeEvent(QEvent* event) {
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) {
        validate(); // the mark's colour follows the palette
    }
}
