// Copying a device row's address for pasting elsewhere.
#pragma once

class QModelIndex;

// Puts the row's device address on the clipboard; a message row copies nothing. Returns
// whether anything was copied.
bool copyAddressOf(const QModelIndex& index);
