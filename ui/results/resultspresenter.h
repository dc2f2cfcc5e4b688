// Moves records from the results stream onto the window as rows.
#pragma once

#include "main/scanresult.h"

class ResultsFeed;

// The presenter task: takes each record from resultsChan and posts presentResult to the
// GUI thread without waiting for it. Returns only if the channel is closed.
void runResultsPresenter(ResultsChannel& resultsChan, ResultsFeed* feed);

// On the GUI thread: a link row for a device record, a plain row for a message, and the
// matching announcement for assistive technology.
void presentResult(const ScanResult& result, ResultsFeed* feed);
