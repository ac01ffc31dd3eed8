// Where the host program lives and where it may keep files: the path of the
// executable, the shell folders, and directory creation.
//
// Shell folders on this platform: the user's documents folder is
// $XDG_DOCUMENTS_DIR or $HOME/Documents; program files are the user's
// executables folder of the XDG base directories ($HOME/.local/bin); common
// application data is the XDG data home ($XDG_DATA_HOME or
// $HOME/.local/share). A folder is found only when it is an existing
// directory; relative paths in these variables are ignored, as the XDG base
// directories ask. Paths use "/" and come without a trailing separator.
//
// Any thread may call these.
#pragma once

#include <string>

namespace platform {

// The full path of the host program's executable (/proc/self/exe); false
// when it cannot be read.
bool GetExecutablePath(std::string* path);

enum class ShellFolder { kDocuments, kProgramFiles, kCommonAppData };

// False when the folder is not found.
bool GetShellFolder(ShellFolder folder, std::string* path);

// Creates one directory (its parent must exist); false when it exists
// already or cannot be made.
bool CreateDirectory(const std::string& path);

}  // namespace platform
