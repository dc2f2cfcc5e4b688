// The engine: one event loop on one thread for the life of the program, on which every
// sweep and every probe runs as a coroutine.
#pragma once

#include "discovery/scanner.h"
#include "discovery/sweepbook.h"

#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

namespace discovery {

class Engine {
public:
    // Starts the engine's thread and sizes the socket budget from the open-file limit in
    // force now and the descriptors the program holds. Throws std::system_error when the
    // system refuses the loop's descriptors or the thread: the program makes its engine
    // with startEngine, which throws nothing.
    Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;
    // Stops the loop; coroutines still running are destroyed, their sockets closed.
    ~Engine();

    asio::io_context::executor_type executor() { return loop.get_executor(); }

    // A press of subnet (see SweepBook::press), made on the engine's thread; returns at once.
    // onEnd runs on the engine's thread once the press's completion record has been taken.
    void startSweep(std::string subnet, ResultsChannel& resultsChan, SweepOptions options,
                    std::function<void()> onEnd = {});

    // Ends the loop and joins its thread, at once. What runs on it is destroyed with the
    // engine (and the channels made on it, before it).
    void stop();

private:
    SweepBook book; // outlives the loop: frames destroyed with it give back to the book
    asio::io_context loop{1};
    asio::executor_work_guard<asio::io_context::executor_type> work;
    std::thread thread;
};

// An engine, or why there is none.
struct StartedEngine {
    std::unique_ptr<Engine> engine; // null when the system refused what it needs
    std::error_code error;          // then: the system's reason (EMFILE, EAGAIN ...)
};

// Makes and starts an engine. Where the system has no descriptor for the loop or no thread
// to give (a low open-file or process limit), returns no engine and the system's reason;
// nothing is thrown.
StartedEngine startEngine();

} // namespace discovery
