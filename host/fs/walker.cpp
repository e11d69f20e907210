#include "walker.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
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
    const std::size_t used = (std::size_t{count_.load()} + kPerBlock - 1) >> kBits;
    for (std::size_t b = 0; b < used; ++b)
        delete[] blocks_[b];
    std::free(blocks_);
}

std::uint32_t WalkTree::addNodes(std::uint32_t n) {
    std::uint32_t first = count_.load(std::memory_order_relaxed);
    do {
        if (n > kNone - first)
            throw std::length_error("too many folders");
    } while (!count_.compare_exchange_weak(first, first + n, std::memory_order_acq_rel,
                                           std::memory_order_relaxed));
    for (std::uint64_t i = first; i < std::uint64_t{first} + n; i = (i | (kPerBlock - 1)) + 1) {
        std::atomic_ref<Node*> slot(blocks_[i >> kBits]);
        if (slot.load(std::memory_order_acquire))
            continue;
        auto fresh = std::make_unique<Node[]>(kPerBlock);
        Node* none = nullptr;
        if (slot.compare_exchange_strong(none, fresh.get(), std::memory_order_acq_rel,
                                         std::memory_order_acquire))
            fresh.release(); // another thread made it first otherwise
    }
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

// Each thread holds the folder it reads and two more while it opens one again, and keeps at
// least two handles: the top of its part of the tree and the folder it goes down from.
constexpr unsigned kPerThread = 5;
constexpr unsigned kMostThreads = 64; // one bit each in the mask of threads waiting for work

// A folder is handed to another thread only if its parent can be opened again through at most
// this many names.
constexpr unsigned kNearReopen = 8;

// How much lower than the thread that runs the walk the walking threads run, in nice levels (five
// levels: a third of the weight when the processor is shared).
constexpr int kBackground = 5;

// A thread sends what it has done once a batch holds this many folders or is this old, or
// sooner while the thread that runs the walk waits for batches.
constexpr std::size_t kBatchFolders = 4096;
constexpr auto kBatchAge = std::chrono::milliseconds(15);
constexpr auto kBatchAgeAwaited = std::chrono::milliseconds(1);

// Gone or changed since it was listed: a folder removed or renamed, or swapped for a link, a
// file or a mount.
bool vanished(int error) {
    return error == ENOENT || error == ENOTDIR || error == ELOOP || error == EXDEV;
}

// A walking thread gives way to the thread that runs the walk: that one passes what the walk
// found on (a listing's reader, a window), and among many threads that walk, each as busy as it,
// it would otherwise wait for its turn until the walk is nearly over. The walking threads are
// the walk's own and end with it.
void walkInBackground() {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    if (errno == 0)
        (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()),
                            std::min(nice + kBackground, 19));
}

bool isFolder(int fd, const FileIdentity& identity) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && FileIdentity::of(st) == identity;
}

// What a thread sends to the thread that runs the walk.
struct Batch {
    std::vector<std::uint32_t> folders; // done with, in the order this thread finished them
    WalkError error;                    // the error that ended the walk here
    std::exception_ptr exception;       // or what was raised in it
    bool last = false;                  // the walk is over: nothing comes after it
};

// A bounded queue of batches from the walk's threads to the one that runs it, without a lock:
// Vyukov's bounded queue (a ring of cells, each with a sequence number that says whose turn it
// is), with one taker. Either side sleeps on a counter of the other's steps (atomic wait) when
// the ring is empty or full, and is woken only when it does sleep.
class BatchQueue {
public:
    explicit BatchQueue(std::size_t capacity) {
        std::size_t size = 2;
        while (size < capacity)
            size *= 2;
        cells_ = std::make_unique<Cell[]>(size);
        mask_ = size - 1;
        for (std::size_t i = 0; i < size; ++i)
            cells_[i].sequence.store(i, std::memory_order_relaxed);
    }
    ~BatchQueue() {
        while (head_ != tail_.load()) {
            Cell& cell = cells_[head_ & mask_];
            if (cell.sequence.load() != head_ + 1)
                break;
            delete cell.batch;
            ++head_;
        }
    }

