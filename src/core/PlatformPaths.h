// Where the program's folders are on Linux.
//
// - program folder: the folder of the executable, or TARQ_PROGRAM_FOLDER when set;
// - system-drive folder (the root of the debug markers and the debug log): TARQ_SYSTEM_DRIVE,
//   default "/";
// - per-user data root: LOCALAPPDATA, else XDG_DATA_HOME, else ~/.local/share;
// - the folder the program writes its own files into (below).
// Folder paths are returned with a trailing "/".
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace tarq {

std::string ProgramFolderPath();
std::string SystemDriveFolder();
std::string LocalAppDataFolder();

// The program's own folder in the per-user data root: LocalAppDataFolder() + "TarqUtility/".
std::string UserDataFolder();

// Where the program writes its own files: the printer list (files/PrinterList.txt), the working
// picture (CBT.bmp) and the USB identity results (PgmOrCdr/). A program folder the program may
// write into (a build tree, a copied folder) keeps them; an installed one is read-only, and they
// go to the same places under UserDataFolder() instead. The program folder counts as writable when
// it is a folder that can be written and its files/, when it has one, can be written too.
bool ProgramFolderWritable(std::string_view programFolder);
std::string WritableFolderFor(std::string_view programFolder);
// The same for ProgramFolderPath().
std::string WritableFolder();

// For tests, which may run as root (where folder permissions stop no write): replaces the
// "can this folder be written?" check; an empty function restores the real one.
void SetFolderWritableCheck(std::function<bool(const std::string& folder)> check);

// The files a user's first start copies from a read-only program folder into UserDataFolder():
// the shipped printer list, and anything shipped under PgmOrCdr/.
struct UserDataSetUp {
  std::string folder;                 // WritableFolderFor(programFolder)
  std::vector<std::string> copied;    // paths in the user data folder that were copied now
  std::vector<std::string> failures;  // one line per file or folder that could not be set up
};
// Nothing happens for a writable program folder. Otherwise the user data folder is created and
// each shipped file the user does not have yet is copied (written beside and linked into place,
// so a file the user already has is never replaced, not even by a second program starting at
// the same moment). A copy that fails leaves the shipped file as it is and is reported.
UserDataSetUp SetUpUserData(std::string_view programFolder);

// Adds a trailing "/" when missing (an empty path stays empty).
std::string WithTrailingSlash(std::string_view folder);

// Creates a folder and all missing parents; false when it cannot be created.
bool EnsureFolder(std::string_view folder);

bool FileExists(std::string_view path);
bool FolderExists(std::string_view path);

}  // namespace tarq
