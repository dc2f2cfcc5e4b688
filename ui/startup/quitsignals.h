// Turns SIGINT and SIGTERM into the application's ordinary quit, on the GUI thread.
#pragma once

#include <QObject>

class QSocketNotifier;

// Catches SIGINT and SIGTERM from now on; a signal caught before the application's event
// loop runs quits it as soon as it does. Call first thing at start-up. Where the process
// has no descriptor left for the socket pair this needs, a signal ends it at once instead
// (with status 0 all the same). Either way, should the loop not have quit half a second
// after the signal (a GUI thread blocked for good), the process ends itself with status 0;
// SIGALRM and the real-time interval timer are this file's.
void catchQuitSignals();

class QuitOnSignals : public QObject {
    Q_OBJECT

public:
    explicit QuitOnSignals(QObject* parent = nullptr);
    ~QuitOnSignals() override;

private:
    QSocketNotifier* notifier = nullptr;
};

// Ends the process at once with status: background tasks are not waited for and no
// destructor of an object they might still use runs.
[[noreturn]] void endProcess(int status);
