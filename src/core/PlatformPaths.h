// Where the program's folders are on Linux.
//
// - program folder: the folder of the executable, or TARQ_PROGRAM_FOLDER when set;
// - system-drive folder (the root of the debug markers and the debug log): TARQ_SYSTEM_DRIVE,
//   default "/";
// - per-user data root: LOCALAPPDATA, else XDG_DATA_HOME, else ~/.local/share.
// Folder paths are returned with a trailing "/".
#pragma once

#include <string>
#include <string_view>

namespace tarq {

std::string ProgramFolderPath();
std::string SystemDriveFolder();
std::string LocalAppDataFolder();

// Adds a trailing "/" when missing (an empty path stays empty).
std::string WithTrailingSlash(std::string_view folder);

// Creates a folder and all missing parents; false when it cannot be created.
bool EnsureFolder(std::string_view folder);

bool FileExists(std::string_view path);
bool FolderExists(std::string_view path);

}  // namespace tarq
