// Layout, placement and input handling of the in-window information panel.
#include "infopanel.h"

#include "ui/common/accessiblefactory.h"
#include "ui/common/leadingedge.h"
#include "ui/common/spaceonly.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFrame>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QColor kShade(0, 0, 0, 90);
constexpr int kPanelMargin = 18;
constexpr int kMinTextWidth = 160;

// To assistive technology a panel is a dialog named by its title and described by its
// message, so a screen reader reads both when the panel takes the keyboard.
QAccessibleInterface* panelAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("InfoPanel") && object && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Dialog);
    }
    return nullptr;
}

constexpr const char* kPanelHost = "nfPanelHost";

// A scroll area that asks for the whole height of its text at a given width, so that the
// panel is as tall as its message when the window has room, and scrolls when it has not.
// The height is the text's beside a scroll bar, so that a bar shown once, while the
// panel was still being laid out, never makes the text need the bar for good.
class MessageScroll : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        const int bar = verticalScrollBar()->sizeHint().width();
        return widget()->heightForWidth(width - 2 * frameWidth() - bar) + 2 * frameWidth();
    }
    QSize sizeHint() const override {
        return {QScrollArea::sizeHint().width(), heightForWidth(QScrollArea::sizeHint().width())};
    }
    QSize minimumSizeHint() const override { return {0, 0}; }
};

// The widget panels are shown over: while panels are open, assistive technology finds only
// them there, as behind a modal dialog; otherwise all of its children.
class PanelHostAccessible : public QAccessibleWidget {
public:
    explicit PanelHostAccessible(QWidget* host) : QAccessibleWidget(host) {}

    int childCount() const override {
        const QList<InfoPanel*> panels = InfoPanel::panelsOver(widget());
        return panels.isEmpty() ? QAccessibleWidget::childCount() : static_cast<int>(panels.size());
    }
    QAccessibleInterface* child(int index) const override {
        const QList<InfoPanel*> panels = InfoPanel::panelsOver(widget());
        if (panels.isEmpty()) {
            return QAccessibleWidget::child(index);
        }
        return index >= 0 && index < panels.size()
                   ? QAccessible::queryAccessibleInterface(panels[index])
                   : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        const QList<InfoPanel*> panels = InfoPanel::panelsOver(widget());
        if (panels.isEmpty()) {
            return QAccessibleWidget::indexOfChild(child);
        }
        for (qsizetype i = 0; i < panels.size(); ++i) {
            if (child != nullptr && child->object() == panels[i]) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }
};

QAccessibleInterface* panelHostFactory(const QString&, QObject* object) {
    if (object != nullptr && object->isWidgetType() && object->property(kPanelHost).toBool()) {
        return new PanelHostAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

} // namespace

void InfoPanel::makeHost(QWidget* host) {
    installAccessibleFactoryOnce<panelHostFactory>();
    host->setProperty(kPanelHost, true);
}

void InfoPanel::announceBehind(QWidget* host, bool hidden) {
    if (!QAccessible::isActive()) {
        return;
    }
    for (QWidget* behind : host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (qobject_cast<InfoPanel*>(behind) == nullptr && behind->isVisible()) {
            QAccessibleEvent event(behind,
                                   hidden ? QAccessible::ObjectHide : QAccessible::ObjectShow);
            QAccessible::updateAccessibility(&event);
        }
    }
}

InfoPanel* InfoPanel::show(QWidget* host, const QString& title, const QString& message) {
    const QList<InfoPanel*> below = panelsOver(host);
    const QPointer<QWidget> focusBefore = below.isEmpty()
                                              ? QPointer<QWidget>(QApplication::focusWidget())
                                              : below.last()->focusBefore;
    auto* info = new InfoPanel(host, title, message);
    info->focusBefore = focusBefore;
    info->QWidget::show();
    info->raise();
    info->ok->setFocus(Qt::OtherFocusReason);
    if (below.isEmpty()) {
        announceBehind(host, true);
    }
    return info;
}

QList<InfoPanel*> InfoPanel::panelsOver(QWidget* host) {
    QList<InfoPanel*> panels;
    for (QObject* child : host->children()) {
        auto* panel = qobject_cast<InfoPanel*>(child);
        if (panel != nullptr && !panel->closing) {
            panels.append(panel);
        }
    }
    return panels;
}

// Closing the top panel hands the keyboard to the panel below, and closing the last one
// gives it back to what had it before the first opened.
void InfoPanel::closeEvent(QCloseEvent* event) {
    closing = true;
    const QList<InfoPanel*> remaining = panelsOver(parentWidget());
    if (!remaining.isEmpty()) {
        remaining.last()->ok->setFocus(Qt::OtherFocusReason);
    } else {
        announceBehind(parentWidget(), false);
        if (focusBefore) {
            focusBefore->setFocus(Qt::OtherFocusReason);
        } else {
            parentWidget()->window()->setFocus(Qt::OtherFocusReason);
        }
    }
    QWidget::closeEvent(event);
}

// While panels are shown, the keyboard belongs to the top one: focus that lands on
// anything else in the window (a widget behind a shade, or a lower panel) goes back to it.
// Menus and other windows keep theirs.
void InfoPanel::keepFocusInFront(QWidget* now) {
    if (closing || now == nullptr || now == this || !parentWidget()->isAncestorOf(now)) {
        return;
    }
    const QList<InfoPanel*> panels = panelsOver(parentWidget());
    if (panels.isEmpty() || panels.last() != this || isAncestorOf(now)) {
        return;
    }
    ok->setFocus(Qt::OtherFocusReason);
}

InfoPanel::InfoPanel(QWidget* host, const QString& title, const QString& message)
    : QWidget(host), frame(new QFrame(this)), titleLabel(new QLabel(frame)),
      messageLabel(new QLabel(frame)) {
    installAccessibleFactoryOnce<panelAccessibleFactory>();
    setAttribute(Qt::WA_DeleteOnClose);
    setFocusPolicy(Qt::StrongFocus); // holds the keyboard so nothing behind the shade gets it
    setObjectName(QStringLiteral("infoPanel"));
    setAccessibleName(title);
    setAccessibleDescription(message);

    frame->setObjectName(QStringLiteral("infoPanelFrame"));
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setFrameShadow(QFrame::Raised);
    frame->setAutoFillBackground(true);
    frame->setBackgroundRole(QPalette::Window);

    titleLabel->setObjectName(QStringLiteral("infoTitle"));
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setText(title);
    QFont bold = titleLabel->font();
    bold.setBold(true);
    titleLabel->setFont(bold);
    LeadingEdge::apply(titleLabel, Qt::AlignTop);

    messageLabel->setObjectName(QStringLiteral("infoMessage"));
    messageLabel->setTextFormat(Qt::PlainText);
    messageLabel->setText(message);
    messageLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    messageLabel->setWordWrap(true);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, frame);
    buttons->setCenterButtons(true);
    ok = buttons->button(QDialogButtonBox::Ok);
    ok->setIcon(QIcon()); // a plain "OK", as on every desktop
    ok->setAutoDefault(false);
    ok->setDefault(false);
    ok->setFocusPolicy(Qt::StrongFocus);
    connect(ok, &QPushButton::clicked, this, &QWidget::close);
    ok->installEventFilter(this); // its scrolling keys scroll the message
    SpaceOnly::apply(ok);         // only a click or Space closes the panel

    // In a window too small for the whole message, the message scrolls; the title and
    // the button stay in view.
    messageScroll = new MessageScroll(frame);
    messageScroll->setObjectName(QStringLiteral("infoMessageScroll"));
    messageScroll->setFrameShape(QFrame::NoFrame);
    messageScroll->setWidgetResizable(true);
    messageScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    messageScroll->setFocusPolicy(Qt::NoFocus);
    messageScroll->viewport()->setBackgroundRole(QPalette::Window);
    messageScroll->setWidget(messageLabel);

    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(kPanelMargin, kPanelMargin, kPanelMargin, kPanelMargin);
    layout->setSpacing(12);
    layout->addWidget(titleLabel);
    layout->addWidget(messageScroll, 1);
    layout->addWidget(buttons);

    host->installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this,
            [this](QWidget*, QWidget* now) { keepFocusInFront(now); });
    place();
}

