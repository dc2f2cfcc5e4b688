// Layout, placement and input handling of the in-window information panel.
#include "infopanel.h"

#include "ui/common/accessiblefactory.h"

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

} // namespace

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
    } else if (focusBefore) {
        focusBefore->setFocus(Qt::OtherFocusReason);
    } else {
        parentWidget()->window()->setFocus(Qt::OtherFocusReason);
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
    titleLabel->setAlignment(Qt::AlignLeading | Qt::AlignTop);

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

    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(kPanelMargin, kPanelMargin, kPanelMargin, kPanelMargin);
    layout->setSpacing(12);
    layout->addWidget(titleLabel);
    layout->addWidget(messageLabel);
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
    const int height = frame->layout()->hasHeightForWidth()
                           ? frame->layout()->totalHeightForWidth(width)
                           : frame->sizeHint().height();
    frame->setFixedHeight(std::min(height, host->height()));
    frame->move((host->width() - width) / 2, (host->height() - frame->height()) / 2);
}

bool InfoPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        place();
    }
    return QWidget::eventFilter(watched, event);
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

// Escape, Return and every other key do nothing; Tab is handled before it gets here.
void InfoPanel::keyPressEvent(QKeyEvent* event) {
    event->accept();
}

// A click on the shade does nothing and reaches nothing behind it.
void InfoPanel::mousePressEvent(QMouseEvent* event) {
    event->accept();
}
