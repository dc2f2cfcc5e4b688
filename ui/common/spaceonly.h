// Keeps Return and Enter from a button, so that only a click or Space presses it.
#pragma once

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>

// A desktop may make Return and Enter press the focused button (Qt's GNOME theme lists them
// among a button's press keys, beside Space), even with auto-default off. The window's
// buttons are pressed by a click or Space alone: the filter swallows both keys, pressed and
// released, before the button sees them.
class SpaceOnly : public QObject {
public:
    static void apply(QAbstractButton* button) {
        button->installEventFilter(new SpaceOnly(button));
    }

    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
            return false;
        }
        const int key = static_cast<const QKeyEvent*>(event)->key();
        return key == Qt::Key_Return || key == Qt::Key_Enter;
    }

private:
    explicit SpaceOnly(QObject* parent) : QObject(parent) {}
};