    void push(std::unique_ptr<Batch> batch) {
        for (;;) {
            const std::uint32_t seen = taken_.load(std::memory_order_acquire);
            std::size_t pos = tail_.load(std::memory_order_relaxed);
            for (;;) {
                Cell& cell = cells_[pos & mask_];
                const std::size_t sequence = cell.sequence.load(std::memory_order_acquire);
                const auto diff =
                    static_cast<std::ptrdiff_t>(sequence) - static_cast<std::ptrdiff_t>(pos);
                if (diff == 0) {
                    if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                        cell.batch = batch.release();
                        cell.sequence.store(pos + 1, std::memory_order_release);
                        put_.fetch_add(1, std::memory_order_release);
                        put_.notify_one();
                        return;
                    }
                } else if (diff < 0) {
                    break; // full
                } else {
                    pos = tail_.load(std::memory_order_relaxed);
                }
            }
            taken_.wait(seen, std::memory_order_acquire);
        }
    }

    // The next batch, or nullptr when none is waiting.
    std::unique_ptr<Batch> tryPop() {
        Cell& cell = cells_[head_ & mask_];
        if (cell.sequence.load(std::memory_order_acquire) != head_ + 1)
            return nullptr;
        std::unique_ptr<Batch> batch(cell.batch);
        cell.sequence.store(head_ + mask_ + 1, std::memory_order_release);
        ++head_;
        taken_.fetch_add(1, std::memory_order_release);
        taken_.notify_all();
        return batch;
    }

    // The next batch; waits for one.
    std::unique_ptr<Batch> pop() {
        for (;;) {
            const std::uint32_t seen = put_.load(std::memory_order_acquire);
            if (std::unique_ptr<Batch> batch = tryPop())
                return batch;
            put_.wait(seen, std::memory_order_acquire);
        }
    }

private:
    struct Cell {
        std::atomic<std::size_t> sequence{0};
        Batch* batch = nullptr;
    };
    std::unique_ptr<Cell[]> cells_;
    std::size_t mask_ = 0;
    alignas(64) std::atomic<std::size_t> tail_{0};
    alignas(64) std::size_t head_ = 0; // the taker's own
    alignas(64) std::atomic<std::uint32_t> put_{0};
    alignas(64) std::atomic<std::uint32_t> taken_{0};
};

// Where a thread waiting for work is handed a folder, open, or asked to help with the parts
// another thread shares.
struct alignas(64) Mailbox {
    static constexpr std::uint32_t kEmpty = 0, kFolder = 1, kHelp = 2, kOver = 3;
    std::atomic<std::uint32_t> state{kEmpty};
    std::uint32_t node = kNone; // kHelp: the thread to help
    int fd = -1;
};

// Blocks until `value` is `wanted`.
void waitFor(std::atomic<std::uint32_t>& value, std::uint32_t wanted) {
    for (std::uint32_t v; (v = value.load(std::memory_order_acquire)) != wanted;)
        value.wait(v, std::memory_order_acquire);
}

} // namespace

// One thread's walk: the part of the tree below the folder it was given, depth first, with
// handles of its own. With one thread, the whole walk.
class Lane {
public:
    Lane(Walker::State& shared, unsigned index, unsigned descriptors);
    ~Lane() { closeAll(); }
    Lane(const Lane&) = delete;
    Lane& operator=(const Lane&) = delete;

    // Walks everything below `topNode`, open as `fd`.
    void walk(std::uint32_t topNode, int fd);
    // The thread's life with several: walks what it is handed until the walk is over.
    void serve();
    // Sends what it has done.
    void flush();
    // A part of the folder being read, for any thread; all of them done.
    void share(WalkPart& part);
    void finishParts();

    WalkCounts counts;

private:
    struct Handle {
        int fd = -1;       // -1 while closed to stay within the bound
        bool lost = false; // could not be opened again as itself
        std::uint32_t node = kNone;
        std::uint32_t pins = 0; // opening a subdirectory from it now (the top: +1 for good)
        std::uint64_t used = 0; // when last pinned
        FileIdentity identity;  // what it is, noted when it was closed
    };

    int openFolder(std::uint32_t n, int& failed);
    unsigned claimWaiting();
    void help(Lane& from);
    WalkPart* takePart();
    void take(std::uint32_t n, int fd, int failed);
    bool handOver();
    void record(std::uint32_t n);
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
    void closeAll();
    void trim();
    bool needed(std::uint32_t n) const;
    bool stopping() const;

