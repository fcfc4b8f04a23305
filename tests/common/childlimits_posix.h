// Test children held as a player is: as a user no folder lets through, under a file-size limit.
#pragma once

#include <QProcess>

#include <csignal>
#include <grp.h>
#include <sys/resource.h>
#include <unistd.h>

// The user and group nobody: no folder of a test lets them through unless the test says so.
inline constexpr uid_t Nobody = 65534;
inline constexpr gid_t NoGroup = 65534;

// Holds the child that child.start() will run: under a file-size limit of
// fileSizeLimit bytes (negative: none), with its signal SIGXFSZ at the default,
// which ends the process, so that only the program's own handling keeps it
// alive past the limit, whatever this process's disposition; and, with
// asNobody, as Nobody in NoGroup alone. A child that cannot become Nobody
// exits with 3 before its program runs. asNobody needs root.
inline void limitChild(QProcess &child, qint64 fileSizeLimit, bool asNobody)
{
    child.setChildProcessModifier([fileSizeLimit, asNobody] {
        if (fileSizeLimit >= 0) {
            const rlimit limit{rlim_t(fileSizeLimit), rlim_t(fileSizeLimit)};
            setrlimit(RLIMIT_FSIZE, &limit);
            signal(SIGXFSZ, SIG_DFL);
        }
        if (asNobody && (setgroups(0, nullptr) != 0 || setresgid(NoGroup, NoGroup, NoGroup) != 0 ||
                         setresuid(Nobody, Nobody, Nobody) != 0))
            _exit(3);
    });
}
