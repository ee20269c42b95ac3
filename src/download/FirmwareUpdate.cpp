// The firmware formats and the BIN and update-package runs.
#include "download/FirmwareUpdate.h"