    Walker::State& s_;
    WalkTree& tree_;
    const unsigned index_;
    unsigned handleLimit_;
    std::uint32_t top_ = kNone;
    Fd topFd_;
    std::deque<std::uint32_t> tasks_; // the last found at the back; handed over from the front
    std::vector<Handle> handles_;
    std::vector<std::uint32_t> freeHandles_;
    std::vector<std::uint32_t> openHandles_; // handles whose descriptor is open
    std::uint64_t clock_ = 0;
    std::unique_ptr<char[]> buffer_;
    std::vector<Subdirectory> subs_;
    std::unique_ptr<Batch> batch_;
    std::chrono::steady_clock::time_point batchStarted_;
    // The parts of the folder being read that others may take: a stack (only pushed here, so a
    // part taken is never seen again), those not yet done, whether more may come, and the
    // threads helping.
    std::atomic<WalkPart*> parts_{nullptr};
    std::atomic<std::uint32_t> partsLeft_{0};
    std::atomic<std::uint32_t> partsPosted_{0};
    std::atomic<bool> partsClosed_{false};
    std::atomic<std::uint32_t> helpers_{0};
};

struct Walker::State {
    State(WalkTree& t, WalkAction& a, WalkOptions o)
        : tree(t), action(a), options(o), leaves(a.leavesFolders()) {
        options.threads = std::clamp(options.threads, 1u, kMostThreads);
        if (leaves)
            options.threads = 1; // leave() comes in order, on one thread
        options.threads = std::max(1u, std::min(options.threads, options.descriptors / kPerThread));
        tree.prepareThreads(options.threads);
    }

    // Takes a batch: on the thread that runs the walk.
    void receive(Batch& batch) {
        if (batch.error && !error)
            error = batch.error;
        if (receiver && *receiver && !batch.folders.empty())
            (*receiver)(batch.folders);
    }
    // Everyone is waiting for work: the walk is over.
    void over() {
        for (unsigned i = 0; i < started; ++i) {
            mailboxes[i].state.store(Mailbox::kOver, std::memory_order_release);
            mailboxes[i].state.notify_one();
        }
    }

    WalkTree& tree;
    WalkAction& action;
    WalkOptions options;
    const bool leaves;
    const WalkReceiver* receiver = nullptr;
    WalkError error; // the first one taken

    // Shared by the threads (several only).
    std::atomic<bool> stopping{false};
    std::atomic<unsigned> working{0};      // threads with a part of the tree to walk
    std::atomic<std::uint64_t> waiting{0}; // one bit for each thread waiting for work
    std::atomic<unsigned> running{0};      // threads not yet ended
    std::atomic<bool> awaited{false};      // the thread that runs the walk waits for a batch
    unsigned started = 0;
    std::unique_ptr<Mailbox[]> mailboxes;
    std::unique_ptr<BatchQueue> queue;
    std::vector<std::unique_ptr<Lane>> lanes;
};

Lane::Lane(Walker::State& shared, unsigned index, unsigned descriptors)
    : s_(shared), tree_(shared.tree), index_(index),
      handleLimit_(std::max(descriptors, kPerThread) - 3),
      buffer_(std::make_unique_for_overwrite<char[]>(shared.options.bufferSize)),
      batch_(std::make_unique<Batch>()) {}

bool Lane::stopping() const {
    return s_.stopping.load(std::memory_order_relaxed);
}

bool Lane::needed(std::uint32_t n) const {
    const WalkTree::Node& node = tree_.node(n);
    return node.unopened > 0 || (s_.leaves && node.unfinished > 0);
}

void Lane::walk(std::uint32_t topNode, int fd) {
    top_ = topNode;
    topFd_ = Fd(fd);
    tasks_.push_back(topNode);
    const bool several = s_.started > 1;
    while (!tasks_.empty() && !stopping()) {
        // As many threads as wait get a folder at once: handing over one a folder read would
        // keep the others waiting on this thread's reads, which on a cold cache wait on the disk.
        if (several)
            while (!stopping() && handOver()) {
            }
        if (tasks_.empty())
            break;
        const std::uint32_t n = tasks_.back();
        tasks_.pop_back();
        int failed = 0;
        const int opened = n == top_ ? topFd_.release() : openFolder(n, failed);
        take(n, opened, failed);
        trim();
        if (!several || batch_->folders.size() >= kBatchFolders) {
            flush();
        } else {
            const auto age = std::chrono::steady_clock::now() - batchStarted_;
            if (age >= kBatchAge ||
                (age >= kBatchAgeAwaited && s_.awaited.load(std::memory_order_relaxed)))
                flush();
        }
    }
    tasks_.clear();
    closeAll();
    top_ = kNone;
    topFd_ = Fd();
}

