// Turns SIGINT and SIGTERM into the application's ordinary quit, on the GUI thread.
#pragma once

#include <QObject>
#include <chrono>
#include <system_error>

class QSocketNotifier;

// How long after SIGINT or SIGTERM the GUI thread has to quit before the process is ended
// without it (with status 0 all the same): a GUI thread stuck in the toolkit must not keep
// the program running.
inline constexpr std::chrono::milliseconds kStuckQuitDeadline{500};

// Catches SIGINT and SIGTERM from now on; a signal caught before the application's event
// loop runs quits it as soon as it does, and one the GUI thread does not answer within
// kStuckQuitDeadline ends the process from a watchdog thread started here. Call first thing
// at start-up; an error means no watchdog could be started (the signals are not caught).
std::error_code catchQuitSignals();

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
