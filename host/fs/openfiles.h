#pragma once
// Files held open or mapped by running processes, as /proc shows them.

#include "identity.h"

#include <chrono>
#include <unordered_set>

namespace host {

// The files by their identities. /proc shows an ordinary user only the open files of their
// own processes. The set is read from /proc when it is made and read again whenever it is asked
// about a file while older than kMaxAge, so that a run deleting many files one after another
// sees every file that was opened at least kMaxAge before the run came to it.
class OpenFileSet {
public:
    static constexpr std::chrono::milliseconds kMaxAge{250};

    OpenFileSet(); // reads /proc
    bool contains(const FileIdentity& file);

private:
    void read();

    std::unordered_set<FileIdentity> keys_;
    std::chrono::steady_clock::time_point readAt_;
};

} // namespace host
