/*
 * Runs desktop-file-validate in a forked child whose standard output and error both go into one
 * pipe, reads that pipe to its end, then judges the exit status.
 */
#include "desktopvalidate.h"

#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

std::string validateDesktopFile(const std::string& path) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "pipe failed";
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipeFds[1], 1);
        dup2(pipeFds[1], 2);
        close(pipeFds[0]);
        close(pipeFds[1]);
        execlp("desktop-file-validate", "desktop-file-validate", path.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent must close its write end, or the read loop would never see end of file once the
    // child exits.
    close(pipeFds[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], buf, sizeof buf)) > 0)
        out.append(buf, static_cast<size_t>(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127)
        return "desktop-file-validate could not run (package desktop-file-utils)\n" + out;
    // A failing status with no output still gives a non-empty text, so it is never taken for a
    // pass.
    if (WEXITSTATUS(status) != 0 && out.empty())
        out = "desktop-file-validate failed";
    return out;
}

} // namespace testsupport
