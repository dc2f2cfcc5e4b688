// Announcements through the newest means the toolkit offers, at a pace screen readers keep.
#include "announcer.h"

#include "ui/common/accessiblefactory.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QWidget>

namespace {

// The notification widgets: nothing on screen, a notification to assistive technology.
class Notification : public QWidget {
public:
    explicit Notification(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("announcement"));
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(0, 0, 0, 0);
        hide();
    }
};

QAccessibleInterface* notificationFactory(const QString&, QObject* object) {
    if (auto* widget = dynamic_cast<Notification*>(object)) {
        return new QAccessibleWidget(widget, QAccessible::Notification);
    }
    return nullptr;
}

} // namespace

Announcer::Announcer(QWidget* host, QObject* parent) : QObject(parent), host(host) {
    installAccessibleFactoryOnce<notificationFactory>();
    pace.setInterval(kSpacingMs);
    connect(&pace, &QTimer::timeout, this, &Announcer::sendNext);
}

void Announcer::announce(const QString& text) {
    enqueue(text, false);
}

void Announcer::announcePassing(const QString& text) {
    enqueue(text, true);
}

void Announcer::dropPassing() {
    queue.removeIf([](const Waiting& waiting) { return waiting.passing; });
}

void Announcer::enqueue(const QString& text, bool passing) {
    if (!QAccessible::isActive()) {
        return;
    }
    queue.append({text, passing});
    while (queue.size() > kMostWaiting) {
        queue.removeFirst();
    }
    if (!pace.isActive()) {
        sendNext();
        pace.start();
    }
}

void Announcer::dropPending() {
    queue.clear();
}

void Announcer::sendNext() {
    if (queue.isEmpty()) {
        pace.stop();
        return;
    }
    const QString text = queue.takeFirst().text;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(host, text);
    QAccessible::updateAccessibility(&event);
#else
    // Children of the top-level window, made on first use: in a list or other container
    // with children of its own kind they would confuse assistive technology.
    QWidget*& notification = notifications[nextNotification];
    if (notification == nullptr) {
        notification = new Notification(host->window());
    }
    nextNotification = (nextNotification + 1) % notifications.size();
    notification->setAccessibleName(text);
    notification->hide();
    notification->show();
#endif
}
