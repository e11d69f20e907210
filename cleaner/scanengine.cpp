#include "scanengine.h"

#include <host/files.h>

#include <algorithm>
#include <cerrno>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#ifndef STATX_ATTR_MOUNT_ROOT
#define STATX_ATTR_MOUNT_ROOT 0x00002000
#endif

namespace nimbrel {

namespace {

char lowerByte(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

void lowerInto(std::string_view s, std::string& out) {
    out.resize(s.size());
    std::transform(s.begin(), s.end(), out.begin(), lowerByte);
}

bool hasWildcard(std::string_view s) noexcept {
    return s.find_first_of("*?") != std::string_view::npos;
}

} // namespace

std::vector<host::Drive> scanDrives(const std::vector<host::Drive>& drives) {
    std::vector<host::Drive> out;
    for (const host::Drive& d : drives) {
        if (d.letter >= 'A' && d.letter < 'A' + 16 && d.kind == host::DriveKind::Fixed)
            out.push_back(d);
    }
    std::stable_sort(out.begin(), out.end(), [](const host::Drive& a, const host::Drive& b) {
        return a.letter < b.letter;
    });
    return out;
}

// --- PatternSet ----------------------------------------------------------------------------

PatternSet::PatternSet(const std::vector<std::string>& patterns) : count_(patterns.size()) {
    for (std::size_t i = 0; i < patterns.size(); ++i) {
        std::string p;
        lowerInto(patterns[i], p);
        if (!hasWildcard(p)) {
            exact_.try_emplace(p, i); // the first of equal patterns wins
            continue;
        }
        const std::string_view rest = std::string_view(p).substr(1);
        if (p[0] == '*' && !hasWildcard(rest)) {
            if (rest.size() >= 1 && rest[0] == '.' && rest.find('.', 1) == std::string_view::npos)
                extensions_.try_emplace(std::string(rest.substr(1)), i);
            else
                endings_.push_back({i, std::string(rest)});
            continue;
        }
        wildcards_.push_back({i, std::move(p)});
    }
}

bool PatternSet::matchLowered(std::string_view pattern, std::string_view name) noexcept {
    if (host::matchesFoldedGlob(pattern, name))
        return true;
    // "x.*" also stands for "x" with no extension at all.
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
        name.find('.') == std::string_view::npos)
        return host::matchesFoldedGlob(pattern.substr(0, pattern.size() - 2), name);
    return false;
}

std::size_t PatternSet::firstMatch(std::string_view name) const {
    lowerInto(name, lower_);
    const std::string_view n = lower_;
    std::size_t best = npos;
    if (!extensions_.empty()) {
        const std::size_t dot = n.rfind('.');
        if (dot != std::string_view::npos) {
            if (auto it = extensions_.find(n.substr(dot + 1)); it != extensions_.end())
                best = it->second;
        }
    }
    if (!exact_.empty()) {
        if (auto it = exact_.find(n); it != exact_.end())
            best = std::min(best, it->second);
    }
    for (const Entry& e : endings_) {
        if (e.index >= best)
            break;
        if (n.size() >= e.lowered.size() && n.substr(n.size() - e.lowered.size()) == e.lowered) {
            best = e.index;
            break;
        }
    }
    for (const Entry& e : wildcards_) {
        if (e.index >= best)
            break;
        if (matchLowered(e.lowered, n)) {
            best = e.index;
            break;
        }
    }
    return best;
}

// --- ScanEngine ----------------------------------------------------------------------------

ScanEngine::ScanEngine(const std::vector<std::string>& patterns)
    : patterns_(patterns), buffer_(64 * 1024) {}

void ScanEngine::readDirectory(int fd, std::uint32_t node, bool collect,
                               std::vector<std::string>& subdirectories) {
    const std::uint32_t dirIndex = node;
    for (;;) {
        const ssize_t got = getdents64(fd, buffer_.data(), buffer_.size());
        if (got <= 0)
            return;
        for (ssize_t off = 0; off < got;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(buffer_.data() + off);
            off += d->d_reclen;
            const std::string_view name(d->d_name);
            if (name == "." || name == "..")
                continue;
            unsigned char type = d->d_type;
            struct stat st;
            bool haveStat = false;
            if (type == DT_UNKNOWN) {
                if (fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue; // gone meanwhile
                haveStat = true;
                type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
            }
            if (type == DT_DIR) {
                subdirectories.emplace_back(name);
                continue;
            }
            // Files lying in a drive's root are never found.
            if (!collect || patterns_.size() == 0)
                continue;
            const std::size_t k = patterns_.firstMatch(name);
            if (k == PatternSet::npos)
                continue;
            if (!haveStat && fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISDIR(st.st_mode))
                continue; // replaced by a directory since it was read
            matches_.push_back({dirIndex, static_cast<std::uint32_t>(k),
                                static_cast<std::int64_t>(st.st_size), std::string(name)});
        }
    }
}

std::string ScanEngine::nodePath(std::uint32_t node) const {
    std::vector<std::uint32_t> up;
    for (std::uint32_t n = node; n != kNoParent; n = nodes_[n].parent)
        up.push_back(n);
    std::string path = nodes_[up.back()].name;
    for (auto it = up.rbegin() + 1; it != up.rend(); ++it)
        path.append(1, '/').append(nodes_[*it].name);
    return path;
}

std::vector<std::string> ScanEngine::directories() const {
    std::vector<std::string> out;
    out.reserve(directories_.size());
    for (std::uint32_t n : directories_)
        out.push_back(nodePath(n));
    return out;
}

void ScanEngine::closeChain() {
    for (const Open& o : chain_)
        if (o.fd >= 0)
            close(o.fd);
    chain_.clear();
}

// Opens a node from the nearest ancestor on the open chain, name by name, never following a
// link below the drive's root. The chain then runs from the drive's root to the node. Returns
// -1 when it cannot.
int ScanEngine::openNode(std::uint32_t node) {
    constexpr int kFlags = O_RDONLY | O_NONBLOCK;
    constexpr std::size_t kMaxOpen = 32;
    const std::uint32_t depth = nodes_[node].depth;
    // Drop what is not an ancestor of the node (the chain is a path from the root).
    while (!chain_.empty()) {
        const Open& last = chain_.back();
        const std::uint32_t d = nodes_[last.node].depth;
        std::uint32_t a = node;
        while (a != kNoParent && nodes_[a].depth > d)
            a = nodes_[a].parent;
        if (d < depth && a == last.node)
            break;
        if (last.fd >= 0)
            close(last.fd);
        chain_.pop_back();
    }
    // The nodes still to open, from the deepest one already on the chain (or the root) down.
    std::vector<std::uint32_t> down;
    for (std::uint32_t n = node;
         n != kNoParent && (chain_.empty() || nodes_[n].depth > nodes_[chain_.back().node].depth);
         n = nodes_[n].parent)
        down.push_back(n);
    // Find an open descriptor to start from; reopen closed links of the chain on the way.
    std::size_t from = chain_.size();
    while (from > 0 && chain_[from - 1].fd < 0)
        --from;
    std::vector<std::uint32_t> path;
    for (std::size_t i = from; i < chain_.size(); ++i)
        path.push_back(chain_[i].node);
    chain_.resize(from);
    path.insert(path.end(), down.rbegin(), down.rend());
    for (std::uint32_t n : path) {
        int fd;
        if (chain_.empty()) {
            // A drive's root by the link rule: a directory swapped for another user's link must
            // not make files from elsewhere appear under this drive's paths.
            const std::string& root = nodes_[n].name;
            fd = host::openDirectory(root.empty() ? "/" : root, kFlags).release();
        } else {
            fd = host::openSubdirectory(chain_.back().fd, nodes_[n].name.c_str(), kFlags).release();
        }
        if (fd < 0)
            return -1;
        chain_.push_back({n, fd});
        // Keep the window bounded. The open descriptors are always the deepest ones of the chain,
        // so the one that falls out of the window is the one just above it.
        if (chain_.size() > kMaxOpen) {
            Open& out = chain_[chain_.size() - 1 - kMaxOpen];
            if (out.fd >= 0) {
                close(out.fd);
                out.fd = -1;
            }
        }
    }
    return chain_.back().fd;
}

void ScanEngine::scanDrive(const std::string& root, const Progress& progress) {
    sorted_ = false;
    struct Pending {
        std::uint32_t node;
        dev_t parentDevice;
    };
    std::vector<Pending> stack;
    std::vector<std::string> subdirectories;

    auto visit = [&](std::uint32_t node, bool collect, dev_t parentDevice) {
        const int fd = openNode(node);
        if (fd < 0)
            return; // cannot be listed: neither collected nor entered
        struct statx sx;
        if (statx(fd, "", AT_EMPTY_PATH, STATX_TYPE, &sx) != 0)
            return;
        const dev_t device = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        if (collect) {
            const bool mountRoot = (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT)
                                       ? (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0
                                       : device != parentDevice;
            if (mountRoot)
                return; // another file system: not ours to walk
            directories_.push_back(node);
        }
        subdirectories.clear();
        readDirectory(fd, node, collect, subdirectories);
        // Children go on the stack in reverse so that they come off in the order read.
        const std::uint32_t depth = nodes_[node].depth + 1;
        for (auto it = subdirectories.rbegin(); it != subdirectories.rend(); ++it) {
            nodes_.push_back({node, depth, std::move(*it)});
            stack.push_back({static_cast<std::uint32_t>(nodes_.size() - 1), device});
        }
        if (progress)
            progress(directories_.size());
    };

    nodes_.push_back({kNoParent, 0, root});
    visit(static_cast<std::uint32_t>(nodes_.size() - 1), false, 0);
    while (!stack.empty()) {
        const Pending next = stack.back();
        stack.pop_back();
        visit(next.node, true, next.parentDevice);
    }
    closeChain();
}

std::vector<FoundFile> ScanEngine::takeNewFiles(std::size_t k) {
    if (!sorted_) {
        byPattern_.assign(patterns_.size(), {});
        for (std::uint32_t i = 0; i < matches_.size(); ++i)
            byPattern_[matches_[i].pattern].push_back(i);
        sorted_ = true;
    }
    std::vector<FoundFile> out;
    if (k >= byPattern_.size())
        return out;
    out.reserve(byPattern_[k].size());
    std::uint32_t lastNode = kNoParent;
    std::string dir;
    for (std::uint32_t i : byPattern_[k]) {
        Match& m = matches_[i];
        if (m.directory != lastNode) {
            dir = nodePath(m.directory);
            lastNode = m.directory;
        }
        std::string key;
        key.reserve(dir.size() + 1 + m.name.size());
        key.append(dir).append(1, '/').append(m.name);
        if (!reported_.insert(std::move(key)).second)
            continue; // the same directory walked twice
        out.push_back({std::move(m.name), dir, m.size});
    }
    byPattern_[k].clear();
    byPattern_[k].shrink_to_fit();
    return out;
}

} // namespace nimbrel
