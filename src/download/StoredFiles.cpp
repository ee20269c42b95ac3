#include "download/StoredFiles.h"
