#include "walker.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

// --- WalkTree --------------------------------------------------------------------------------

struct WalkTree::Names {
    std::vector<std::unique_ptr<char[]>> blocks;
    char* free = nullptr;
    std::size_t left = 0;

    const char* keep(std::string_view s) {
        const std::size_t n = s.size() + 1;
        if (n > left) {
            const std::size_t size = std::max<std::size_t>(n, 64 * 1024);
            blocks.push_back(std::make_unique_for_overwrite<char[]>(size));
            free = blocks.back().get();
            left = size;
        }
        char* at = free;
        std::memcpy(at, s.data(), s.size());
        at[s.size()] = '\0';
        free += n;
        left -= n;
        return at;
    }
};

// The table of blocks comes zeroed from calloc, which leaves the pages of a large table
// untouched until a block is entered.
WalkTree::WalkTree() : blocks_(static_cast<Node**>(std::calloc(kBlocks, sizeof(Node*)))) {
    if (!blocks_)
        throw std::bad_alloc();
}

WalkTree::~WalkTree() {
    for (std::size_t b = 0; b < kBlocks && blocks_[b]; ++b)
        delete[] blocks_[b];
    std::free(blocks_);
}

std::uint32_t WalkTree::addNodes(std::uint32_t n) {
    const std::uint32_t first = count_;
    if (n > kNone - first)
        throw std::length_error("too many folders");
    for (std::uint64_t i = first; i < std::uint64_t{first} + n; i = (i | (kPerBlock - 1)) + 1) {
        if (!blocks_[i >> kBits])
            blocks_[i >> kBits] = new Node[kPerBlock];
    }
    count_ += n;
    return first;
}

const char* WalkTree::keepName(unsigned thread, std::string_view name) {
    return names_.at(thread)->keep(name);
}

void WalkTree::prepareThreads(unsigned threads) {
    while (names_.size() < threads)
        names_.push_back(std::make_unique<Names>());
}

std::string WalkTree::relativePath(std::uint32_t ancestor, std::uint32_t i) const {
    std::vector<const char*> up;
    std::size_t length = 0;
    for (std::uint32_t n = i; n != ancestor && n != kNone; n = node(n).parent) {
        up.push_back(node(n).name);
        length += std::strlen(up.back()) + 1;
    }
    std::string path;
    path.reserve(length);
    for (auto it = up.rbegin(); it != up.rend(); ++it) {
        if (!path.empty() || it != up.rbegin())
            path.push_back('/');
        path.append(*it);
    }
    return path;
}

std::string WalkTree::pathOf(std::uint32_t i) const {
    return relativePath(kNone, i);
}

// --- WalkAction ------------------------------------------------------------------------------

bool WalkAction::passOver(std::uint32_t, int) {
    return false;
}

void WalkAction::leave(std::uint32_t, int, int) {}

// --- Walker ----------------------------------------------------------------------------------

namespace {

constexpr std::uint32_t kNone = WalkTree::kNone;

// Gone or changed since it was listed: a folder removed or renamed, or swapped for a link, a
// file or a mount.
bool vanished(int error) {
    return error == ENOENT || error == ENOTDIR || error == ELOOP || error == EXDEV;
}

bool isFolder(int fd, dev_t device, ino_t inode) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

} // namespace

struct Walker::State {
    struct Handle {
        int fd = -1;       // -1 while closed to stay within the bound
        bool lost = false; // could not be opened again as itself
        std::uint32_t node = kNone;
        std::uint32_t pins = 0; // threads opening a subdirectory from it now (the top: +1)
        std::uint64_t used = 0; // when last pinned
        dev_t device = 0;       // what it is, noted when it was closed
        ino_t inode = 0;
    };

    State(WalkTree& t, WalkAction& a, WalkOptions o)
        : tree(t), action(a), options(o), leaves(a.leavesFolders()) {
        options.threads = std::max(1u, options.threads);
        options.descriptors = std::max(options.descriptors, options.threads + 3);
        // Each thread holds the folder it reads, and two more while it opens one again.
        handleLimit = options.descriptors - options.threads - 2;
        tree.prepareThreads(options.threads);
    }
    ~State() {
        for (const Handle& h : handles)
            if (h.fd >= 0)
                ::close(h.fd);
    }

