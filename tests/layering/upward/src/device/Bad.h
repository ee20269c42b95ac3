// A device header that reaches up into the program shell.
#pragma once
#include "app/FormMain_Label.h"
#include "core/Settings.h"
