// Every window test process starts as the program does (ui/startup/application.cpp): with its
// soft limit on open files raised before anything opens a descriptor. A Mac starts a program
// from Terminal at a soft limit of 256, and a fake LAN holds a port on each of its 254 hosts.
#include "discovery/filelimit.h"

namespace {

// Raised before main runs, as the program raises it first thing in its main.
[[maybe_unused]] const long openFileLimit = discovery::raiseOpenFileLimit();

} // namespace
