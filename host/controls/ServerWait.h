// Waiting for a database server inside a modal window: the window keeps painting and its way
// out (the Cancel button, the close box) keeps working, so that a silent server holds nobody.
#pragma once
#include <chrono>

#include "host/data/DBDriver.h"

namespace kel {

class TControl;

// A control that ends the window with Cancel.
bool IsWayOut(const TControl& control);

// The waiter the application installs for the drivers (see SetDatabaseWaiter).
TDBWait WaitKeepingWindowsUsable(int socket, bool forWriting, std::chrono::steady_clock::time_point deadline);

}  // namespace kel
