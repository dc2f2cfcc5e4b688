// Paints the validation mark inside the entry and the error border while it is unfocused.
#include "subnetentry.h"

#include "ui/common/owncolours.h"
#include "ui/window/subnetentryplacement.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCompleter>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QStandardItemModel>
#include <QStyleOption>
#include <QToolButton>
#include <QWindow>
#include <algorithm>

namespace {

constexpr int kMarkSize = 16;
constexpr qreal kBorderWidth = 1.5;

// An icon the size of the mark, drawn by draw at two scales so that it stays sharp on
// high-density screens.
template <typename Draw> QIcon twoScaleIcon(const Draw& draw) {
    QIcon icon;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(kMarkSize * scale, kMarkSize * scale);
        pixmap.setDevicePixelRatio(scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        draw(painter);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// The validity mark: a disc with a tick or an exclamation sign cut out of it.
QIcon markIcon(bool ok, const QColor& colour, const QColor& base) {
    return twoScaleIcon([&](QPainter& painter) {
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF disc(1, 1, kMarkSize - 2, kMarkSize - 2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawEllipse(disc);
        // The sign is cut out of the disc in the entry's own colour, which the disc stands
        // 3:1 from.
        painter.setPen(QPen(base, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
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
    });
}

// What the completer adds to its rows' height for the list's frame.
constexpr int kListFrame = 6;

// The style's own down arrow, at two scales, in the entry's text colour.
QIcon arrowIcon(const QWidget& entry) {
    return twoScaleIcon([&entry](QPainter& painter) {
        QStyleOption option;
        option.initFrom(&entry);
        option.rect = QRect(0, 0, kMarkSize, kMarkSize);
        option.state = QStyle::State_Enabled;
        option.palette.setColor(QPalette::ButtonText, entry.palette().color(QPalette::Text));
        option.palette.setColor(QPalette::WindowText, entry.palette().color(QPalette::Text));
        entry.style()->drawPrimitive(QStyle::PE_IndicatorArrowDown, &option, &painter, &entry);
    });
}

// The tool button the line edit made to show action.
QToolButton* buttonOf(const QLineEdit& entry, const QAction* action) {
    for (QToolButton* button : entry.findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
        if (button->defaultAction() == action) {
            return button;
        }
    }
    return nullptr;
}

constexpr int kPrefixRole = Qt::UserRole + 1;

// Down or Alt+Down: the keys that open the list of offers, or move into it. The keypad
// flag is ignored, as macOS sets it on every arrow key.
bool isOpeningKey(const QKeyEvent* event) {
    const Qt::KeyboardModifiers held = event->modifiers() & ~Qt::KeypadModifier;
    return event->key() == Qt::Key_Down && (held == Qt::NoModifier || held == Qt::AltModifier);
}

QStandardItem* offerItem(const QString& prefix, const QString& display, const QString& plain) {
    auto* item = new QStandardItem(display);
    item->setData(plain, Qt::AccessibleTextRole);
    item->setData(prefix, kPrefixRole);
    item->setEditable(false);
    return item;
}

} // namespace

SubnetEntry::SubnetEntry(QWidget* parent) : SubnetEntry(QString(), parent) {}

SubnetEntry::SubnetEntry(const QString& text, QWidget* parent)
    : QLineEdit(text, parent), mark(new QAction(this)), dropDown(new QAction(this)),
      offerSource(machinePrefixes) {
    // The arrow a pointer opens the list with, at the entry's far end, as on a combo box.
    dropDown->setText(tr("Show the networks of this computer"));
    dropDown->setToolTip(dropDown->text());
    drawArrow();
    addAction(dropDown, QLineEdit::TrailingPosition);
    dropDownButton = buttonOf(*this, dropDown);
    if (dropDownButton != nullptr) {
        dropDownButton->setFocusPolicy(Qt::NoFocus);
        dropDownButton->setObjectName(QStringLiteral("offersButton"));
        dropDownButton->setAccessibleName(dropDown->text());
    }
    connect(dropDown, &QAction::triggered, this, &SubnetEntry::offersAsked);
    // The mark stands inside the arrow (the first trailing action is the outermost).
    addAction(mark, QLineEdit::TrailingPosition);
    markButton = buttonOf(*this, mark);
    if (markButton != nullptr) {
        markButton->setFocusPolicy(Qt::NoFocus);
    }
    connect(this, &QLineEdit::textEdited, this, &SubnetEntry::typedWhileOpen);
    connect(this, &QLineEdit::textChanged, this, [this] { validate(); });
}

// The completer, its model and its list with the list's accessible objects: made when the
// list is first asked for (opened, or read by refreshOffers), not with the entry, as the
// window's first paint needs none of them.
void SubnetEntry::makeOffers() {
    if (completions != nullptr) {
        return;
    }
    offered = new QStandardItemModel(this);
    completions = new QCompleter(offered, this);
    // The list shows "prefix — where"; what is matched and inserted is the prefix alone.
    completions->setCompletionRole(kPrefixRole);
    completions->setCompletionMode(QCompleter::PopupCompletion);
    completions->setFilterMode(Qt::MatchStartsWith);
    // Down on the last offer stays there: moving past it would highlight nothing, which a
    // screen reader can only call "blank".
    completions->setWrapAround(false);
    // The completer serves this entry but is not the line edit's own: a line edit opens its
    // completer's list as the user types, over whatever lies under the entry, and the Scan
    // button lies there. The list opens only when asked for (openOffers).
    completions->setWidget(this);
    // The list belongs to the entry, so assistive technology finds it under the entry.
    QAbstractItemView* popup = completions->popup();
    popup->setParent(this, popup->windowFlags());
    popup->setObjectName(QStringLiteral("prefixPopup"));
    popup->setAccessibleName(tr("Networks of this computer"));
    popup->installEventFilter(this);
    popup->setAttribute(Qt::WA_NoMouseReplay); // see passOn
    connect(completions, qOverload<const QString&>(&QCompleter::activated), this,
            &SubnetEntry::offerChosen);
    // The highlighted offer shows in the entry while the list is open.
    connect(completions, qOverload<const QString&>(&QCompleter::highlighted), this,
            [this](const QString& prefix) { showInEntry(prefix); });
    // Typing narrows the list as it shows: its description keeps the count it offers now.
    QAbstractItemModel* matches = completions->completionModel();
    connect(matches, &QAbstractItemModel::modelReset, this, &SubnetEntry::describeCount);
    connect(matches, &QAbstractItemModel::layoutChanged, this, &SubnetEntry::describeCount);
    connect(matches, &QAbstractItemModel::rowsInserted, this, &SubnetEntry::describeCount);
    connect(matches, &QAbstractItemModel::rowsRemoved, this, &SubnetEntry::describeCount);
}

QCompleter* SubnetEntry::prefixCompleter() {
    makeOffers();
    return completions;
}

QAbstractItemView* SubnetEntry::shownOffers() const {
    if (completions == nullptr || !completions->popup()->isVisible()) {
        return nullptr;
    }
    return completions->popup();
}

// The list's matches are torn down with the line edit below this class, when nothing of
// this class is left to describe them.
SubnetEntry::~SubnetEntry() {
    if (completions != nullptr) {
        disconnect(completions->completionModel(), nullptr, this, nullptr);
    }
}

void SubnetEntry::setOfferSource(OfferSource source) {
    offerSource = std::move(source);
}

void SubnetEntry::refreshOffers() {
    makeOffers();
    const QList<OfferedPrefix> now = offerSource ? offerSource() : QList<OfferedPrefix>{};
    offered->clear();
    for (const OfferedPrefix& offer : now) {
        const bool wasScanned = scanned.contains(offer.prefix);
        offered->appendRow(offerItem(offer.prefix, offerDisplayText(offer, wasScanned),
                                     offerText(offer, wasScanned)));
    }
    for (const QString& prefix : scanned) {
        const bool onMachine = std::any_of(now.begin(), now.end(),
                                           [&prefix](const auto& o) { return o.prefix == prefix; });
        if (!onMachine) {
            offered->appendRow(
                offerItem(prefix, scannedOnlyDisplayText(prefix), scannedOnlyText(prefix)));
        }
    }
}

void SubnetEntry::markScanned(const QString& prefix) {
    if (!scanned.contains(prefix)) {
        scanned << prefix;
    }
}

void SubnetEntry::setOffersBelow(QWidget* widget) {
    offersBelow = widget;
}

// Down opens the whole list, whatever the entry holds, and says how many it offers.
void SubnetEntry::keyPressEvent(QKeyEvent* event) {
    if (isOpeningKey(event) && !offersShown()) {
        openOffers();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void SubnetEntry::openOffers() {
    refreshOffers();
    if (offered->rowCount() == 0) {
        return;
    }
    typed = text();
    completions->popup()->setLayoutDirection(layoutDirection());
    completions->setCompletionPrefix(QString());
    completions->complete(listArea());
    placeList();
}

// The arrow, clicked or pressed by assistive technology: the list opens for the entry, which
// takes the keyboard focus so that the arrow keys and typing go on from there.
void SubnetEntry::offersAsked() {
    if (offersShown()) {
        return;
    }
    if (!hasFocus()) {
        setFocus(Qt::MouseFocusReason);
    }
    openOffers();
}

// Typing on while the list shows narrows it; it closes when nothing is left to offer.
void SubnetEntry::typedWhileOpen(const QString& now) {
    typed = now;
    if (!offersShown()) {
        return;
    }
    completions->setCompletionPrefix(now);
    if (completions->completionCount() == 0) {
        completions->popup()->hide();
        return;
    }
    completions->complete(listArea());
    placeList();
}

// The list opens under the entry and under the widget named by setOffersBelow, so that it
// never covers that widget: a click on the Scan button closes the list and presses the
// button. Where the screen has no room below, the completer opens it above the entry.
QRect SubnetEntry::listArea() const {
    QRect area = rect();
    if (offersBelow != nullptr && offersBelow->window() == window()) {
        const QPoint below = offersBelow->mapTo(window(), QPoint(0, offersBelow->height()));
        area.setBottom(std::max(area.bottom(), mapFrom(window(), below).y()));
    }
    return area;
}

// The completer places the list from the entry's trailing corner, which right to left is
// its right edge: the list would stand beside the window. It goes under the entry instead,
// in either direction, before it is first drawn and whenever the completer moves it.
void SubnetEntry::placeList() {
    QAbstractItemView* popup = completions->popup();
    const QScreen* where = screen();
    if (where == nullptr) {
        return;
    }
    const int rows = std::min(completions->maxVisibleItems(), popup->model()->rowCount());
    const int height =
        std::max(popup->sizeHintForRow(0) * rows + kListFrame, popup->minimumHeight());
    const QRect onScreen(mapToGlobal(QPoint(0, 0)), size());
    const int clearBelow = mapToGlobal(QPoint(0, listArea().bottom() + 1)).y();
    const QRect place = offersListPlace(onScreen, clearBelow, height, where->availableGeometry());
    if (popup->geometry() != place) {
        popup->setGeometry(place);
    }
}

// A press outside the list closes it and is the press of whatever it was aimed at in this
// window, at once: its release, which may already be on its way right behind it (a tap, a
// clicker, a screen reader's click), finds the press done, so one click on the Scan button
// scans and one on a device row opens its page, however short. Qt would replay the press
// later, and only where the list could grab the pointer, so the list replays none and this
// delivers it, always. A press on the arrow only closes the list.
void SubnetEntry::passOn(const QMouseEvent& press) {
    QWindow* handle = window()->windowHandle();
    const QPoint global = press.globalPosition().toPoint();
    QWidget* target = QApplication::widgetAt(global);
    if (handle == nullptr || target == nullptr || target->window() != window() ||
        target == dropDownButton) {
        return;
    }
    focusPassedOn = (target->focusPolicy() & Qt::ClickFocus) != 0;
    const QPointF at = handle->mapFromGlobal(press.globalPosition());
    QMouseEvent again(QEvent::MouseButtonPress, at, at, press.globalPosition(), press.button(),
                      press.buttons(), press.modifiers());
    QCoreApplication::sendEvent(handle, &again);
}

// The offer highlighted has the screen reader's focus from now until the list closes. It
// shows in the entry just after the list has told the screen reader of it: a text change
// told first would be read as the entry's, before the offer.
void SubnetEntry::showInEntry(const QString& prefix) {
    onOffer = true;
    pendingOffer = prefix;
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (offersShown()) {
                showPendingOffer();
            }
            pendingOffer.clear();
        },
        Qt::QueuedConnection);
}

void SubnetEntry::showPendingOffer() {
    if (!pendingOffer.isNull() && text() != pendingOffer) {
        setText(pendingOffer);
    }
    pendingOffer.clear();
}

// Escape in the list, or any other way of closing it without a choice, gives back what was
// typed: moving through the list shows each offer in the entry only while it is open.
bool SubnetEntry::eventFilter(QObject* watched, QEvent* event) {
    if (completions != nullptr && watched == completions->popup()) {
        if (event->type() == QEvent::MouseButtonPress) {
            // The list gets every press while it shows; one on its own rows reaches its
            // viewport, not here.
            auto* press = static_cast<QMouseEvent*>(event);
            if (!completions->popup()->rect().contains(press->position().toPoint())) {
                // A click elsewhere keeps what the entry shows, as Tab does: the offer
                // highlighted is what a click on Scan scans.
                showPendingOffer();
                chosen = true;
                typed = text();
                completions->popup()->hide();
                passOn(*press);
                return true;
            }
        } else if (event->type() == QEvent::Show) {
            placeList();
            popupShown();
        } else if (event->type() == QEvent::Hide) {
            // However it closes, it closes on the offer last highlighted, shown or not yet.
            showPendingOffer();
            // A choice is reported just after the list hides: decide once it has been.
            QMetaObject::invokeMethod(this, &SubnetEntry::popupHidden, Qt::QueuedConnection);
        }
    }
    return QLineEdit::eventFilter(watched, event);
}

// The list opens only when the user asks for it, so its count is said each time it does.
void SubnetEntry::popupShown() {
    chosen = false;
    focusPassedOn = false;
    onOffer = false;
    sayCount();
}

QString SubnetEntry::countText() const {
    return tr("%n networks offered", "", completions->completionCount());
}

void SubnetEntry::describeCount() {
    QAbstractItemView* popup = completions->popup();
    if (popup->isVisible() && popup->accessibleDescription() != countText()) {
        popup->setAccessibleDescription(countText());
    }
}

void SubnetEntry::sayCount() {
    describeCount();
    emit announce(countText());
}

void SubnetEntry::popupHidden() {
    if (offersShown()) {
        return;
    }
    // The screen reader's focus was on an offer of the list, which is gone: it comes back to
    // the entry, which it reads with the text it holds, and the keys typed next are echoed
    // again. The focus is told before the text is given back: a screen reader that saw the
    // caret move first would take the entry as its focus silently and then find the focus
    // event old news. Where no offer was highlighted, the screen reader never left the
    // entry, so the closing is said. A click that closed it on another control gives that
    // control the focus, which says so itself.
    const bool wasOnOffer = onOffer;
    onOffer = false;
    pendingOffer.clear();
    if (hasFocus() && !focusPassedOn && QAccessible::isActive()) {
        QAccessibleEvent focused(this, QAccessible::Focus);
        QAccessible::updateAccessibility(&focused);
        if (!wasOnOffer && !chosen) {
            emit announce(tr("List closed"));
        }
    }
    if (!chosen && text() != typed) {
        setText(typed);
    }
}

void SubnetEntry::offerChosen(const QString& prefix) {
    pendingOffer.clear();
    chosen = true;
    typed = prefix;
    if (text() != prefix) { // shown already while highlighted: no second text change
        setText(prefix);
    }
}

void SubnetEntry::drawArrow() {
    dropDown->setIcon(arrowIcon(*this));
}

void SubnetEntry::attachValidator(Validator check) {
    validator = std::move(check);
    validate();
}

bool SubnetEntry::validate() {
    const std::optional<QString> refusal = validator ? validator(text()) : std::nullopt;
    error = refusal.value_or(QString());
    const bool nowValid = !refusal;
    // The colour tells the verdict and the palette apart, so an edit that changes neither
    // leaves the mark and its name as they are.
    const QColor colour =
        nowValid ? OwnColours::validMark(palette()) : OwnColours::invalidMark(palette());
    if (colour != markColour) {
        markColour = colour;
        mark->setIcon(markIcon(nowValid, colour, palette().color(QPalette::Base)));
        setAccessibleDescription(nowValid ? QString() : tr("Invalid subnet"));
        if (markButton != nullptr) {
            markButton->setAccessibleName(nowValid ? tr("Valid subnet") : tr("Invalid subnet"));
        }
    }
    if (nowValid != valid) {
        valid = nowValid;
        update();
    }
    return valid;
}

void SubnetEntry::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (valid || hasFocus()) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(OwnColours::invalidMark(palette()), kBorderWidth));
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
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        markColour = QColor(); // the mark's colours follow the palette: drawn anew
        validate();
        drawArrow();
    }
}
