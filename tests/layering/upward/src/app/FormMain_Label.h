// Stands for the main window.
#pragma once
