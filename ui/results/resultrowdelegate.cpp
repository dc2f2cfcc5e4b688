// Row painting for the results list; the text rectangle here is the one the list hit-tests.
#include "resultrowdelegate.h"

#include "ui/common/owncolours.h"
#include "ui/results/resultsmodel.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace {

constexpr int kSideMargin = 6;
constexpr int kVerticalPadding = 3;
constexpr int kFocusGap = 2;

// The colour of a row's text: links from the link colour, other lines from the text
// colour, a row of an earlier scan dimmed from its own (OwnColours::rowText).
QColor textColour(const QStyleOptionViewItem& option, const QModelIndex& index) {
    return OwnColours::rowText(option.palette, index.data(ResultsModel::DeviceRole).toBool(),
                               index.data(ResultsModel::EarlierScanRole).toBool());
}

} // namespace

ResultRowDelegate::ResultRowDelegate(QObject* parent) : QStyledItemDelegate(parent) {}

QRect ResultRowDelegate::textRect(const QRect& rowRect, const QString& text,
                                  const QFontMetrics& metrics, Qt::LayoutDirection direction) {
    const QRect area = rowRect.adjusted(kSideMargin, 0, -kSideMargin, 0);
    const int width = std::min(metrics.horizontalAdvance(text), area.width());
    return QStyle::alignedRect(direction, Qt::AlignLeading | Qt::AlignVCenter,
                               QSize(std::max(width, 0), metrics.height()), area);
}

bool ResultRowDelegate::isElided(const QRect& rowRect, const QString& text,
                                 const QFontMetrics& metrics) {
    return metrics.horizontalAdvance(text) > rowRect.width() - 2 * kSideMargin;
}

int ResultRowDelegate::rowHeight(const QFontMetrics& metrics) {
    return metrics.height() + 2 * kVerticalPadding;
}

void ResultRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    const QString text = index.data(Qt::DisplayRole).toString();
    const bool device = index.data(ResultsModel::DeviceRole).toBool();
    const QColor colour = textColour(option, index);

    QFont font = option.font;
    // The view marks a row hovered only while the pointer is over a device's text.
    font.setUnderline(device && option.state.testFlag(QStyle::State_MouseOver));
    const QRect where = textRect(option.rect, text, option.fontMetrics, option.direction);

    painter->save();
    painter->setFont(font);
    painter->setPen(colour);
    painter->setClipRect(option.rect);
    // The row stands at the leading edge, but its text reads in its own direction: an
    // address and a model name stay in their order in a right-to-left layout.
    painter->setLayoutDirection(Qt::LayoutDirectionAuto);
    // One line always; a text too wide for the row ends in "…" (in its own direction).
    const QString shown = isElided(option.rect, text, option.fontMetrics)
                              ? QFontMetrics(font).elidedText(text, Qt::ElideRight, where.width())
                              : text;
    painter->drawText(where, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    if (option.state.testFlag(QStyle::State_HasFocus)) {
        // The ring takes the colour of the window's own text, apart from the background.
        painter->setPen(QPen(OwnColours::rowFocusRing(option.palette), 1, Qt::DotLine));
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(where.adjusted(-kFocusGap, -1, kFocusGap, 0));
    }
    painter->restore();
}

QString ResultRowDelegate::toolTip(const QModelIndex& index, const QRect& rowRect,
                                   const QFontMetrics& metrics) {
    if (!index.isValid()) {
        return {};
    }
    QStringList lines;
    const QString text = index.data(Qt::DisplayRole).toString();
    if (isElided(rowRect, text, metrics)) {
        lines.append(text);
    }
    const QString scan = index.data(Qt::ToolTipRole).toString();
    if (!scan.isEmpty()) {
        lines.append(scan);
    }
    return lines.join(QLatin1Char('\n'));
}

QSize ResultRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    return {0, rowHeight(option.fontMetrics)};
}

bool ResultRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const QString tip = toolTip(index, option.rect, option.fontMetrics);
    if (!tip.isEmpty()) {
        QToolTip::showText(event->globalPos(), tip, view->viewport(), option.rect);
    } else {
        QToolTip::hideText();
    }
    return true;
}
