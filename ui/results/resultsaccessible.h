// The results list as assistive technology sees it: a list whose device rows are links
// that open their page and whose message rows are static text.
#pragma once

class ResultsList;

// Makes every ResultsList present itself through the interfaces below from now on.
void installResultsAccessibility();

// Forgets the rows' interfaces, for when the list's rows were all replaced or cleared, so
// that no client is handed an interface of a row that is gone.
void forgetRowAccessibility(ResultsList* list);
