/*
 * Builds the set of identities of files that running processes hold. read walks each numeric /proc
 * entry and adds every non-directory its fd links lead to, then every file named in its maps.
 * contains re-reads the whole set once the snapshot is older than kMaxAge; until then, lookups
 * answer from the snapshot.
 */
#include "openfiles.h"

#include "dirreader.h"
#include "handles.h"

#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace host {

OpenFileSet::OpenFileSet() {
    read();
}

bool OpenFileSet::contains(const FileIdentity& file) {
    if (std::chrono::steady_clock::now() - readAt_ >= kMaxAge)
        read();
    return keys_.count(file) != 0;
}

void OpenFileSet::read() {
    keys_.clear();
    readAt_ = std::chrono::steady_clock::now();
    DirReader proc = DirReader::open("/proc");
    const int procFd = proc.fd();
    std::string line;
    std::unordered_set<std::string> mappedPaths;
    std::vector<char> buffer(DirReader::kDefaultBuffer); // for each process's descriptors
    for (const DirEntry& p : proc) {
        // Only entries whose names start with a digit are taken as processes.
        if (p.name[0] < '0' || p.name[0] > '9')
            continue;
        const std::string pid = p.name;
        // Descriptors: stat follows each /proc link to the open file itself.
        DirReader fds(
            Fd(::openat(procFd, (pid + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
            std::span<char>(buffer));
        for (const DirEntry& e : fds) {
            struct stat st;
            // With flags 0, fstatat follows the fd link to the open file. A descriptor of a
            // process that has ended, or one that access is denied to, fails and is skipped.
            if (::fstatat(fds.fd(), e.name, &st, 0) == 0 && !S_ISDIR(st.st_mode))
                keys_.insert(FileIdentity::of(st));
        }
        // Mappings: the device and inode columns, and the file by its path (on stacked file
        // systems the columns name the file underneath).
        Fd maps(::openat(procFd, (pid + "/maps").c_str(), O_RDONLY | O_CLOEXEC));
        if (!maps)
            continue;
        std::string text;
        char buf[65536];
        ssize_t n;
        // The maps file is read to its end; a read error just ends the text to be parsed.
        while ((n = ::read(maps.get(), buf, sizeof buf)) > 0)
            text.append(buf, static_cast<size_t>(n));
        size_t pos = 0;
        while (pos < text.size()) {
            size_t end = text.find('\n', pos);
            if (end == std::string::npos)
                end = text.size();
            line.assign(text, pos, end - pos);
            pos = end + 1;
            unsigned maj = 0, min = 0;
            unsigned long long ino = 0;
            int pathAt = 0;
            // %n records where the path column begins. A line that lacks the device or inode
            // columns is skipped, and so is one with inode 0, as anonymous mappings have.
            if (std::sscanf(line.c_str(), "%*s %*s %*s %x:%x %llu %n", &maj, &min, &ino, &pathAt) <
                    3 ||
                ino == 0)
                continue;
            keys_.insert({makedev(maj, min), static_cast<ino_t>(ino)});
            // Only a column starting with "/" names a file; bracketed names such as the heap and
            // stack are skipped.
            if (pathAt > 0 && line[static_cast<size_t>(pathAt)] == '/') {
                // A library mapped by every process is looked at once.
                std::string path = line.substr(static_cast<size_t>(pathAt));
                if (!mappedPaths.insert(path).second)
                    continue;
                struct stat st;
                if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
                    keys_.insert(FileIdentity::of(st));
            }
        }
    }
}

} // namespace host
