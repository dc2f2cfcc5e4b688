// Draws focus rings and progress tracks in colours the contrast rule chooses.
#include "contraststyle.h"

#include "ui/common/contrast.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOption>

namespace {

// Fusion's edges: a line edit's outline, a button's outline and the light line inside it.
constexpr int kFusionLineEditEdge = 1;
constexpr int kFusionButtonEdge = 2;
// Fusion draws a button's face lighter than the palette's button colour, by up to this
// factor along its top edge (most in dark palettes).
constexpr int kFusionFaceLighter = 150;
// Fusion outlines a progress bar's groove in the window colour darkened by this factor.
constexpr int kFusionOutlineDarker = 140;

// A ring of the given colour just inside rect.
void drawRing(QPainter* painter, const QRect& rect, const QColor& colour) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    QPen pen(colour, ContrastStyle::kFocusRingWidth);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    const qreal inset = ContrastStyle::kFocusRingWidth / 2.0;
    painter->drawRect(QRectF(rect).adjusted(inset, inset, -inset, -inset));
    painter->restore();
}

// Within a control's outline (and a button's light inner edge), so that every pixel of the
// ring changes from the control's own face when focus arrives, and the outline still
// shows around it.
QRect inside(const QRect& rect, int edge) {
    return rect.adjusted(edge, edge, -edge, -edge);
}

} // namespace

ContrastStyle::ContrastStyle(const QString& key) : QProxyStyle(key) {}

bool ContrastStyle::isFusion() const {
    return baseStyle()->name().compare(QLatin1String("fusion"), Qt::CaseInsensitive) == 0;
}

void ContrastStyle::polish(QPalette& palette) {
    QProxyStyle::polish(palette);
    palette = withEnoughContrast(palette);
}

void ContrastStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                                  QPainter* painter, const QWidget* widget) const {
    if (!isFusion()) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const QPalette& palette = option->palette;
    switch (element) {
    case PE_FrameFocusRect: {
        // As Fusion: only once the keyboard has moved focus, never for a click.
        if (!(option->state & State_KeyboardFocusChange)) {
            return;
        }
        QList<QColor> around{palette.color(QPalette::Window), palette.color(QPalette::Button),
                             palette.color(QPalette::Base)};
        const auto* focus = qstyleoption_cast<const QStyleOptionFocusRect*>(option);
        if (focus != nullptr && focus->backgroundColor.isValid()) {
            around << focus->backgroundColor;
        }
        drawRing(painter, option->rect, focusRingColour(palette, around));
        return;
    }
    case PE_PanelButtonCommand:
        // Fusion shows a button's focus only by recolouring its 1-pixel outline.
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if ((option->state & State_HasFocus) != 0 &&
            (option->state & State_KeyboardFocusChange) != 0) {
            const QColor face = palette.color(QPalette::Button);
            drawRing(painter, inside(option->rect, kFusionButtonEdge),
                     focusRingColour(palette, {palette.color(QPalette::Window), face,
                                               face.lighter(kFusionFaceLighter)}));
        }
        return;
    case PE_PanelLineEdit:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if ((option->state & State_HasFocus) != 0) {
            const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
            if (frame != nullptr && frame->lineWidth > 0) {
                drawRing(painter, inside(option->rect, kFusionLineEditEdge),
                         focusRingColour(palette, {palette.color(QPalette::Window),
                                                   palette.color(QPalette::Base)}));
            }
        }
        return;
    case PE_Frame:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        // A list shows it has focus all round its edge, whether or not a row is current.
        if ((option->state & State_HasFocus) != 0 &&
            qobject_cast<const QAbstractItemView*>(widget) != nullptr) {
            drawRing(painter, option->rect,
                     focusRingColour(palette, {palette.color(QPalette::Window),
                                               palette.color(QPalette::Base)}));
        }
        return;
    default:
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void ContrastStyle::drawControl(ControlElement element, const QStyleOption* option,
                                QPainter* painter, const QWidget* widget) const {
    QProxyStyle::drawControl(element, option, painter, widget);
    if (element != CE_ProgressBarGroove || !isFusion()) {
        return;
    }
    // Fusion outlines the groove, filled with the base colour, in a shade of the window's
    // colour; where that shade is too faint on either (a list may be drawn on both), the
    // outline is drawn again in one that is not, over the same path.
    const QPalette& palette = option->palette;
    const QColor outline = palette.color(QPalette::Window).darker(kFusionOutlineDarker);
    const QColor track =
        withContrast(outline, {palette.color(QPalette::Base), palette.color(QPalette::Window)},
                     kControlContrast);
    if (track == outline) {
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->translate(0.5, 0.5);
    painter->setPen(track);
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(QRectF(option->rect).adjusted(0, 0, -1, -1), 2, 2);
    painter->restore();
}
