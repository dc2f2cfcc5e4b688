// Draws one row of the results list: a message in the text colour, or a device link in the
// link colour, underlined while the pointer is over it, with a focus ring around its text;
// a row of an earlier scan in its own colour dimmed towards the list (OwnColours::rowText).
// It knows only the index and the option the view hands it.
#pragma once

#include <QStyledItemDelegate>

class ResultRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit ResultRowDelegate(QObject* parent = nullptr);

    // Where a row's text is drawn inside the row's rectangle: at the leading edge, as wide
    // as the text (at most the row, when it is elided). Drawing, hit tests and the focus
    // ring all use it.
    static QRect textRect(const QRect& rowRect, const QString& text, const QFontMetrics& metrics,
                          Qt::LayoutDirection direction);

    // Whether a row's text is wider than the row leaves room for: it is then drawn cut
    // short with "…" (its full text is in its tooltip and its accessible name).
    static bool isElided(const QRect& rowRect, const QString& text, const QFontMetrics& metrics);

    // What a row's tooltip says: its full text where it is cut short, and the earlier scan
    // it came from; empty when neither applies.
    static QString toolTip(const QModelIndex& index, const QRect& rowRect,
                           const QFontMetrics& metrics);

    // Every row has the same height, whatever its text, so an empty message still shows.
    static int rowHeight(const QFontMetrics& metrics);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The row's tooltip (see toolTip) where it has one.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
};
