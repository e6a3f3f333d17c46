#pragma once

namespace platform {

// Makes SIGTERM, SIGINT and SIGHUP quit the application through its event loop, the way choosing
// Quit does, so that aboutToQuit is emitted and whatever the process changed is put back
// before it ends. The signal handler only writes to a close-on-exec pipe, which the event loop
// reads. Call it once the application object exists; later calls do nothing. SIGKILL cannot be
// caught, so nothing runs after it.
void quitOnTerminationSignals();

}  // namespace platform
