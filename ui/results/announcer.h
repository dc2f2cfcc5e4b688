// Has screen readers speak short texts, in order, without changing anything on screen.
#pragma once

#include "ui/results/speech.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>
#include <array>

class QWidget;

// On Qt 6.8 and later each text is an announcement event. Before that, the means a screen
// reader speaks is a notification that shows: a few empty, zero-sized widgets that
// assistive technology sees as notifications, each named by its text and shown anew.
// Screen readers read a notification's name some time after it showed, so texts go out
// at a steady pace and the widgets take turns, leaving each text in place for a while.
class Announcer : public QObject, public Speech {
    Q_OBJECT

public:
    // host: the widget the texts are said to come from; parent: the owner.
    Announcer(QWidget* host, QObject* parent);

    void announce(const QString& text) override;
    void dropPending() override;
    void announcePassing(const QString& text) override;
    void dropPassing() override;

    static constexpr int kSpacingMs = 300;
    // At most this many texts wait; a newer one pushes out the oldest, so that speech
    // never falls far behind what the window shows.
    static constexpr qsizetype kMostWaiting = 4;

private:
    void enqueue(const QString& text, bool passing);
    void sendNext();

    struct Waiting {
        QString text;
        bool passing; // dropped by dropPassing
    };

    QWidget* host;
    std::array<QWidget*, 4> notifications{};
    std::size_t nextNotification = 0;
    QList<Waiting> queue;
    QTimer pace;
};
