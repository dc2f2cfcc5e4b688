// Moves records from the results stream onto the window as rows.
#pragma once

#include "discovery/asio.h"
#include "main/scanresult.h"

class ResultsFeed;

// The presenter: a coroutine on the engine's loop, where the senders are, so that each
// send completes as soon as it takes the record, with no lock and no thread of its own.
// It posts presentResult to the GUI thread without waiting for it, and ends when the
// stream is closed or the engine stops.
asio::awaitable<void> runResultsPresenter(ResultsChannel& resultsChan, ResultsFeed* feed);

// On the GUI thread: a link row for a device record, a plain row for a message or for
// each line of a note in the user's language, and the matching announcement for
// assistive technology.
void presentResult(const ScanResult& result, ResultsFeed* feed);
