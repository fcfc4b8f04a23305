// The POSIX settings file's own rules, apart from the system calls, for its tests.
#pragma once

#include "settings/settingsfile.h"

#include <sys/stat.h>

// The player's own folder, "<config>/tilvex/": config is XDG_CONFIG_HOME when
// that is an absolute path, else ".config" in the home folder, which is HOME
// when that is absolute, else the account's. Empty when neither is absolute:
// a path relative to whatever the working folder is would be no place at all.
// Arguments are the variables' bytes, empty when unset.
NativePath PerUserSettingsFolder(QByteArrayView xdgConfigHome, QByteArrayView home,
                                 QByteArrayView accountHome);

// The folder of executable, the kernel's name for the running program, with
// its final "/"; empty unless that name leads to running, the program's own
// file (a memory file's made-up name, or a deleted file's, leads nowhere).
NativePath ProgramFolderOf(QByteArrayView executable, const struct stat &running);
