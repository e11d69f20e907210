#include "scanengine.h"

#include <host/dirsearch.h>
#include <host/handles.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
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

template class Blocks<char>;
template class Blocks<Found>;

const char* Shelf::keepName(std::string_view name) {
    char* at = names.append(name.data(), name.size() + 1); // with the NUL that ends it
    at[name.size()] = '\0';
    return at;
}

} // namespace scan_detail

// The table of blocks comes zeroed from calloc, which leaves the pages of a large table untouched
// until a block is entered.
ScanStore::ScanStore() : blocks_(static_cast<Node**>(std::calloc(kBlockCount, sizeof(Node*)))) {
    if (!blocks_)
        throw std::bad_alloc();
}

ScanStore::~ScanStore() {
    for (std::size_t b = 0; b < kBlockCount && blocks_[b]; ++b)
        delete[] blocks_[b];
    std::free(blocks_);
}

std::uint32_t ScanStore::addNodes(std::uint32_t n) {
    const std::uint32_t first = count_;
    if (n > kNone - first)
        throw std::length_error("too many directories");
    for (std::uint64_t i = first; i < std::uint64_t{first} + n;
         i = (i | (kNodesPerBlock - 1)) + 1) {
        if (!blocks_[i >> kNodeBits])
            blocks_[i >> kNodeBits] = new Node[kNodesPerBlock];
    }
    count_ += n;
    return first;
}

scan_detail::Shelf& ScanStore::shelf(std::size_t i) {
    while (shelves_.size() <= i)
        shelves_.push_back(std::make_unique<scan_detail::Shelf>());
    return *shelves_[i];
}

std::string ScanStore::directoryPath(std::uint32_t directory) const {
    std::vector<const char*> up;
    std::size_t length = 0;
    for (std::uint32_t n = directory; n != kNone; n = node(n).parent) {
        up.push_back(node(n).name);
        length += std::strlen(up.back()) + 1;
    }
    std::string path;
    path.reserve(length);
    path = up.back();
    for (auto it = up.rbegin() + 1; it != up.rend(); ++it)
        path.append(1, '/').append(*it);
    return path;
}

// --- The walk ------------------------------------------------------------------------------

namespace {

constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);
constexpr int kOpenFlags = O_RDONLY | O_NONBLOCK;

// Opens a drive's root to list it by the link rule of host::openDirectory: a directory swapped
// for another user's link while the walk runs must not make files from elsewhere appear under
// this drive's paths.
int openRootDirectory(const char* root) {
    return host::openDirectory(*root ? root : "/", kOpenFlags).release();
}

// Opens a subdirectory from its parent's descriptor to list it. A symbolic link in its place is
// refused, and so is the root of another mounted file system (a mount point, a bind mount),
// which the walk never enters.
int openSubdirectory(int parent, const char* name) {
    return host::openSubdirectory(parent, name, kOpenFlags, host::Mounts::Refuse).release();
}

