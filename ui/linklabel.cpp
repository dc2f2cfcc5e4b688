// Hover, click and keyboard handling of link rows, and how they present themselves to
// assistive technology (as links named by their text).
#include "linklabel.h"

#include "plainlabel.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <iostream>

namespace {

class LinkLabelAccessible : public QAccessibleWidget {
public:
    explicit LinkLabelAccessible(LinkLabel* link) : QAccessibleWidget(link, QAccessible::Link) {
        addControllingSignal(QStringLiteral("linkActivated(QString)"));
    }

    QString text(QAccessible::Text t) const override {
        const auto* link = static_cast<const LinkLabel*>(widget());
        switch (t) {
        case QAccessible::Name:
            return link->text();
        case QAccessible::Value:
            return link->url().toString();
        default:
            return QAccessibleWidget::text(t);
        }
    }

    QStringList actionNames() const override { return {pressAction()}; }

    void doAction(const QString& action) override {
        if (action == pressAction()) {
            static_cast<LinkLabel*>(widget())->activate();
        }
    }
};

QAccessibleInterface* linkLabelAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("LinkLabel") && object && object->isWidgetType()) {
        return new LinkLabelAccessible(static_cast<LinkLabel*>(object));
    }
    return nullptr;
}

void installAccessibilityOnce() {
    static const bool installed = [] {
        QAccessible::installFactory(linkLabelAccessibleFactory);
        return true;
    }();
    (void)installed;
}

} // namespace

LinkLabel::LinkLabel(const QString& text, const QUrl& url, QWidget* parent)
    : QLabel(parent), target(url) {
    installAccessibilityOnce();
    makePlainLabel(this);
    setText(text);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    applyLinkColour();
}

QRect LinkLabel::textRect() const {
    const QRect area = contentsRect();
    const int width = std::min(fontMetrics().horizontalAdvance(text()), area.width());
    return QStyle::alignedRect(layoutDirection(), Qt::AlignLeading | Qt::AlignVCenter,
                               QSize(width, fontMetrics().height()), area);
}

void LinkLabel::activate() {
    if (target.isEmpty()) {
        return;
    }
    if (!QDesktopServices::openUrl(target)) {
        std::cerr << "Failed to open url " << target.toString().toStdString()
                  << ": the desktop has no application that accepted it" << std::endl;
    }
}

void LinkLabel::setHovered(bool over) {
    if (over == hovered) {
        return;
    }
    hovered = over;
    QFont f = font();
    f.setUnderline(over);
    setFont(f);
    if (over) {
        setCursor(Qt::PointingHandCursor);
    } else {
        unsetCursor();
    }
}

void LinkLabel::applyLinkColour() {
    QPalette p = palette();
    p.setColor(QPalette::WindowText, p.color(QPalette::Link));
    setPalette(p);
}

void LinkLabel::mouseMoveEvent(QMouseEvent* event) {
    setHovered(textRect().contains(event->position().toPoint()));
    QLabel::mouseMoveEvent(event);
}

void LinkLabel::mousePressEvent(QMouseEvent* event) {
    pressedOnText =
        event->button() == Qt::LeftButton && textRect().contains(event->position().toPoint());
    if (pressedOnText) {
        setFocus(Qt::MouseFocusReason);
    }
    event->accept();
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    const bool click = pressedOnText && event->button() == Qt::LeftButton &&
                       textRect().contains(event->position().toPoint());
    pressedOnText = false;
    event->accept();
    if (click) {
        activate();
    }
}

void LinkLabel::leaveEvent(QEvent* event) {
    setHovered(false);
    QLabel::leaveEvent(event);
}

void LinkLabel::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && !event->isAutoRepeat()) {
        activate();
        event->accept();
        return;
    }
    QLabel::keyPressEvent(event);
}

void LinkLabel::paintEvent(QPaintEvent* event) {
    QLabel::paintEvent(event);
    if (!hasFocus()) {
        return;
    }
    QPainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = textRect().adjusted(-1, 0, 1, 0);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

void LinkLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::PaletteChange ||
        event->type() == QEvent::ApplicationPaletteChange) {
        // Follow theme changes, but not the change this widget just made itself.
        const QPalette p = palette();
        if (p.color(QPalette::WindowText) != p.color(QPalette::Link)) {
            applyLinkColour();
        }
    }
    QLabel::changeEvent(event);
}