// Opens the subdirectory `n` from its parent's handle and is done with that handle for it.
// Returns -1 when it cannot be opened (with `failed` the errno, or 0 when it is not what was
// listed or its parent could not be had).
int Lane::openFolder(std::uint32_t n, int& failed) {
    const WalkTree::Node& node = tree_.node(n);
    const std::uint32_t parentHandle = tree_.node(node.parent).handle;
    const int parentFd = parentHandle == kNone ? -1 : pin(parentHandle);
    ++counts.opens;
    ++counts.openCalls;
    int fd = -1;
    // Without the parent's handle (it could not be opened again as itself) the folder is
    // left out, as one that changed.
    if (parentFd >= 0) {
        fd = openSubdirectory(parentFd, node.name, s_.options.openFlags, Mounts::Refuse).release();
        if (fd < 0) {
            failed = errno;
        } else if (node.identity.known() && !isFolder(fd, node.identity)) {
            ::close(fd); // not what was listed: changed meanwhile
            fd = -1;
        }
    }
    if (parentHandle != kNone) {
        --tree_.node(node.parent).unopened;
        unpin(parentHandle);
    }
    return fd;
}

// Reads the folder `n`, open as `fd` (or takes it as left out, or as the end of the walk).
void Lane::take(std::uint32_t n, int fd, int failed) {
    int ends = 0;
    WalkFolder folder{n, fd, index_};
    folder.lane = this;
    subs_.clear();
    if (fd >= 0) {
        DirReader reader(Fd(fd), std::span<char>(buffer_.get(), s_.options.bufferSize));
        ends = s_.action.visit(folder, reader, subs_);
        finishParts(); // the action's parts are done before its folder is
        // A folder removed after it was opened is simply empty.
        if (!ends && reader.error() && reader.error() != ENOENT)
            ends = reader.error();
        fd = reader.release().release();
    } else if (failed && !vanished(failed) && !s_.action.passOver(n, failed)) {
        ends = failed;
    }
    if (ends) {
        fail(n, ends);
        subs_.clear();
    }
    commit(n, fd, folder, subs_);
    record(n);
}

void Lane::record(std::uint32_t n) {
    if (batch_->folders.empty())
        batchStarted_ = std::chrono::steady_clock::now();
    batch_->folders.push_back(n);
}

void Lane::flush() {
    if (batch_->folders.empty() && !batch_->error && !batch_->exception)
        return;
    if (s_.started > 1) {
        s_.queue->push(std::move(batch_));
        batch_ = std::make_unique<Batch>();
    } else {
        // One thread: it is the one that runs the walk.
        s_.receive(*batch_);
        batch_->folders.clear();
        batch_->error = {};
    }
}

// Another thread waits for work while this one has folders waiting: the one waiting longest,
// nearest this part's top and so likely the most below it, goes to that thread, opened here
// from its parent's handle. A folder or two waiting are kept: on a narrow tree (a deep chain)
// handing single folders between threads costs more than it brings. And so is one whose parent
// could be opened again only through many names (its handle closed, and those of the folders
// above it): this thread comes back to it through "..", at no such cost.
bool Lane::handOver() {
    if (tasks_.size() <= 2 || s_.waiting.load(std::memory_order_relaxed) == 0)
        return false;
    unsigned names = 0;
    for (std::uint32_t a = tree_.node(tasks_.front()).parent;; a = tree_.node(a).parent) {
        const std::uint32_t h = tree_.node(a).handle;
        if (h != kNone && handles_[h].fd >= 0)
            break;
        if (a == top_ || ++names > kNearReopen)
            return false;
    }
    const unsigned to = claimWaiting();
    if (to == kMostThreads)
        return false;
    const std::uint32_t n = tasks_.front();
    tasks_.pop_front();
    int failed = 0;
    const int fd = openFolder(n, failed);
    if (fd < 0) {
        // Nothing to hand over: the thread waits on, and the folder is taken here as one that
        // could not be opened.
        s_.waiting.fetch_or(std::uint64_t{1} << to, std::memory_order_acq_rel);
        s_.working.fetch_sub(1, std::memory_order_acq_rel);
        take(n, -1, failed);
        return true;
    }
    trim();
    ++counts.handOvers;
    Mailbox& box = s_.mailboxes[to];
    box.node = n;
    box.fd = fd;
    box.state.store(Mailbox::kFolder, std::memory_order_release);
    box.state.notify_one();
    return true;
}

