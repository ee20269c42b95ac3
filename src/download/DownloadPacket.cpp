#include "download/DownloadPacket.h"
