#pragma once
// The one walk over a directory tree, through directory handles: the purge, its preview and the
// scan are this walk with their action passed in.
//
// - Folders are opened from their parent's handle, never following a link and never entering
//   another mount (openSubdirectory with Mounts::Refuse), and checked to be what the action saw
//   when the action says what it saw.
// - An explicit stack, the last found first: one thread walks depth first, subdirectories in the
//   order read. Several threads each walk a part of the tree of their own in the same way, with
//   handles of their own: a thread with folders waiting while another has nothing to do opens
//   the one waiting longest (the nearest the top) and hands it over, open, to that thread, which
//   walks everything below it. Nothing but the handing over is shared between the threads, and
//   no lock is taken: a thread that has nothing to do sleeps until it is handed a folder or the
//   walk is over.
// - The walk tells the thread that runs it which folders it is done with, in batches: each
//   thread sends its own over a bounded queue, at the latest a few milliseconds after it began
//   one, and that thread takes them as they come (the receiver), so that what a folder held can
//   be used while the walk goes on. An error ends the walk and comes to that thread in the
//   stream as a value.
// - A bounded number of descriptors, shared out among the threads: a folder whose handle was
//   closed to stay within the bound is opened again from a near relative, never from the top:
//   through ".." from a child that is still open (checked to be the same folder by device and
//   inode), else below its nearest open ancestor in one openat2 call for as many names as fit.
//   The work grows linearly with depth.
// - Errors are values: a folder that vanished or changed since it was listed (ENOENT, ENOTDIR,
//   ELOOP, EXDEV) is passed over; the action says whether another failure to open one is passed
//   over (a scan passes over folders it may not read) or ends the walk, which then returns the
//   error and the folder.

#include "dirreader.h"
#include "handles.h"
#include "identity.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/types.h>

namespace host {

// Every folder a walk met, as its parent and its name, in blocks that never move (threads read
// the nodes made before them while others add more), with what the action keeps for each.
class WalkTree {
public:
    static constexpr std::uint32_t kNone = static_cast<std::uint32_t>(-1);
    enum class State : std::uint8_t { Waiting, Read, LeftOut };
    struct Node {
        const char* name = nullptr;   // a walk's top folder: the path it was given
        const void* data = nullptr;   // the action's, for this folder
        FileIdentity identity;        // what it must be when opened, or what it was (or unknown)
        std::uint32_t parent = kNone; // kNone for a walk's top folder
        std::uint32_t firstChild = 0; // its subdirectories are firstChild ...
        std::uint32_t childCount = 0; // ... firstChild + childCount - 1, in the order read
        std::uint32_t dataCount = 0;
        // Set last, once the walk is done with the folder: read with acquire, it makes what the
        // walk and the action stored for the folder (data, subdirectories, identity) visible to
        // another thread.
        std::atomic<State> state{State::Waiting};
        // The walk's own: its handle while it has one, and what below it is still to do.
        std::uint32_t handle = kNone;
        std::uint32_t unopened = 0;   // subdirectories not yet opened
        std::uint32_t unfinished = 0; // subdirectories not yet done with everything below them
    };

    WalkTree();
    ~WalkTree();
    WalkTree(const WalkTree&) = delete;
    WalkTree& operator=(const WalkTree&) = delete;

    Node& node(std::uint32_t i) { return block(i >> kBits)[i & (kPerBlock - 1)]; }
    const Node& node(std::uint32_t i) const { return block(i >> kBits)[i & (kPerBlock - 1)]; }
    std::uint32_t size() const noexcept { return count_.load(std::memory_order_acquire); }
    // Adds `n` nodes with consecutive numbers; returns the first. Several threads may add at once.
    std::uint32_t addNodes(std::uint32_t n);
    // A copy of `name` that lives as long as the tree, made by the walk's thread `thread`
    // (0 .. threads - 1, after prepareThreads).
    const char* keepName(unsigned thread, std::string_view name);
    void prepareThreads(unsigned threads);
    // The path of a folder: its top's path and the names down to it, joined by "/".
    std::string pathOf(std::uint32_t i) const;
    // The names from below `ancestor` down to `i`, joined by "/".
    std::string relativePath(std::uint32_t ancestor, std::uint32_t i) const;

private:
    static constexpr unsigned kBits = 12;
    static constexpr std::uint32_t kPerBlock = 1u << kBits;
    static constexpr std::size_t kBlocks = std::size_t{1} << (32 - kBits);
    struct Names;
    Node* block(std::size_t b) const {
        return std::atomic_ref<Node*>(blocks_[b]).load(std::memory_order_acquire);
    }
    Node** blocks_; // kBlocks entries, never moved; each set once, by whichever thread needs it
    std::atomic<std::uint32_t> count_{0};
    std::vector<std::unique_ptr<Names>> names_; // one per thread
};

class Lane;

// Work on a part of a folder's entries that the walk's threads with nothing else to do may take
// from the thread reading the folder (WalkFolder::share).
class WalkPart {
public:
    virtual ~WalkPart() = default;
    virtual void run() = 0;

private:
    friend class Lane;
    WalkPart* next_ = nullptr;
};

// A folder the walk has open, handed to the action.
struct WalkFolder {
    std::uint32_t node;
    int fd;
    unsigned thread; // which of the walk's threads (0 .. threads - 1)
    // What the action keeps for the folder, and what the folder is, if it looked (stored in its
    // node when the folder is done with).
    const void* data = nullptr;
    std::uint32_t dataCount = 0;
    FileIdentity identity = {};
    Lane* lane = nullptr; // the walk's