// Takes a thread that waits for work, counted as working from now on; kMostThreads when none
// waits.
unsigned Lane::claimWaiting() {
    std::uint64_t waiting = s_.waiting.load(std::memory_order_relaxed);
    unsigned to;
    do {
        if (waiting == 0)
            return kMostThreads;
        to = static_cast<unsigned>(__builtin_ctzll(waiting));
    } while (!s_.waiting.compare_exchange_weak(waiting, waiting & ~(std::uint64_t{1} << to),
                                               std::memory_order_acq_rel,
                                               std::memory_order_relaxed));
    s_.working.fetch_add(1, std::memory_order_acq_rel);
    return to;
}

void Lane::share(WalkPart& part) {
    part.next_ = parts_.load(std::memory_order_relaxed);
    while (!parts_.compare_exchange_weak(part.next_, &part, std::memory_order_release,
                                         std::memory_order_relaxed)) {
    }
    partsLeft_.fetch_add(1, std::memory_order_acq_rel);
    partsPosted_.fetch_add(1, std::memory_order_release);
    partsPosted_.notify_all();
    if (s_.started > 1 && !stopping()) {
        const unsigned to = claimWaiting();
        if (to != kMostThreads) {
            helpers_.fetch_add(1, std::memory_order_acq_rel);
            Mailbox& box = s_.mailboxes[to];
            box.node = index_;
            box.state.store(Mailbox::kHelp, std::memory_order_release);
            box.state.notify_one();
        }
    }
}

WalkPart* Lane::takePart() {
    WalkPart* part = parts_.load(std::memory_order_acquire);
    while (part && !parts_.compare_exchange_weak(part, part->next_, std::memory_order_acq_rel,
                                                 std::memory_order_acquire)) {
    }
    return part;
}

void Lane::finishParts() {
    if (partsLeft_.load(std::memory_order_acquire) == 0 &&
        helpers_.load(std::memory_order_acquire) == 0)
        return;
    partsClosed_.store(true, std::memory_order_release);
    partsPosted_.fetch_add(1, std::memory_order_release);
    partsPosted_.notify_all();
    while (WalkPart* part = takePart()) {
        part->run();
        partsLeft_.fetch_sub(1, std::memory_order_acq_rel);
    }
    waitFor(partsLeft_, 0);
    waitFor(helpers_, 0);
    partsClosed_.store(false, std::memory_order_relaxed); // nobody helps now
}

// Does parts of what `from` shares until it says no more will come.
void Lane::help(Lane& from) {
    for (;;) {
        const std::uint32_t seen = from.partsPosted_.load(std::memory_order_acquire);
        if (WalkPart* part = from.takePart()) {
            part->run();
            if (from.partsLeft_.fetch_sub(1, std::memory_order_acq_rel) == 1)
                from.partsLeft_.notify_all();
            continue;
        }
        if (from.partsClosed_.load(std::memory_order_acquire))
            break;
        from.partsPosted_.wait(seen, std::memory_order_acquire);
    }
    from.helpers_.fetch_sub(1, std::memory_order_acq_rel);
    from.helpers_.notify_all();
}

