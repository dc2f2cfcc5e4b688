// Where the results list's announcements go: assistive technology in the program (the
// Announcer), anything else that wants to hear them.
#pragma once

class QString;

class Speech {
public:
    virtual ~Speech() = default;
    // Says text after what is already waiting.
    virtual void announce(const QString& text) = 0;
    // The same, for a text that news makes stale (a count of devices found, which the end of
    // the scan says again): dropPassing drops it while it still waits.
    virtual void announcePassing(const QString& text) = 0;
    virtual void dropPassing() = 0;
    // Drops what is still waiting to be said (a newer scan makes it stale).
    virtual void dropPending() = 0;
};