    void work(unsigned thread, const std::function<void(std::size_t)>* progress);
    void commit(std::uint32_t n, int fd, const WalkFolder& folder,
                const std::vector<Subdirectory>& subs);
    void finish(std::uint32_t n, int fd);
    void fail(std::uint32_t n, int error);
    int pin(std::uint32_t h);
    void unpin(std::uint32_t h);
    void release(std::uint32_t h);
    int openParent(std::uint32_t n, int childFd);
    void reopen(std::uint32_t h, int childFd);
    std::uint32_t newHandle(int fd, std::uint32_t node, std::uint32_t pins);
    void closeHandle(std::uint32_t h);
    void trim();
    bool needed(std::uint32_t n) const {
        const WalkTree::Node& node = tree.node(n);
        return node.unopened > 0 || (leaves && node.unfinished > 0);
    }

    WalkTree& tree;
    WalkAction& action;
    WalkOptions options;
    const bool leaves;
    unsigned handleLimit;
    std::uint32_t top = kNone;
    Fd topFd;

    std::mutex mutex; // guards everything below and the nodes' walk state
    std::condition_variable workToDo;
    std::condition_variable finished;
    std::vector<std::uint32_t> tasks;
    unsigned busy = 0;
    bool stopping = false;
    WalkError error;
    std::size_t read = 0;
    std::vector<Handle> handles;
    std::vector<std::uint32_t> freeHandles;
    std::vector<std::uint32_t> openHandles; // handles whose descriptor is open
    std::uint64_t clock = 0;
    WalkCounts counts;
};

Walker::Walker(WalkTree& tree, WalkAction& action, WalkOptions options)
    : s_(std::make_unique<State>(tree, action, options)) {}

Walker::~Walker() = default;

WalkCounts Walker::counts() const {
    const std::lock_guard lock(s_->mutex);
    return s_->counts;
}

WalkError Walker::run(std::uint32_t topNode, Fd top,
                      const std::function<void(std::size_t)>& progress) {
    State& s = *s_;
    s.top = topNode;
    s.topFd = std::move(top);
    s.tasks.push_back(topNode);
    std::vector<std::thread> threads;
    if (s.options.threads > 1) {
        try {
            for (unsigned i = 0; i < s.options.threads; ++i)
                threads.emplace_back([&s, i] { s.work(i, nullptr); });
        } catch (const std::system_error&) {
            // Fewer threads than asked for: those there are do the walk.
        }
    }
    if (threads.empty()) {
        s.work(0, progress ? &progress : nullptr);
        return s.error;
    }
    auto stop = [&] {
        {
            const std::lock_guard lock(s.mutex);
            s.stopping = true;
        }
        s.workToDo.notify_all();
        for (std::thread& t : threads)
            t.join();
    };
    try {
        std::size_t shown = 0;
        std::unique_lock lock(s.mutex);
        for (;;) {
            const bool done = s.finished.wait_for(lock, std::chrono::milliseconds(10), [&] {
                return s.busy == 0 && (s.tasks.empty() || s.stopping);
            });
            if (done)
                break;
            if (progress && s.read != shown) {
                shown = s.read;
                lock.unlock();
                progress(shown);
                lock.lock();
            }
        }
    } catch (...) {
        stop();
        throw;
    }
    stop();
    return s.error;
}

void Walker::State::work(unsigned thread, const std::function<void(std::size_t)>* progress) {
    const auto buffer = std::make_unique_for_overwrite<char[]>(options.bufferSize);
    std::vector<Subdirectory> subs;
    auto shown = std::chrono::steady_clock::now();
    std::unique_lock lock(mutex);
    for (;;) {
        workToDo.wait(lock, [&] { return stopping || !tasks.empty() || busy == 0; });
        if (stopping || tasks.empty())
            break;
        const std::uint32_t n = tasks.back();
        tasks.pop_back();
        ++busy;
        const WalkTree::Node& node = tree.node(n);
        const std::uint32_t parentHandle = n == top ? kNone : tree.node(node.parent).handle;
        const int parentFd = parentHandle == kNone ? -1 : pin(parentHandle);
        if (n != top) {
            ++counts.opens;
            ++counts.openCalls;
        }
        lock.unlock();

        int fd = -1;
        int failed = 0;
        if (n == top) {
            fd = topFd.release();
        } else if (parentFd >= 0) {
            fd = openSubdirectory(parentFd, node.name, options.openFlags, Mounts::Refuse).release();
            if (fd < 0)
                failed = errno;
            else if (node.inode != 0 && !isFolder(fd, node.device, node.inode)) {
                ::close(fd); // not what was listed: changed meanwhile
                fd = -1;
            }
        }
        // Without the parent's handle (it could not be opened again as itself) the folder is
        // left out, as one that changed.
        int ends = 0;
        WalkFolder folder{n, fd, thread};
        subs.clear();
        if (fd >= 0) {
            DirReader reader(Fd(fd), std::span<char>(buffer.get(), options.bufferSize));
            ends = action.visit(folder, reader, subs);
            // A folder removed after it was opened is simply empty.
            if (!ends && reader.error() && reader.error() != ENOENT)
                ends = reader.error();
            fd = reader.release().release();
        } else if (failed && !vanished(failed) && !action.passOver(n, failed)) {
            ends = failed;
        }

        lock.lock();
        if (ends) {
            fail(n, ends);
            subs.clear();
        }
        if (parentHandle != kNone) {
            --tree.node(node.parent).unopened;
            unpin(parentHandle);
        }
        commit(n, fd, folder, subs);
        trim();
        --busy;
        if (busy == 0 && (tasks.empty() || stopping)) {
            workToDo.notify_all();
            finished.notify_all();
        }
        if (progress && std::chrono::steady_clock::now() - shown >= std::chrono::milliseconds(10)) {
            shown = std::chrono::steady_clock::now();
            const std::size_t folders = read;
            lock.unlock();
            (*progress)(folders);
            lock.lock();
        }
    }
}