void Lane::serve() {
    Mailbox& box = s_.mailboxes[index_];
    for (;;) {
        std::uint32_t state;
        while ((state = box.state.load(std::memory_order_acquire)) == Mailbox::kEmpty)
            box.state.wait(Mailbox::kEmpty, std::memory_order_acquire);
        if (state == Mailbox::kOver)
            break;
        box.state.store(Mailbox::kEmpty, std::memory_order_relaxed);
        if (state == Mailbox::kHelp) {
            help(*s_.lanes[box.node]);
        } else if (stopping()) {
            ::close(box.fd);
        } else {
            try {
                walk(box.node, box.fd);
            } catch (...) {
                // Out of memory, or the action's own: the walk ends, and the thread that runs
                // it raises it.
                tasks_.clear();
                closeAll();
                top_ = kNone;
                topFd_ = Fd();
                if (!batch_->exception)
                    batch_->exception = std::current_exception();
                s_.stopping.store(true, std::memory_order_relaxed);
            }
        }
        flush();
        s_.waiting.fetch_or(std::uint64_t{1} << index_, std::memory_order_acq_rel);
        if (s_.working.fetch_sub(1, std::memory_order_acq_rel) == 1)
            s_.over();
    }
    if (s_.running.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        auto last = std::make_unique<Batch>();
        last->last = true;
        s_.queue->push(std::move(last));
    }
}

void Lane::fail(std::uint32_t n, int error) {
    if (!batch_->error)
        batch_->error = {error, n};
    s_.stopping.store(true, std::memory_order_relaxed);
}

void Lane::commit(std::uint32_t n, int fd, const WalkFolder& folder,
                  const std::vector<Subdirectory>& subs) {
    WalkTree::Node& node = tree_.node(n);
    node.data = folder.data;
    node.dataCount = folder.dataCount;
    if (folder.identity.known())
        node.identity = folder.identity;
    if (fd < 0) {
        node.state.store(WalkTree::State::LeftOut, std::memory_order_release);
        finish(n, -1);
        return;
    }
    const auto count = static_cast<std::uint32_t>(subs.size());
    if (count == 0 || stopping()) {
        node.state.store(WalkTree::State::Read, std::memory_order_release);
        finish(n, fd);
        return;
    }
    const std::uint32_t first = tree_.addNodes(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        WalkTree::Node& child = tree_.node(first + i);
        child.name = subs[i].name;
        child.parent = n;
        child.identity = subs[i].identity;
    }
    node.firstChild = first;
    node.childCount = count;
    node.unopened = count;
    node.unfinished = count;
    node.state.store(WalkTree::State::Read, std::memory_order_release);
    // The top keeps its handle to the end: every other folder can be opened again below it.
    node.handle = newHandle(fd, n, n == top_ ? 1 : 0);
    // In reverse, so that they come off the stack in the order read.
    for (std::uint32_t i = count; i-- > 0;)
        tasks_.push_back(first + i);
}

// The walk is done with the folder `n` (`fd`: its handle, or -1 when it was left out): the action
// leaves it, and each parent that is done with it in turn. On one thread this comes before the
// parent's next subdirectory is opened.
void Lane::finish(std::uint32_t n, int fd) {
    for (;;) {
        WalkTree::Node& node = tree_.node(n);
        if (n == top_ || node.parent == kNone) {
            if (fd >= 0)
                ::close(fd);
            return;
        }
        const std::uint32_t p = node.parent;
        WalkTree::Node& parent = tree_.node(p);
        if (s_.leaves && !stopping())
            s_.action.leave(n, fd, openParent(n, fd));
        if (fd >= 0)
            ::close(fd);
        if (!s_.leaves || --parent.unfinished > 0 || parent.unopened > 0)
            return;
        // The parent is done too: its handle goes with it.
        fd = -1;
        if (parent.handle != kNone) {
            Handle& h = handles_[parent.handle];
            if (h.fd >= 0 && p != top_) {
                fd = h.fd;
                openHandles_.erase(
                    std::find(openHandles_.begin(), openHandles_.end(), parent.handle));
                h.fd = -1;
            }
            if (p != top_) {
                freeHandles_.push_back(parent.handle);
                h = Handle{};
                parent.handle = kNone;
            }
        }
        n = p;
    }
}

// The handle of the parent of `n`, opened again if it was closed (through ".." from `childFd`
// where it is open), or -1 when it cannot be had as itself.
int Lane::openParent(std::uint32_t n, int childFd) {
    const std::uint32_t h = tree_.node(tree_.node(n).parent).handle;
    if (h == kNone)
        return -1;
    if (handles_[h].fd < 0 && !handles_[h].lost)
        reopen(h, childFd);
    handles_[h].used = ++clock_;
    return handles_[h].fd;
}

