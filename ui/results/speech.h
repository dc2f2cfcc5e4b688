// Where the results list's announcements go: assistive technology in the program (the
// Announcer), anything else that wants to hear them.
#pragma once

class QString;

class Speech {
public:
    virtual ~Speech() = default;
    // Says text after what is already waiting.
    virtual void announce(const QString& text) = 0;
    // Drops what is still waiting to be said (a newer scan makes it stale).
    virtual void dropPending() = 0;
};