void Walker::State::fail(std::uint32_t n, int err) {
    if (!error)
        error = {err, n};
    stopping = true;
    workToDo.notify_all();
    finished.notify_all();
}

void Walker::State::commit(std::uint32_t n, int fd, const WalkFolder& folder,
                           const std::vector<Subdirectory>& subs) {
    WalkTree::Node& node = tree.node(n);
    node.state = fd >= 0 ? WalkTree::State::Read : WalkTree::State::LeftOut;
    node.data = folder.data;
    node.dataCount = folder.dataCount;
    if (folder.inode != 0) {
        node.device = folder.device;
        node.inode = folder.inode;
    }
    if (fd < 0) {
        finish(n, -1);
        return;
    }
    ++read;
    const auto count = static_cast<std::uint32_t>(subs.size());
    if (count == 0 || stopping) {
        finish(n, fd);
        return;
    }
    const std::uint32_t first = tree.addNodes(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        WalkTree::Node& child = tree.node(first + i);
        child.name = subs[i].name;
        child.parent = n;
        child.device = subs[i].device;
        child.inode = subs[i].inode;
    }
    node.firstChild = first;
    node.childCount = count;
    node.unopened = count;
    node.unfinished = count;
    // The top keeps its handle to the end: every other folder can be opened again below it.
    node.handle = newHandle(fd, n, n == top ? 1 : 0);
    // In reverse, so that they come off the stack in the order read.
    for (std::uint32_t i = count; i-- > 0;)
        tasks.push_back(first + i);
    // This thread takes the next task itself. Others are woken only once tasks pile up: on a
    // narrow tree (a deep chain) handing single folders between threads costs more than it
    // brings.
    const std::size_t spare = tasks.size() > 2 ? std::min<std::size_t>(count, tasks.size() - 2) : 0;
    for (std::size_t i = 0; i < spare && i + 1 < options.threads; ++i)
        workToDo.notify_one();
}

// The walk is done with the folder `n` (`fd`: its handle, or -1 when it was left out): the action
// leaves it, and each parent that is done with it in turn. On one thread this comes before the
// parent's next subdirectory is opened.
void Walker::State::finish(std::uint32_t n, int fd) {
    for (;;) {
        WalkTree::Node& node = tree.node(n);
        if (n == top || node.parent == kNone) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        const std::uint32_t p = node.parent;
        WalkTree::Node& parent = tree.node(p);
        if (leaves && !stopping)
            action.leave(n, fd, openParent(n, fd));
        if (fd >= 0)
            ::close(fd);
        if (--parent.unfinished > 0 || parent.unopened > 0 || !leaves)
            return;
        // The parent is done too: its handle goes with it.
        fd = -1;
        if (parent.handle != kNone) {
            Handle& h = handles[parent.handle];
            if (h.fd >= 0 && p != top) {
                fd = h.fd;
                openHandles.erase(std::find(openHandles.begin(), openHandles.end(), parent.handle));
                h.fd = -1;
            }
            if (p != top) {
                freeHandles.push_back(parent.handle);
                h = Handle{};
                parent.handle = kNone;
            }
        }
        n = p;
    }
}

// The handle of the parent of `n`, opened again if it was closed (through ".." from `childFd`
// where it is open), or -1 when it cannot be had as itself.
int Walker::State::openParent(std::uint32_t n, int childFd) {
    const std::uint32_t h = tree.node(tree.node(n).parent).handle;
    if (h == kNone)
        return -1;
    if (handles[h].fd < 0 && !handles[h].lost)
        reopen(h, childFd);
    handles[h].used = ++clock;
    return handles[h].fd;
}

