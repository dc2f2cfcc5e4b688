// Starts the toolkit's drawing pool, in full where the thread limit allows, and keeps it: a
// blocking task per thread makes the pool start each of them, and an expiry of -1 keeps them.
#include "drawingthreads.h"

#include "discovery/threadlimit.h"

#include <QSemaphore>
#include <QThreadPool>
#include <QtGlobal>
#include <algorithm>
#include <chrono>
#include <memory>

// From Qt 6.6 on, the raster engine's fills and the image scaler use a pool of Qt GUI's
// own, reached through a private call that has moved between releases (Qt 6.8 has it in
// QThreadPoolPrivate, later releases in QGuiApplicationPrivate); before, the global pool.
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
#include <QtCore/private/qthreadpool_p.h>
#include <QtGui/private/qguiapplication_p.h>
#endif

namespace {

#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
// Whichever of the private calls this Qt has; null: fills stay on the GUI thread.
template <typename Gui, typename Core> QThreadPool* toolkitPool() {
    if constexpr (requires { Gui::qtGuiThreadPool(); }) {
        return Gui::qtGuiThreadPool();
    } else if constexpr (requires { Core::qtGuiInstance(); }) {
        return Core::qtGuiInstance();
    } else {
        return QThreadPool::globalInstance();
    }
}
#endif

QThreadPool* drawingPool() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 6, 0)
    return toolkitPool<QGuiApplicationPrivate, QThreadPoolPrivate>();
#else
    return QThreadPool::globalInstance();
#endif
}

// Each task holds its thread until every task has one.
struct StartGate {
    QSemaphore started;
    QSemaphore release;
};

} // namespace

bool keepDrawingThreadsStarted() {
    QThreadPool* pool = drawingPool();
    if (pool == nullptr) {
        return true;
    }
    pool->setExpiryTimeout(-1);
    // Called before anything has drawn: the pool has no thread yet. A thread the system
    // refuses leaves its task unrun, so ask first where the limit can be read, and bound
    // the wait where it cannot. Once all it may have run, the pool never starts another.
    const int threads =
        static_cast<int>(std::min<long>(pool->maxThreadCount(), discovery::threadsFree()));
    if (threads <= 0) {
        return false;
    }
    pool->setMaxThreadCount(threads);
    auto gate = std::make_shared<StartGate>();
    for (int i = 0; i < threads; ++i) {
        pool->start([gate] {
            gate->started.release();
            gate->release.acquire();
        });
    }
    const auto limitMs = std::chrono::milliseconds(kDrawingThreadsStartLimit).count();
    const bool allStarted = gate->started.tryAcquire(threads, static_cast<int>(limitMs));
    gate->release.release(threads);
    return allStarted;
}