std::uint32_t Lane::newHandle(int fd, std::uint32_t node, std::uint32_t pins) {
    std::uint32_t h;
    if (!freeHandles_.empty()) {
        h = freeHandles_.back();
        freeHandles_.pop_back();
    } else {
        h = static_cast<std::uint32_t>(handles_.size());
        handles_.emplace_back();
    }
    handles_[h] = {fd, false, node, pins, ++clock_, {}};
    openHandles_.push_back(h);
    counts.mostOpen = std::max(counts.mostOpen, openHandles_.size());
    return h;
}

int Lane::pin(std::uint32_t h) {
    ++handles_[h].pins;
    handles_[h].used = ++clock_;
    if (handles_[h].fd < 0 && !handles_[h].lost)
        reopen(h, -1);
    return handles_[h].fd;
}

void Lane::unpin(std::uint32_t h) {
    --handles_[h].pins;
    if (!s_.leaves && handles_[h].pins == 0 && !needed(handles_[h].node))
        release(h); // every subdirectory is open: not needed any more
}

// Gives up a handle that is not needed any more. Its parent, if closed and still needed, is
// opened again from it through "..": the cheapest moment, as the child is open now.
void Lane::release(std::uint32_t h) {
    Handle& handle = handles_[h];
    const std::uint32_t n = handle.node;
    if (handle.fd >= 0) {
        const std::uint32_t p = n == top_ ? kNone : tree_.node(n).parent;
        if (p != kNone && tree_.node(p).handle != kNone && needed(p)) {
            const std::uint32_t ph = tree_.node(p).handle;
            if (handles_[ph].fd < 0 && !handles_[ph].lost)
                reopen(ph, handle.fd);
        }
        closeHandle(h);
    }
    tree_.node(n).handle = kNone;
    handles_[h] = Handle{};
    freeHandles_.push_back(h);
}

void Lane::closeHandle(std::uint32_t h) {
    Handle& handle = handles_[h];
    if (handle.fd < 0)
        return;
    ::close(handle.fd);
    handle.fd = -1;
    openHandles_.erase(std::find(openHandles_.begin(), openHandles_.end(), h));
}

void Lane::closeAll() {
    for (const Handle& h : handles_) {
        if (h.fd >= 0)
            ::close(h.fd);
        if (h.node != kNone)
            tree_.node(h.node).handle = kNone;
    }
    handles_.clear();
    freeHandles_.clear();
    openHandles_.clear();
}

// Closes the longest unused handles while more are open than the bound allows, noting what each
// was so that it can be recognised when it is opened again.
void Lane::trim() {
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
        if (::fstat(handle.fd, &st) == 0) {
            handle.identity = FileIdentity::of(st);
        } else {
            handle.lost = true;
        }
        closeHandle(oldest);
    }
}