QString InfoPanel::title() const {
    return titleLabel->text();
}

QString InfoPanel::message() const {
    return messageLabel->text();
}

int InfoPanel::panelWidthFor(int windowWidth) const {
    const QFontMetrics metrics = messageLabel->fontMetrics();
    int longest = std::max(kMinTextWidth, titleLabel->sizeHint().width());
    for (const QString& line : messageLabel->text().split(QLatin1Char('\n'))) {
        longest = std::max(longest, metrics.horizontalAdvance(line));
    }
    const int wanted = longest + 2 * kPanelMargin + 2 * frame->frameWidth() + 2;
    const int cap = std::min(kMaxWidth, static_cast<int>(windowWidth * kMaxWindowShare));
    return std::min(wanted, cap);
}

// Covers the host and centres the panel in it; runs again whenever the host is resized.
void InfoPanel::place() {
    QWidget* host = parentWidget();
    setGeometry(host->rect());
    const int width = panelWidthFor(host->window()->width());
    frame->setFixedWidth(width);
    // The height the whole message needs at this width; the message scrolls in less.
    const int height = frame->layout()->totalHeightForWidth(width);
    frame->setFixedHeight(std::min(height, host->height()));
    frame->move((host->width() - width) / 2, (host->height() - frame->height()) / 2);
}

bool InfoPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    if (watched == ok && event->type() == QEvent::KeyPress &&
        scrollMessage(static_cast<QKeyEvent*>(event))) {
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// The panel's one stop is its button, so the message scrolls from there: what a keyboard
// user needs in a window too small for the whole text.
bool InfoPanel::scrollMessage(const QKeyEvent* event) {
    if (event->modifiers() != Qt::NoModifier && event->modifiers() != Qt::KeypadModifier) {
        return false;
    }
    QScrollBar* bar = messageScroll->verticalScrollBar();
    switch (event->key()) {
    case Qt::Key_Up:
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        return true;
    case Qt::Key_Down:
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        return true;
    case Qt::Key_PageUp:
        bar->triggerAction(QAbstractSlider::SliderPageStepSub);
        return true;
    case Qt::Key_PageDown:
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        return true;
    case Qt::Key_Home:
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        return true;
    case Qt::Key_End:
        bar->triggerAction(QAbstractSlider::SliderToMaximum);
        return true;
    default:
        return false;
    }
}

// Tab and Shift+Tab stay inside the panel, whose only stop is its button.
bool InfoPanel::focusNextPrevChild(bool) {
    ok->setFocus(Qt::TabFocusReason);
    return true;
}

void InfoPanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), kShade);
}

// Scrolling keys scroll the message; Escape, Return and every other key do nothing; Tab is
// handled before it gets here.
void InfoPanel::keyPressEvent(QKeyEvent* event) {
    scrollMessage(event);
    event->accept();
}

// A click on the shade does nothing and reaches nothing behind it.
void InfoPanel::mousePressEvent(QMouseEvent* event) {
    event->accept();
}
