#include "download/DownloadEngine.h"
