// Keeps the window alive during long work on the main thread.
#pragma once

namespace tovik {

// Handles the window messages that are waiting, then returns.
void ProcessWindowMessages();

}  // namespace tovik
