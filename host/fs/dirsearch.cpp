/*
 * Wildcard matching, and a FindFirst/FindNext search over one folder. findFirst splits its
 * argument at the last '/', opens the folder without following links, and sets up the Impl with a
 * DirReader and the count of "." and ".." entries to report. findNext serves those first, then the
 * reader's entries, skipping names that do not match and names that vanish before fstatat. Each
 * match fills rec_, which stays valid until the next call.
 */
#include "dirsearch.h"

#include "attributes.h"
#include "dirreader.h"

#include <host/base/text.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

// ---------------------------------------------------------------------------------------------
// Wildcards

namespace {
template <typename Same>
bool matchPlain(std::string_view p, std::string_view s, Same same) noexcept {
    // Greedy scan that backtracks to the last '*': on a mismatch the star takes one more byte and
    // matching resumes after it. For "a*c" against "abbc", 'c' fails on both 'b's, then matches
    // the final 'c'.
    size_t pi = 0, si = 0;
    size_t starP = std::string_view::npos, starS = 0;
    while (si < s.size()) {
        if (pi < p.size() && p[pi] == '*') {
            starP = pi++;
            starS = si;
        } else if (pi < p.size() && (p[pi] == '?' || same(p[pi], s[si]))) {
            ++pi;
            ++si;
        } else if (starP != std::string_view::npos) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    // Stars left at the end match the empty rest of the name.
    while (pi < p.size() && p[pi] == '*')
        ++pi;
    return pi == p.size();
}

// `*` and `?`, and "x.*" also matching a name with no dot at all, as "x" would.
template <typename Same>
bool matchWildcard(std::string_view p, std::string_view s, Same same) noexcept {
    if (matchPlain(p, s, same))
        return true;
    // Retried without ".*" only for names with no dot: "*.*" fails on "Makefile" at first, then
    // "*" matches it.
    return p.ends_with(".*") && s.find('.') == std::string_view::npos &&
           matchPlain(p.substr(0, p.size() - 2), s, same);
}

bool sameNoCase(char a, char b) noexcept {
    // Each view holds one byte, so this compares single bytes with ASCII letter case ignored.
    return equalsNoCase(std::string_view(&a, 1), std::string_view(&b, 1));
}
} // namespace

bool matchesWildcard(std::string_view pattern, std::string_view name) noexcept {
    return matchWildcard(pattern, name, sameNoCase);
}

bool matchesFoldedWildcard(std::string_view lowerPattern, std::string_view lowerName) noexcept {
    return matchWildcard(lowerPattern, lowerName, [](char a, char b) { return a == b; });
}

// ---------------------------------------------------------------------------------------------
// Directory search

struct DirSearch::Impl {
    DirReader reader;
    std::string pattern;
    int dots = 0; // "." and ".." still to report (the reader leaves them out)
};

DirSearch::DirSearch() = default;
DirSearch::~DirSearch() = default;

void DirSearch::close() {
    impl_.reset();
}

bool DirSearch::findFirst(const std::string& pathAndPattern) {
    close();
    const size_t slash = pathAndPattern.rfind('/');
    const std::string dirPath = slash == std::string::npos ? std::string(".")
                                : slash == 0               ? std::string("/")
                                                           : pathAndPattern.substr(0, slash);
    std::string pattern =
        slash == std::string::npos ? pathAndPattern : pathAndPattern.substr(slash + 1);
    // A symbolic link is never followed, not even as the folder searched: a walk that calls
    // the search on every entry must not wander off through a link.
    Fd fd(::open(dirPath.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd)
        return false;
    auto impl = std::make_unique<Impl>();
    // A mount root reports neither "." nor ".."; any other folder reports both.
    impl->dots = isMountRoot(fd.get(), "") ? 0 : 2;
    impl->reader = DirReader(std::move(fd));
    impl->pattern = std::move(pattern);
    impl_ = std::move(impl);
    // findFirst fails when nothing matches, and then releases the folder.
    if (findNext())
        return true;
    close();
    return false;
}

bool DirSearch::findNext() {
    if (!impl_)
        return false;
    const int dfd = impl_->reader.fd();
    for (;;) {
        std::string_view name;
        DirEntry e;
        if (impl_->dots > 0) {
            // A count of 2 yields ".", then 1 yields "..".
            name = impl_->dots-- == 2 ? "." : "..";
        } else if (impl_->reader.next(e)) {
            name = e.view();
        } else {
            return false;
        }
        if (!matchesWildcard(impl_->pattern, name))
            continue;
        const std::string nameText(name);
        struct stat st;
        // AT_SYMLINK_NOFOLLOW describes a link itself, not its target.
        if (::fstatat(dfd, nameText.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // vanished meanwhile
        const bool dotEntry = name == "." || name == "..";
        // Dot entries are never tested as mount roots, so they never get the system bit from that
        // test.
        const bool mountRoot =
            !dotEntry && S_ISDIR(st.st_mode) && isMountRoot(dfd, nameText.c_str());
        rec_.name = nameText;
        rec_.attr = attributesOf(st, name, mountRoot);
        // Only regular files report a size; directories, links and special files report 0.
        rec_.size = S_ISREG(st.st_mode) ? static_cast<std::int64_t>(st.st_size) : 0;
        return true;
    }
}

} // namespace host
