#include <Zintor/Preferences.h>

namespace Zintor {

// Sync of the synced settings through the cloud folder is not wired in yet: the switch can be
// read as on, but starting sync and the write-through of local changes do nothing.

void Preferences::startCloudSync()
{
}

void Preferences::persistCloudIfEnabled()
{
}

}  // namespace Zintor