bool sameTime(const statx_timestamp& a, const statx_timestamp& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

// One walk of the tree below a drive's root by several threads. Threads take the directories
// still to read from one stack (the last found first, so each thread goes deep as one thread
// would); a directory with subdirectories stays open as a handle until every subdirectory has
// been opened from it. Handles that nobody is using are closed, the longest unused first, when
// the descriptors open would pass the bound; such a handle is opened again from its nearest open
// ancestor when one of its subdirectories is next, and must be the directory that was read.
class ScanWalk {
public:
    ScanWalk(ScanStore& store, const PatternSet& patterns, unsigned threads, unsigned descriptors,
             bool rootCollected, std::stop_token stop)
        : store_(store), patterns_(patterns), threads_(threads), rootCollected_(rootCollected),
          handleLimit_(descriptors - threads - 2), stop_(std::move(stop)), readers_(threads) {
        for (unsigned i = 0; i < threads; ++i)
            shelves_.push_back(&store_.shelf(i));
    }
    ~ScanWalk() {
        for (const Handle& h : handles_)
            if (h.fd >= 0)
                close(h.fd);
    }

    // Reads the tree below `root`; reports the number of directories collected (added to
    // `before`) on this thread meanwhile.
    void run(std::uint32_t root, const ScanEngine::Progress& progress, std::size_t before);

private:
    struct Task {
        std::uint32_t node;
        std::uint32_t parent; // the handle to open it from; kNone for the drive's root
    };
    struct Handle {
        int fd = -1;       // -1 while closed to keep the number of descriptors bounded
        bool lost = false; // could not be opened again as the directory that was read
        std::uint32_t node = kNone;
        std::uint32_t pending = 0; // subdirectories still to be opened from it
        std::uint32_t pins = 0;    // threads opening or reading a subdirectory of it now
        std::uint64_t used = 0;    // when last pinned
        dev_t device = 0;          // what it was when it was closed
        ino_t inode = 0;
    };
    // What one thread keeps between directories.
    struct Reader {
        static constexpr std::size_t kBufferSize = 128 * 1024;
        std::unique_ptr<char[]> buffer = std::make_unique_for_overwrite<char[]>(kBufferSize);
        std::vector<const char*> subdirectories;
        std::vector<Found> found;
    };

    void work(unsigned slot);
    ScanStore::State read(Reader& r, scan_detail::Shelf& shelf, int fd, const Task& task);
    void commit(const Task& task, ScanStore::State state, int fd, const Reader& r,
                const Found* files);
    int pin(std::uint32_t h);
    void unpin(std::uint32_t h);
    void reopen(std::uint32_t h);
    std::uint32_t newHandle(int fd, std::uint32_t node, std::uint32_t pending);
    void closeHandle(std::uint32_t h);
    void trim();

    ScanStore& store_;
    const PatternSet& patterns_;
    const unsigned threads_;
    const bool rootCollected_; // the root is collected and searched like the rest
    // Open handles at most, unless more are in use. With each thread holding a descriptor of
    // its own and two more while a handle is opened again, the walk never has more than the
    // descriptors it was given.
    const unsigned handleLimit_;
    const std::stop_token stop_; // checked before each directory

    std::mutex mutex_; // guards everything below, and the nodes' walk state
    std::condition_variable work_;
    std::condition_variable finished_;
    std::vector<Task> tasks_;
    unsigned busy_ = 0;
    bool stopping_ = false;
    std::size_t collected_ = 0;
    std::vector<Handle> handles_;
    std::vector<std::uint32_t> freeHandles_;
    std::vector<std::uint32_t> openHandles_; // handles whose descriptor is open
    std::uint64_t clock_ = 0;
    std::vector<Reader> readers_;
    std::vector<scan_detail::Shelf*> shelves_; // one per thread
};

void ScanWalk::run(std::uint32_t root, const ScanEngine::Progress& progress, std::size_t before) {
    tasks_.push_back({root, kNone});
    std::vector<std::thread> threads;
    try {
        for (unsigned i = 0; i < threads_; ++i)
            threads.emplace_back([this, i] { work(i); });
    } catch (const std::system_error&) {
        if (threads.empty()) { // no thread to be had: walk on this one
            work(0);
            return;
        }
    }
    auto stop = [&] {
        {
            const std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        work_.notify_all();
        for (std::thread& t : threads)
            t.join();
    };
    try {
        std::size_t shown = 0;
        std::unique_lock lock(mutex_);
        for (;;) {
            const bool done = finished_.wait_for(lock, std::chrono::milliseconds(10),
                                                 [&] { return busy_ == 0 && tasks_.empty(); });
            if (done || stop_.stop_requested())
                break;
            if (progress && collected_ != shown) {
                shown = collected_;
                lock.unlock();
                progress(before + shown);
                lock.lock();
            }
        }
    } catch (...) {
        stop();
        throw;
    }
    stop();
}

void ScanWalk::work(unsigned slot) {
    Reader& r = readers_[slot];
    scan_detail::Shelf& shelf = *shelves_[slot];
    std::unique_lock lock(mutex_);
    for (;;) {
        work_.wait(lock, [&] { return stopping_ || !tasks_.empty() || busy_ == 0; });
        if (stopping_ || tasks_.empty() || stop_.stop_requested())
            break;
        const Task task = tasks_.back();
        tasks_.pop_back();
        ++busy_;
        const int parentFd = task.parent == kNone ? -1 : pin(task.parent);
        const char* name = store_.node(task.node).name;
        lock.unlock();

        const int fd = task.parent == kNone ? openRootDirectory(name)
                       : parentFd >= 0      ? openSubdirectory(parentFd, name)
                                            : -1;
        // A directory that cannot be opened (gone, no access, a link, another file system)
        // is neither collected nor entered.
        ScanStore::State state = ScanStore::State::LeftOut;
        const Found* files = nullptr;
        r.subdirectories.clear();
        r.found.clear();
        if (fd >= 0) {
            state = read(r, shelf, fd, task);
            if (!r.found.empty())
                files = shelf.found.append(r.found.data(), r.found.size());
            if (r.subdirectories.empty())
                close(fd);
        }

        lock.lock();
        commit(task, state, fd >= 0 && !r.subdirectories.empty() ? fd : -1, r, files);
        --busy_;
        if (busy_ == 0 && tasks_.empty()) {
            work_.notify_all();
            finished_.notify_all();
        }
    }
}

ScanStore::State ScanWalk::read(Reader& r, scan_detail::Shelf& shelf, int fd, const Task& task) {
    const bool collect = task.parent != kNone || rootCollected_;
    // Files lying in a drive's root are never found.
    const bool match = collect && patterns_.size() > 0;
    int reads = 0;
    bool haveBefore = false;
    struct statx before {};
    for (;;) {
        const ssize_t n = getdents64(fd, r.buffer.get(), Reader::kBufferSize);
        if (n <= 0)
            break;
        // A large directory takes several reads: note its time of change after the first.
        if (++reads == 1 && static_cast<std::size_t>(n) > Reader::kBufferSize / 2)
            haveBefore = statx(fd, "", AT_EMPTY_PATH, STATX_MTIME, &before) == 0;
        for (ssize_t off = 0; off < n;) {
            const auto* d = reinterpret_cast<const struct dirent64*>(r.buffer.get() + off);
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
                r.subdirectories.push_back(shelf.keepName(name));
                continue;
            }
            if (!match)
                continue;
            const std::size_t k = patterns_.firstMatch(name);
            if (k == PatternSet::npos)
                continue;
            if (!haveStat && fstatat(fd, d->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            if (S_ISDIR(st.st_mode))
                continue; // replaced by a directory since it was read
            r.found.push_back({shelf.keepName(name), static_cast<std::int64_t>(st.st_size),
                               task.node, static_cast<std::uint32_t>(k)});
        }
    }
    // A directory that changed between its reads may list a name twice: keep the first. (One
    // read is consistent in itself.)
    if (reads > 1 && r.found.size() > 1) {
        struct statx after;
        if (!haveBefore || statx(fd, "", AT_EMPTY_PATH, STATX_MTIME, &after) != 0 ||
            !sameTime(after.stx_mtime, before.stx_mtime)) {
            std::unordered_set<std::string_view> seen(r.found.size());
            std::erase_if(r.found, [&](const Found& f) { return !seen.insert(f.name).second; });
        }
    }
    return collect ? ScanStore::State::Collected : ScanStore::State::Root;
}

void ScanWalk::commit(const Task& task, ScanStore::State state, int fd, const Reader& r,
                      const Found* files) {
    ScanStore::Node& node = store_.node(task.node);
    node.state = state;
    node.files = files;
    node.fileCount = static_cast<std::uint32_t>(r.found.size());
    if (state == ScanStore::State::Collected)
        ++collected_;
    if (fd >= 0) {
        const auto count = static_cast<std::uint32_t>(r.subdirectories.size());
        const std::uint32_t first = store_.addNodes(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            ScanStore::Node& child = store_.node(first + i);
            child.name = r.subdirectories[i];
            child.parent = task.node;
        }
        node.firstChild = first;
        node.childCount = count;
        const std::uint32_t h = newHandle(fd, task.node, count);
        // In reverse, so that they come off the stack in the order read.
        for (std::uint32_t i = count; i-- > 0;)
            tasks_.push_back({first + i, h});
        if (count > 1)
            work_.notify_all();
        else
            work_.notify_one();
    }
    if (task.parent != kNone)
        unpin(task.parent);
    trim();
}

std::uint32_t ScanWalk::newHandle(int fd, std::uint32_t node, std::uint32_t pending) {
    std::uint32_t h;
    if (!freeHandles_.empty()) {
        h = freeHandles_.back();
        freeHandles_.pop_back();
    } else {
        h = static_cast<std::uint32_t>(handles_.size());
        handles_.emplace_back();
    }
    handles_[h] = {fd, false, node, pending, 0, ++clock_, 0, 0};
    openHandles_.push_back(h);
    store_.node(node).handle = h;
    return h;
}

int ScanWalk::pin(std::uint32_t h) {
    ++handles_[h].pins;
    handles_[h].used = ++clock_;
    if (handles_[h].fd < 0 && !handles_[h].lost) {
        reopen(h);
        trim();
    }
    return handles_[h].fd;
}

void ScanWalk::unpin(std::uint32_t h) {
    Handle& handle = handles_[h];
    --handle.pins;
    if (--handle.pending > 0 || handle.pins > 0)
        return;
    closeHandle(h); // every subdirectory is open: not needed any more
    store_.node(handle.node).handle = kNone;
    handle = Handle{};
    freeHandles_.push_back(h);
}

void ScanWalk::closeHandle(std::uint32_t h) {
    Handle& handle = handles_[h];
    if (handle.fd < 0)
        return;
    close(handle.fd);
    handle.fd = -1;
    openHandles_.erase(std::find(openHandles_.begin(), openHandles_.end(), h));
}

// Closes the longest unused handles while more are open than the bound allows, noting what
// each was so that it can be recognised when it is opened again.
void ScanWalk::trim() {
    while (openHandles_.size() > handleLimit_) {
        std::uint32_t oldest = kNone;
        for (std::uint32_t h : openHandles_) {
            if (handles_[h].pins == 0 &&
                (oldest == kNone || handles_[h].used < handles_[oldest].used))
                oldest = h;
        }
        if (oldest == kNone)
            return; // all in use
        Handle& handle = handles_[oldest];
        struct stat st;
        if (fstat(handle.fd, &st) == 0) {
            handle.device = st.st_dev;
            handle.inode = st.st_ino;
        } else {
            handle.lost = true;
        }
        closeHandle(oldest);
    }
}

// Opens a closed handle's directory again, name by name from its nearest ancestor that is open
// (or from the drive's root), never following a link nor entering another file system. It must
// still be the directory that was read; otherwise the handle is lost and its remaining
// subdirectories are left out.
void ScanWalk::reopen(std::uint32_t h) {
    std::vector<std::uint32_t> down; // the nodes to open, deepest first
    int from = -1;
    for (std::uint32_t n = handles_[h].node;;) {
        down.push_back(n);
        const std::uint32_t parent = store_.node(n).parent;
        if (parent == kNone)
            break;
        const std::uint32_t ph = store_.node(parent).handle;
        if (ph != kNone && handles_[ph].fd >= 0) {
            from = handles_[ph].fd;
            break;
        }
        n = parent;
    }
    int at = from;
    for (std::size_t i = down.size(); i-- > 0;) {
        const ScanStore::Node& node = store_.node(down[i]);
        const int next =
            node.parent == kNone ? openRootDirectory(node.name) : openSubdirectory(at, node.name);
        if (at >= 0 && at != from)
            close(at);
        at = next;
        if (at < 0)
            break;
    }
    Handle& handle = handles_[h];
    struct stat st;
    if (at >= 0 && fstat(at, &st) == 0 && st.st_dev == handle.device && st.st_ino == handle.inode) {
        handle.fd = at;
        openHandles_.push_back(h);
        return;
    }
    if (at >= 0)
        close(at);
    handle.lost = true;
}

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
    const std::uint32_t top = store.addNodes(1);
    store.node(top).name = store.shelf(0).keepName(root);
    {
        ScanWalk walk(store, patterns_, threads_, options_.descriptors, ownFiles, options_.stop);
        walk.run(top, progress, directories_.size());
    }

    // The directory list: what was collected, depth first, subdirectories in the order read.
    Drive drive{root, withFiles_.size(), false};
    std::vector<std::uint32_t> stack;
    auto pushChildren = [&](const ScanStore::Node& n) {
        for (std::uint32_t i = n.childCount; i-- > 0;)
            stack.push_back(n.firstChild + i);
    };
    if (ownFiles)
        stack.push_back(top);
    else
        pushChildren(store.node(top));
    while (!stack.empty()) {
        const std::uint32_t i = stack.back();
        stack.pop_back();
        const ScanStore::Node& n = store.node(i);
        if (n.state != ScanStore::State::Collected)
            continue;
        directories_.push_back(i);
        if (n.fileCount > 0)
            withFiles_.push_back(i);
        pushChildren(n);
    }
    // Two drives share directory paths only when one root's text begins the other's.
    for (Drive& other : drives_) {
        if (other.root.starts_with(root) || root.starts_with(other.root))
            other.overlaps = drive.overlaps = true;
    }
    drives_.push_back(std::move(drive));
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
    const ScanStore& store = *store_;
    std::size_t count = 0;
    for (std::uint32_t d : withFiles_) {
        const ScanStore::Node& n = store.node(d);
        count += static_cast<std::size_t>(std::count_if(
            n.files, n.files + n.fileCount, [&](const Found& f) { return f.pattern == k; }));
    }
    std::vector<Found> out;
    out.reserve(count);
    for (std::size_t i = 0; i < drives_.size(); ++i) {
        const Drive& drive = drives_[i];
        const std::size_t end =
            i + 1 < drives_.size() ? drives_[i + 1].firstWithFiles : withFiles_.size();
        for (std::size_t w = drive.firstWithFiles; w < end; ++w) {
            const ScanStore::Node& n = store.node(withFiles_[w]);
            std::string dir;
            for (const Found* f = n.files; f != n.files + n.fileCount; ++f) {
                if (f->pattern != k)
                    continue;
                if (drive.overlaps) {
                    // The same directory walked twice: each file once.
                    if (dir.empty())
                        dir = store.directoryPath(withFiles_[w]) + "/";
                    if (!reported_.insert(dir + f->name).second)
                        continue;
                }
                out.push_back(*f);
            }
        }
    }
    return out;
}

std::vector<FoundFile> ScanEngine::takeNewFiles(std::size_t k) {
    std::vector<FoundFile> out;
    std::uint32_t last = ScanStore::kNone;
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