    // Offers `part` to the walk's threads that wait for work, and wakes one more of them. What
    // none of them takes is done by finishParts(), which returns once every part offered is
    // done. Parts are done in any order, on any thread, and must live until then. With one
    // thread, finishParts() does them all.
    void share(WalkPart& part);
    void finishParts();
};

// A subdirectory the action asks the walk to enter.
struct Subdirectory {
    const char* name;           // kept for the life of the tree (WalkTree::keepName)
    FileIdentity identity = {}; // what it must be when opened, as the action saw it (or unknown:
                                // whatever it is)
};

class WalkAction {
public:
    virtual ~WalkAction() = default;
    // The folder is open: list it with `reader`, handle what is not a folder, and append the
    // subdirectories to enter to `into` in the order read. Returns 0, or an errno that ends the
    // walk. Called on the walk's threads, several at once when it has several.
    virtual int visit(WalkFolder& folder, DirReader& reader, std::vector<Subdirectory>& into) = 0;
    // A subdirectory could not be opened for another reason than having vanished or changed:
    // true passes it over, false ends the walk with `error`. Called on the walk's threads.
    virtual bool passOver(std::uint32_t node, int error);
    // Whether the action needs leave(): the walk then runs on one thread and keeps a folder's
    // handle until everything below it is done.
    virtual bool leavesFolders() const { return false; }
    // The walk is done with the subdirectory `node`: everything below it is done (`fd` is its
    // handle), or it was left out (`fd` is -1, its state LeftOut: it vanished or changed, it was
    // passed over, or its parent could not be had). `parentFd` is its parent's handle, or -1 when
    // the parent could not be opened again as itself. Called once for every subdirectory the
    // action appended, unless the walk ends with an error first; not for the top. On one thread,
    // in the order appended, and before the next subdirectory of the same folder is opened: so
    // that the action can take a folder's entries in the order read, a subdirectory in its place.
    virtual void leave(std::uint32_t node, int fd, int parentFd);
};

struct WalkOptions {
    unsigned threads = 1; // 1: the walk runs on the calling thread; at most 64
    // Descriptors open at most, all threads together. Each thread needs five; fewer threads
    // run when the bound does not allow as many as asked for, and one thread takes five
    // whatever the bound.
    unsigned descriptors = 32;
    int openFlags = O_RDONLY | O_NONBLOCK;
    std::size_t bufferSize = 128 * 1024; // per thread, for reading directories
};

struct WalkError {
    int error = 0; // an errno; 0: none
    std::uint32_t node = WalkTree::kNone;
    explicit operator bool() const noexcept { return error != 0; }
};

// What a walk did, for tests and benchmarks.
struct WalkCounts {
    std::size_t opens = 0;       // folders opened from their parent
    std::size_t reopens = 0;     // folders opened again after their handle was closed
    std::size_t parentSteps = 0; // of those, through ".." from a child
    std::size_t reopenNames = 0; // names the reopening went through ("..": one)
    std::size_t openCalls = 0;   // calls that opened a folder, all of the above together
    std::size_t mostOpen = 0;    // the most handles kept open at once (each thread's most, added)
    std::size_t handOvers = 0;   // folders handed from one thread to another
};

// Takes the folders the walk is done with (read, or left out), a batch at a time, on the thread
// that runs the walk. Once a folder's node is in a batch, everything the walk and the action
// stored for it can be read. With several threads it is also called with no folders when it has
// taken some and the walk has nothing more for the moment (it waits for the threads): the
// moment to pass on what came. An exception it raises ends the walk and leaves run().
using WalkReceiver = std::function<void(std::span<const std::uint32_t> folders)>;

class Walker {
public:
    Walker(WalkTree& tree, WalkAction& action, WalkOptions options = {});
    ~Walker();
    Walker(const Walker&) = delete;
    Walker& operator=(const Walker&) = delete;

    // The threads the walk runs on (after the descriptor bound and the action had their say).
    unsigned threads() const noexcept;

    // Walks the tree below `top`, the open handle of the folder `topNode` of the tree (opened
    // and judged by the caller, which gives it to the walk). With one thread, `receive` is called
    // after each folder; with several, as the batches come in. Returns once every thread is done.
    WalkError run(std::uint32_t topNode, Fd top, const WalkReceiver& receive = {});
    WalkCounts counts() const;

private:
    friend class Lane;
    struct State;
    std::unique_ptr<State> s_;
};

} // namespace host
