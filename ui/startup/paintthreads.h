// The toolkit's painting helper threads, made at start-up and kept, so that drawing never
// waits for a thread the system may refuse later.
#pragma once

// Where the toolkit's raster painting splits long fills over QThreadPool::globalInstance()
// and waits for them (Qt before 6.6), starts the pool's one thread now and keeps it for the
// program's life: a fill never needs a new thread, so a thread limit reached later cannot
// leave the GUI thread waiting for one that never starts. Newer Qt paints with a pool of
// its own that no public interface reaches; there this does nothing. Call once the
// application exists, before the window is shown.
void keepPaintingThreads();
