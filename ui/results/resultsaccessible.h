// The results list as assistive technology sees it: a list whose device rows are links
// that open their page and whose message rows are static text.
#pragma once

class ResultsView;

// Makes every ResultsView present itself this way from now on. A list's rows' interfaces
// are forgotten whenever its rows are all cleared, so that no client is handed an
// interface of a row that is gone.
void installResultsAccessibility();

// Tells assistive technology of the list's new rows (of its model as set now) at most once
// per kRowsCreatedIntervalMs, by the newest of them: a screen reader examines each creation
// event, and one for the newest row says that the list has grown; the list answers for
// every row whenever it is asked. A row after a quiet while is told at once.
void tellNewRowsOf(ResultsView* list);

// New rows of the list are told to assistive technology at most once per this interval.
inline constexpr int kRowsCreatedIntervalMs = 100;