std::uint32_t Walker::State::newHandle(int fd, std::uint32_t node, std::uint32_t pins) {
    std::uint32_t h;
    if (!freeHandles.empty()) {
        h = freeHandles.back();
        freeHandles.pop_back();
    } else {
        h = static_cast<std::uint32_t>(handles.size());
        handles.emplace_back();
    }
    handles[h] = {fd, false, node, pins, ++clock, 0, 0};
    openHandles.push_back(h);
    counts.mostOpen = std::max(counts.mostOpen, openHandles.size());
    return h;
}

int Walker::State::pin(std::uint32_t h) {
    ++handles[h].pins;
    handles[h].used = ++clock;
    if (handles[h].fd < 0 && !handles[h].lost)
        reopen(h, -1);
    return handles[h].fd;
}

void Walker::State::unpin(std::uint32_t h) {
    --handles[h].pins;
    if (!leaves && handles[h].pins == 0 && !needed(handles[h].node))
        release(h); // every subdirectory is open: not needed any more
}

// Gives up a handle that is not needed any more. Its parent, if closed and still needed, is
// opened again from it through "..": the cheapest moment, as the child is open now.
void Walker::State::release(std::uint32_t h) {
    Handle& handle = handles[h];
    const std::uint32_t n = handle.node;
    if (handle.fd >= 0) {
        const std::uint32_t p = tree.node(n).parent;
        if (p != kNone && tree.node(p).handle != kNone && needed(p)) {
            const std::uint32_t ph = tree.node(p).handle;
            if (handles[ph].fd < 0 && !handles[ph].lost)
                reopen(ph, handle.fd);
        }
        closeHandle(h);
    }
    tree.node(n).handle = kNone;
    handles[h] = Handle{};
    freeHandles.push_back(h);
}

void Walker::State::closeHandle(std::uint32_t h) {
    Handle& handle = handles[h];
    if (handle.fd < 0)
        return;
    ::close(handle.fd);
    handle.fd = -1;
    openHandles.erase(std::find(openHandles.begin(), openHandles.end(), h));
}

// Closes the longest unused handles while more are open than the bound allows, noting what each
// was so that it can be recognised when it is opened again.
void Walker::State::trim() {
    while (openHandles.size() > handleLimit) {
        std::uint32_t oldest = kNone;
        for (std::uint32_t h : openHandles) {
            if (handles[h].pins == 0 && (oldest == kNone || handles[h].used < handles[oldest].used))
                oldest = h;
        }
        if (oldest == kNone)
            return; // all in use
        Handle& handle = handles[oldest];
        struct stat st;
        if (::fstat(handle.fd, &st) == 0) {
            handle.device = st.st_dev;
            handle.inode = st.st_ino;
        } else {
            handle.lost = true;
        }
        closeHandle(oldest);
    }
}

// Opens a closed handle's folder again: through ".." from its child `childFd` when one is open,
// else below its nearest open ancestor (the top is always open) in as few calls as the path
// allows, never following a link nor entering another mount. It must still be the folder that
// was read; otherwise the handle is lost and what was still to be done below it is left out.
void Walker::State::reopen(std::uint32_t h, int childFd) {
    Handle& handle = handles[h];
    ++counts.reopens;
    int fd = -1;
    if (childFd >= 0) {
        ++counts.parentSteps;
        ++counts.reopenNames;
        ++counts.openCalls;
        fd = ::openat(childFd, "..", options.openFlags | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 && !isFolder(fd, handle.device, handle.inode)) {
            ::close(fd); // moved meanwhile: try by its names
            fd = -1;
        }
    }
    if (fd < 0) {
        std::uint32_t ancestor = tree.node(handle.node).parent;
        while (ancestor != kNone &&
               (tree.node(ancestor).handle == kNone || handles[tree.node(ancestor).handle].fd < 0))
            ancestor = tree.node(ancestor).parent;
        if (ancestor != kNone) {
            const std::string path = tree.relativePath(ancestor, handle.node);
            counts.openCalls += 1 + path.size() / PATH_MAX; // as openBelow cuts it
            counts.reopenNames +=
                1 + static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
            fd = openBelow(handles[tree.node(ancestor).handle].fd, path, options.openFlags)
                     .release();
            if (fd >= 0 && !isFolder(fd, handle.device, handle.inode)) {
                ::close(fd);
                fd = -1;
            }
        }
    }
    if (fd < 0) {
        handle.lost = true;
        return;
    }
    handle.fd = fd;
    openHandles.push_back(h);
    counts.mostOpen = std::max(counts.mostOpen, openHandles.size());
}

} // namespace host