// Opens a closed handle's folder again: through ".." from its child `childFd` when one is open,
// else below its nearest open ancestor (this part's top is always open) in as few calls as the
// path allows, never following a link nor entering another mount. It must still be the folder
// that was read; otherwise the handle is lost and what was still to be done below it is left out.
void Lane::reopen(std::uint32_t h, int childFd) {
    Handle& handle = handles_[h];
    ++counts.reopens;
    int fd = -1;
    if (childFd >= 0) {
        ++counts.parentSteps;
        ++counts.reopenNames;
        ++counts.openCalls;
        fd = ::openat(childFd, "..", s_.options.openFlags | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0 && !isFolder(fd, handle.identity)) {
            ::close(fd); // moved meanwhile: try by its names
            fd = -1;
        }
    }
    if (fd < 0) {
        std::uint32_t ancestor = handle.node == top_ ? kNone : tree_.node(handle.node).parent;
        while (ancestor != kNone && (tree_.node(ancestor).handle == kNone ||
                                     handles_[tree_.node(ancestor).handle].fd < 0)) {
            ancestor = ancestor == top_ ? kNone : tree_.node(ancestor).parent;
        }
        if (ancestor != kNone) {
            const std::string path = tree_.relativePath(ancestor, handle.node);
            counts.openCalls += 1 + path.size() / PATH_MAX; // as openBelow cuts it
            counts.reopenNames +=
                1 + static_cast<std::size_t>(std::count(path.begin(), path.end(), '/'));
            fd = openBelow(handles_[tree_.node(ancestor).handle].fd, path, s_.options.openFlags)
                     .release();
            if (fd >= 0 && !isFolder(fd, handle.identity)) {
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
    openHandles_.push_back(h);
    counts.mostOpen = std::max(counts.mostOpen, openHandles_.size());
}

void WalkFolder::share(WalkPart& part) {
    lane->share(part);
}

void WalkFolder::finishParts() {
    lane->finishParts();
}

// --- Walker ----------------------------------------------------------------------------------

Walker::Walker(WalkTree& tree, WalkAction& action, WalkOptions options)
    : s_(std::make_unique<State>(tree, action, options)) {}

Walker::~Walker() = default;

unsigned Walker::threads() const noexcept {
    return s_->options.threads;
}

WalkCounts Walker::counts() const {
    WalkCounts sum;
    for (const auto& lane : s_->lanes) {
        const WalkCounts& c = lane->counts;
        sum.opens += c.opens;
        sum.reopens += c.reopens;
        sum.parentSteps += c.parentSteps;
        sum.reopenNames += c.reopenNames;
        sum.openCalls += c.openCalls;
        sum.mostOpen += c.mostOpen;
        sum.handOvers += c.handOvers;
    }
    return sum;
}

WalkError Walker::run(std::uint32_t topNode, Fd top, const WalkReceiver& receive) {
    State& s = *s_;
    s.receiver = &receive;
    const unsigned threads = s.options.threads;
    const unsigned share = s.options.descriptors / threads;
    s.lanes.clear();
    for (unsigned i = 0; i < threads; ++i)
        s.lanes.push_back(std::make_unique<Lane>(s, i, share));
    std::vector<std::thread> started;
    if (threads > 1) {
        s.mailboxes = std::make_unique<Mailbox[]>(threads);
        s.queue = std::make_unique<BatchQueue>(2 * threads);
        try {
            for (unsigned i = 0; i < threads; ++i)
                started.emplace_back([&s, i] {
                    walkInBackground();
                    s.lanes[i]->serve();
                });
        } catch (const std::system_error&) {
            // Fewer threads than asked for: those there are do the walk.
        }
        if (started.size() < 2) {
            s.started = static_cast<unsigned>(started.size());
            s.over();
            for (std::thread& t : started)
                t.join();
            started.clear();
        }
    }
    if (started.empty()) {
        s.started = 1;
        s.lanes.resize(1);
        s.lanes[0]->walk(topNode, top.release());
        s.lanes[0]->flush();
        return s.error;
    }

    // Every thread but the first waits for work; the first is handed the top. What they send
    // is taken here until the last of them says the walk is over.
    s.started = static_cast<unsigned>(started.size());
    s.running.store(s.started);
    s.working.store(1);
    for (unsigned i = 1; i < s.started; ++i)
        s.waiting.fetch_or(std::uint64_t{1} << i);
    s.mailboxes[0].node = topNode;
    s.mailboxes[0].fd = top.release();
    s.mailboxes[0].state.store(Mailbox::kFolder, std::memory_order_release);
    s.mailboxes[0].state.notify_one();
    std::exception_ptr failure;
    bool given = false; // folders given to the receiver since it was last told of a pause
    for (;;) {
        std::unique_ptr<Batch> batch = s.queue->tryPop();
        if (!batch) {
            if (given && !failure && receive) {
                // The threads have nothing more for now: the moment to pass on what came.
                given = false;
                try {
                    receive({});
                } catch (...) {
                    failure = std::current_exception();
                    s.stopping.store(true);
                }
            }
            s.awaited.store(true, std::memory_order_relaxed);
            batch = s.queue->pop();
            s.awaited.store(false, std::memory_order_relaxed);
        }
        if (batch->last)
            break;
        given = given || !batch->folders.empty();
        if (failure)
            continue; // the threads are stopping: what they still send is dropped
        try {
            if (batch->exception)
                std::rethrow_exception(batch->exception);
            s.receive(*batch);
        } catch (...) {
            failure = std::current_exception();
            s.stopping.store(true);
        }
    }
    for (std::thread& t : started)
        t.join();
    if (failure)
        std::rethrow_exception(failure);
    return s.error;
}

} // namespace host
