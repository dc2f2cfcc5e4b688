// The results list as assistive technology sees it: a list whose device rows are links
// that open their page and whose message rows are static text.
#pragma once

// Makes every ResultsView present itself this way from now on. A list's rows' interfaces
// are forgotten whenever its rows are all cleared, so that no client is handed an
// interface of a row that is gone.
void installResultsAccessibility();
