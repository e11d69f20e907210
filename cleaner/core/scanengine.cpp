#include "scanengine.h"

#include <host/base/errors.h>
#include <host/fs/dirsearch.h>
#include <host/fs/handles.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <span>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace nimbrel {

namespace {

char lowerByte(char c) noexcept {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
}

void lowerInto(std::string_view s, char* out) noexcept {
    std::transform(s.begin(), s.end(), out, lowerByte);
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
        std::string p(patterns[i].size(), '\0');
        lowerInto(patterns[i], p.data());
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
    // Names are short (a file system allows 255 bytes): lower-case them on the stack.
    char local[256];
    if (name.size() <= sizeof local) {
        lowerInto(name, local);
        return firstMatchLowered(std::string_view(local, name.size()));
    }
    std::string lowered(name.size(), '\0');
    lowerInto(name, lowered.data());
    return firstMatchLowered(lowered);
}

std::size_t PatternSet::firstMatchLowered(std::string_view n) const {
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

// --- Storage -------------------------------------------------------------------------------

namespace scan_detail {

template <class T> T* Blocks<T>::append(const T* items, std::size_t n) {
    if (n > left_) {
        const std::size_t size = std::max(n, blockItems_);
        blocks_.push_back(std::make_unique_for_overwrite<T[]>(size));
        free_ = blocks_.back().get();
        left_ = size;
    }
    T* at = free_;
    std::copy(items, items + n, at);
    free_ += n;
    left_ -= n;
    return at;
}

template class Blocks<Found>;

} // namespace scan_detail

ScanStore::ScanStore() = default;
ScanStore::~ScanStore() = default;

scan_detail::Shelf& ScanStore::shelf(std::size_t i) {
    while (shelves_.size() <= i)
        shelves_.push_back(std::make_unique<scan_detail::Shelf>());
    return *shelves_[i];
}

// --- The walk ------------------------------------------------------------------------------

// The scan as the walk's action: each folder's subdirectories are entered, and its other entries
// whose names match a pattern are kept as found files (sized then, and only then).
class ScanAction final : public host::WalkAction {
public:
    ScanAction(ScanStore& store, const PatternSet& patterns, std::uint32_t top, bool topSearched,
               unsigned threads, std::stop_token stop)
        : store_(store), patterns_(patterns), top_(top), topSearched_(topSearched),
          stop_(std::move(stop)), found_(threads) {
        for (unsigned i = 0; i < threads; ++i)
            shelves_.push_back(&store_.shelf(i));
    }

    int visit(host::WalkFolder& folder, host::DirReader& reader,
              std::vector<host::Subdirectory>& into) override {
        host::WalkTree& tree = store_.tree_;
        // Files lying in a drive's root are never found.
        const bool match = (folder.node != top_ || topSearched_) && patterns_.size() > 0;
        std::vector<Found>& found = found_[folder.thread];
        found.clear();
        const int fd = reader.fd();
        for (const host::DirEntry& e : reader) {
            unsigned char type = e.type;
            struct stat st;
            bool haveStat = false;
            if (type == DT_UNKNOWN) {
                if (fstatat(fd, e.name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue; // gone meanwhile
                haveStat = true;
                type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
            }
            if (type == DT_DIR) {
                into.push_back({tree.keepName(folder.thread, e.view())});
                continue;
            }
            if (!match)
                continue;
            const std::size_t k = patterns_.firstMatch(e.view());
            if (k == PatternSet::npos)
                continue;
            if (!haveStat && fstatat(fd, e.name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISDIR(st.st_mode))
                continue; // replaced by a directory since it was read
            found.push_back({tree.keepName(folder.thread, e.view()),
                             static_cast<std::int64_t>(st.st_size), folder.node,
                             static_cast<std::uint32_t>(k)});
        }
        // A directory that changed between its reads may list a name twice: keep the first.
        // (One read is consistent in itself.)
        if (reader.blocks() > 1 && found.size() > 1) {
            std::unordered_set<std::string_view> seen(found.size());
            std::erase_if(found, [&](const Found& f) { return !seen.insert(f.name).second; });
        }
        if (!found.empty()) {
            folder.data = shelves_[folder.thread]->found.append(found.data(), found.size());
            folder.dataCount = static_cast<std::uint32_t>(found.size());
            // What the folder is, to know its files again when another root leads to it.
            struct stat self;
            if (fstat(fd, &self) == 0) {
                folder.device = self.st_dev;
                folder.inode = self.st_ino;
            }
        }
        // A stop ends the walk here: this folder is read whole, nothing below it is entered.
        return stop_.stop_requested() ? ECANCELED : 0;
    }

    // A folder the user may not read is passed over, and counted.
    bool passOver(std::uint32_t, int error) override {
        if (error != EACCES && error != EPERM)
            return false;
        ++unreadable_;
        return true;
    }

    std::size_t unreadable() const noexcept { return unreadable_; }

private:
    ScanStore& store_;
    const PatternSet& patterns_;
    const std::uint32_t top_;
    const bool topSearched_;
    const std::stop_token stop_;
    std::vector<std::vector<Found>> found_; // one per thread
    std::vector<scan_detail::Shelf*> shelves_;
    std::atomic<std::size_t> unreadable_{0};
};

// --- ScanEngine ----------------------------------------------------------------------------

unsigned ScanEngine::defaultThreads() {
    return 8 * std::max(1u, std::thread::hardware_concurrency());
}

ScanEngine::ScanEngine(const std::vector<std::string>& patterns, ScanOptions options)
    : patterns_(patterns), options_(options), store_(std::make_shared<ScanStore>()) {
    // Each thread holds a descriptor of its own and pins one of a handle: leave room for both
    // and for two while a handle is opened again.
    options_.descriptors = std::max(options_.descriptors, 4u);
    const unsigned most = (options_.descriptors - 2) / 2;
    threads_ = std::clamp(options_.threads ? options_.threads : defaultThreads(), 1u, most);
}

ScanEngine::~ScanEngine() = default;

void ScanEngine::scanDrive(const std::string& root, const Progress& progress) {
    walk(root, false, progress);
}

void ScanEngine::scanFolder(const std::string& folder, const Progress& progress) {
    walk(folder, true, progress);
}

void ScanEngine::walk(const std::string& root, bool ownFiles, const Progress& progress) {
    ScanStore& store = *store_;
    host::WalkTree& tree = store.tree_;
    tree.prepareThreads(threads_);
    const std::uint32_t top = tree.addNodes(1);
    tree.node(top).name = tree.keepName(0, root);
    const std::size_t before = directories_.size();
    ++roots_;

    // The root is opened by the link rule of host::openDirectory: a folder swapped for another
    // user's link while the walk runs must not make files from elsewhere appear under its path.
    const bool stopped = options_.stop.stop_requested();
    host::Fd fd;
    if (!stopped)
        fd = host::openDirectory(root.empty() ? "/" : root, O_RDONLY | O_NONBLOCK);
    if (stopped) {
        tree.node(top).state = host::WalkTree::State::LeftOut;
    } else if (!fd) {
        const int error = errno;
        if (error == EACCES || error == EPERM) {
            ++unreadable_;
        } else if (error != ENOENT && error != ENOTDIR) {
            host::InOutError e = host::InOutError::fromErrno(error);
            e.setPath(root.empty() ? "/" : root);
            throw e;
        }
        tree.node(top).state = host::WalkTree::State::LeftOut;
    } else {
        ScanAction action(store, patterns_, top, ownFiles, threads_, options_.stop);
        host::Walker walker(tree, action,
                            {.threads = threads_, .descriptors = options_.descriptors});
        const host::WalkError error = walker.run(top, std::move(fd), [&](std::size_t read) {
            if (progress)
                progress(before + (read > 0 && !ownFiles ? read - 1 : read));
        });
        unreadable_ += action.unreadable();
        const host::WalkCounts c = walker.counts();
        counts_.opens += c.opens;
        counts_.reopens += c.reopens;
        counts_.parentSteps += c.parentSteps;
        counts_.reopenNames += c.reopenNames;
        counts_.openCalls += c.openCalls;
        counts_.mostOpen = std::max(counts_.mostOpen, c.mostOpen);
        if (error && !(error.error == ECANCELED && options_.stop.stop_requested())) {
            host::InOutError e = host::InOutError::fromErrno(error.error);
            const std::string path = tree.pathOf(error.node);
            e.setPath(path.empty() ? "/" : path);
            throw e;
        }
    }

    // The directory list: what was collected, depth first, subdirectories in the order read.
    std::vector<std::uint32_t> stack;
    auto pushChildren = [&](const host::WalkTree::Node& n) {
        for (std::uint32_t i = n.childCount; i-- > 0;)
            stack.push_back(n.firstChild + i);
    };
    if (ownFiles)
        stack.push_back(top);
    else
        pushChildren(tree.node(top));
    while (!stack.empty()) {
        const std::uint32_t i = stack.back();
        stack.pop_back();
        const host::WalkTree::Node& n = tree.node(i);
        if (n.state != host::WalkTree::State::Read)
            continue;
        directories_.push_back(i);
        if (n.dataCount > 0)
            withFiles_.push_back(i);
        pushChildren(n);
    }
    if (progress)
        progress(directories_.size());
}

std::vector<std::string> ScanEngine::directories() const {
    std::vector<std::string> out;
    out.reserve(directories_.size());
    for (std::uint32_t n : directories_)
        out.push_back(store_->directoryPath(n));
    return out;
}

std::vector<Found> ScanEngine::takeNewFound(std::size_t k) {
    const host::WalkTree& tree = store_->tree_;
    auto filesOf = [&](const host::WalkTree::Node& n) {
        const auto* files = static_cast<const Found*>(n.data);
        return std::span<const Found>(files, n.dataCount);
    };
    std::size_t count = 0;
    for (std::uint32_t d : withFiles_) {
        const auto files = filesOf(tree.node(d));
        count += static_cast<std::size_t>(std::count_if(
            files.begin(), files.end(), [&](const Found& f) { return f.pattern == k; }));
    }
    std::vector<Found> out;
    out.reserve(count);
    // Two roots may lead to one folder (the same folder spelt two ways, or one inside the
    // other): each file once.
    const bool several = roots_ > 1;
    for (std::uint32_t d : withFiles_) {
        const host::WalkTree::Node& n = tree.node(d);
        std::string folder;
        for (const Found& f : filesOf(n)) {
            if (f.pattern != k)
                continue;
            if (several) {
                if (folder.empty())
                    folder = std::to_string(n.device) + ":" + std::to_string(n.inode) + "/";
                if (!reported_.insert(folder + f.name).second)
                    continue;
            }
            out.push_back(f);
        }
    }
    return out;
}

std::vector<FoundFile> ScanEngine::takeNewFiles(std::size_t k) {
    std::vector<FoundFile> out;
    std::uint32_t last = host::WalkTree::kNone;
    std::string dir;
    for (const Found& f : takeNewFound(k)) {
        if (f.directory != last) {
            dir = store_->directoryPath(f.directory);
            last = f.directory;
        }
        out.push_back({f.name, dir, f.size});
    }
    return out;
}

} // namespace nimbrel
