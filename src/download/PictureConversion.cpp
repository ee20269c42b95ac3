#include "download/PictureConversion.h"
