// Qt's raster engine gives the segments of a long fill (96 spans or more: a scroll bar's
// gradient) to its thread pool and waits on a semaphore until all have run. The pool never
// learns that a thread failed to start: the segment given to it is never run, and the GUI
// thread waits for good (QThreadPoolPrivate::startThread ignores QThread::start's failure).
#include "paintthreads.h"

#include <QThreadPool>
#include <QtGlobal>

namespace {

// One thread does every segment in turn: for this window's fills, the same work as one
// thread painting them, and never a thread more than the one made at start-up.
constexpr int kPaintingThreads = 1;
constexpr int kNeverExpires = -1;

} // namespace

void keepPaintingThreads() {
#if QT_VERSION < QT_VERSION_CHECK(6, 6, 0)
    QThreadPool* pool = QThreadPool::globalInstance();
    pool->setExpiryTimeout(kNeverExpires);
    pool->setMaxThreadCount(kPaintingThreads);
    pool->start([] {});
#endif
}
