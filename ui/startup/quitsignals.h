// Turns SIGINT and SIGTERM into the application's ordinary quit, on the GUI thread.
#pragma once

#include <QObject>

class QSocketNotifier;

// Catches SIGINT and SIGTERM from now on; a signal caught before the application's event
// loop runs quits it as soon as it does. Call first thing at start-up.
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
