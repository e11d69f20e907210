#include "scanengine.h"

#include <host/base/errors.h>
#include <host/fs/dirsearch.h>
#include <host/fs/handles.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <span>
#include <thread>

#include <sys/resource.h>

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
        if (host::matchesFoldedWildcard(e.lowered, n)) {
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
template class Blocks<FoundRun>;

} // namespace scan_detail

ScanStore::ScanStore() = default;
ScanStore::~ScanStore() = default;

scan_detail::Shelf& ScanStore::shelf(std::size_t i) {
    while (shelves_.size() <= i)
        shelves_.push_back(std::make_unique<scan_detail::Shelf>());
    return *shelves_[i];
}

// --- The walk ------------------------------------------------------------------------------

namespace {

// Marks the files whose names came before in `runs` (a folder read in several blocks that
// changed in between may list a name twice), by hashing the names into a table of their places.
void markRepeatedNames(std::span<std::vector<Found>*> runs) {
    std::size_t count = 0;
    for (const auto* run : runs)
        count += run->size();
    std::size_t size = 16;
    while (size < 2 * count)
        size *= 2;
    struct Place {
        std::uint32_t run = static_cast<std::uint32_t>(-1);
        std::uint32_t at = 0;
    };
    std::vector<Place> table(size);
    const std::hash<std::string_view> hash;
    for (std::uint32_t r = 0; r < runs.size(); ++r) {
        for (std::uint32_t i = 0; i < runs[r]->size(); ++i) {
            Found& f = (*runs[r])[i];
            const std::string_view name = f.name;
            for (std::size_t at = hash(name) & (size - 1);; at = (at + 1) & (size - 1)) {
                if (table[at].run == static_cast<std::uint32_t>(-1)) {
                    table[at] = {r, i};
                    break;
                }
                if (name == (*runs[table[at].run])[table[at].at].name) {
                    f.size = -1;
                    break;
                }
            }
        }
    }
}

// Leaves out the files marked gone (size -1), keeping the order of the others.
void dropGone(std::vector<Found>& files) {
    std::erase_if(files, [](const Found& f) { return f.size < 0; });
}

} // namespace

// The scan as the walk's action: each folder's subdirectories are entered, and its other entries
// whose names match a pattern are kept as found files (sized then, and only then).
class ScanAction final : public host::WalkAction {
public:
    ScanAction(ScanStore& store, const PatternSet& patterns, std::uint32_t top, bool topSearched,
               unsigned threads, std::stop_token stop, scan_detail::Counter* seen)
        : store_(store), patterns_(patterns), top_(top), topSearched_(topSearched),
          stop_(std::move(stop)), found_(threads), seen_(seen) {
        for (unsigned i = 0; i < threads; ++i)
            shelves_.push_back(&store_.shelf(i));
    }

    int visit(host::WalkFolder& folder, host::DirReader& reader,
              std::vector<host::Subdirectory>& into) override {
        host::WalkTree& tree = store_.tree_;
        // Files lying in a drive's root are never found.
        const bool match = (folder.node != top_ || topSearched_) && patterns_.size() > 0;
        const int fd = reader.fd();
        // The matching files, sized once the folder is listed: a folder with many shares the
        // sizing out in parts, which the walk's threads with nothing else to do take.
        std::vector<Found>& found = found_[folder.thread];
        found.clear();
        std::vector<std::unique_ptr<SizePart>> parts;
        const PartsDone partsDone{folder};
        std::size_t files = 0;
        for (const host::DirEntry& e : reader) {
            unsigned char type = e.type;
            if (type == DT_UNKNOWN) {
                struct stat st;
                if (fstatat(fd, e.name, &st, AT_SYMLINK_NOFOLLOW) != 0)
                    continue; // gone meanwhile
                type = S_ISDIR(st.st_mode) ? DT_DIR : DT_REG;
            }
            if (type == DT_DIR) {
                into.push_back({tree.keepName(folder.thread, e.view())});
                continue;
            }
            ++files;
            if (!match)
                continue;
            const std::size_t k = patterns_.firstMatch(e.view());
            if (k == PatternSet::npos)
                continue;
            found.push_back({tree.keepName(folder.thread, e.view()), 0, folder.node,
                             static_cast<std::uint32_t>(k)});
            if (found.size() == SizePart::kFiles) {
                parts.push_back(std::make_unique<SizePart>(fd, std::move(found)));
                folder.share(*parts.back());
                found = {};
            }
        }
        seen_[folder.thread].value.fetch_add(files, std::memory_order_relaxed);
        if (parts.empty()) {
            sizeFiles(fd, found);
        } else if (!found.empty()) {
            parts.push_back(std::make_unique<SizePart>(fd, std::move(found)));
            folder.share(*parts.back());
            found = {};
        }
        folder.finishParts();
        std::vector<std::vector<Found>*> runs;
        if (parts.empty())
            runs.push_back(&found);
        for (const auto& part : parts)
            runs.push_back(&part->files);
        // A name listed twice by a folder that changed between its reads: the first is kept.
        // (One read is consistent in itself.) Files gone or turned into directories since they
        // were listed are left out.
        if (reader.blocks() > 1)
            markRepeatedNames(runs);
        scan_detail::Shelf& shelf = *shelves_[folder.thread];
        const scan_detail::FoundRun* first = nullptr;
        scan_detail::FoundRun* last = nullptr;
        std::size_t total = 0;
        for (std::vector<Found>* run : runs) {
            dropGone(*run);
            if (run->empty())
                continue;
            scan_detail::FoundRun item{nullptr, static_cast<std::uint32_t>(run->size()), nullptr};
            if (run == &found) {
                item.files = shelf.found.append(found.data(), found.size());
            } else {
                shelf.large.push_back(std::move(*run));
                item.files = shelf.large.back().data();
            }
            total += item.count;
            scan_detail::FoundRun* added = shelf.runs.append(&item, 1);
            if (last)
                last->next = added;
            else
                first = added;
            last = added;
        }
        if (first) {
            folder.data = first;
            folder.dataCount = static_cast<std::uint32_t>(total);
            // What the folder is, to know its files again when another root leads to it.
            struct stat self;
            if (fstat(fd, &self) == 0)
                folder.identity = host::FileIdentity::of(self);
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
    // Sizes files of the folder `fd` (lstat: a symbolic link's own size); -1 for a file that is
    // gone or a directory now.
    static void sizeFiles(int fd, std::vector<Found>& files) {
        for (Found& f : files) {
            struct stat st;
            f.size = fstatat(fd, f.name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(st.st_mode)
                         ? static_cast<std::int64_t>(st.st_size)
                         : -1;
        }
    }
    struct SizePart final : host::WalkPart {
        static constexpr std::size_t kFiles = 1024;
        SizePart(int folder, std::vector<Found> found) : fd(folder), files(std::move(found)) {}
        void run() override { sizeFiles(fd, files); }
        int fd;
        std::vector<Found> files;
    };
    // Every part shared is done before the parts go, whatever ends the visit.
    struct PartsDone {
        host::WalkFolder& folder;
        ~PartsDone() { folder.finishParts(); }
    };

    ScanStore& store_;
    const PatternSet& patterns_;
    const std::uint32_t top_;
    const bool topSearched_;
    const std::stop_token stop_;
    std::vector<std::vector<Found>> found_; // one per thread
    std::vector<scan_detail::Shelf*> shelves_;
    scan_detail::Counter* seen_; // one per thread
    std::atomic<std::size_t> unreadable_{0};
};

// --- ScanEngine ----------------------------------------------------------------------------

namespace {

// Eight threads per core: a directory read that misses the cache waits on the disk, and with
// many reads in flight a cold walk ends sooner; a warm one loses little by them, as a thread
// with nothing to do sleeps.
unsigned defaultThreads() {
    return 8 * std::max(1u, std::thread::hardware_concurrency());
}

// A quarter of what the process may open, from 32 to 256.
unsigned defaultDescriptors() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return 256;
    return static_cast<unsigned>(std::clamp<rlim_t>(limit.rlim_cur / 4, 32, 256));
}

} // namespace

ScanEngine::ScanEngine(const std::vector<std::string>& patterns, ScanOptions options)
    : patterns_(patterns), options_(options), store_(std::make_shared<ScanStore>()) {
    options_.descriptors =
        options_.descriptors ? std::max(options_.descriptors, 5u) : defaultDescriptors();
    const unsigned most = std::max(1u, options_.descriptors / 5);
    threads_ = std::clamp(options_.threads ? options_.threads : defaultThreads(), 1u, most);
    seen_ = std::make_unique<scan_detail::Counter[]>(threads_);
}

ScanEngine::~ScanEngine() = default;

std::size_t ScanEngine::filesSeen() const noexcept {
    std::size_t sum = 0;
    for (unsigned i = 0; i < threads_; ++i)
        sum += seen_[i].value.load(std::memory_order_relaxed);
    return sum;
}

void ScanEngine::scanDrive(const std::string& root, const Progress& progress) {
    walk(root, false, progress);
}

void ScanEngine::scanFolder(const std::string& folder, const Progress& progress) {
    walk(folder, true, progress);
}

void ScanEngine::collect(bool final) {
    const host::WalkTree& tree = store_->tree_;
    while (!pending_.empty()) {
        auto& [next, end] = pending_.back();
        if (next == end) {
            pending_.pop_back();
            continue;
        }
        const host::WalkTree::Node& n = tree.node(next);
        const host::WalkTree::State state = n.state.load(std::memory_order_acquire);
        if (state == host::WalkTree::State::Waiting && !final)
            return; // its place comes once it is read
        const std::uint32_t i = next++;
        if (state != host::WalkTree::State::Read)
            continue;
        if (i != top_ || topCollected_) {
            directories_.push_back(i);
            const bool again =
                n.identity.known() && n.dataCount > 0 && !withFilesSeen_.insert(n.identity).second;
            if (n.dataCount > 0 && !again) {
                withFiles_.push_back(i);
                if (listing_)
                    for (auto* run = static_cast<const scan_detail::FoundRun*>(n.data); run;
                         run = run->next)
                        listing_(i, {run->files, run->count});
            }
        }
        if (n.childCount > 0)
            pending_.emplace_back(n.firstChild, n.firstChild + n.childCount);
    }
}

void ScanEngine::walk(const std::string& root, bool ownFiles, const Progress& progress) {
    ScanStore& store = *store_;
    host::WalkTree& tree = store.tree_;
    tree.prepareThreads(threads_);
    const std::uint32_t top = tree.addNodes(1);
    tree.node(top).name = tree.keepName(0, root);
    top_ = top;
    topCollected_ = ownFiles;
    pending_.assign(1, {top, top + 1});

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
        ScanAction action(store, patterns_, top, ownFiles, threads_, options_.stop, seen_.get());
        host::Walker walker(tree, action,
                            {.threads = threads_, .descriptors = options_.descriptors});
        // What the threads are done with takes its place in the directory list as it comes.
        auto shown = std::chrono::steady_clock::now();
        const host::WalkError error = walker.run(top, std::move(fd), [&](auto folders) {
            if (folders.empty()) {
                // The walk waits for its threads: what was listed can go on now.
                if (listing_)
                    listing_(host::WalkTree::kNone, {});
                return;
            }
            collect(false);
            if (progress &&
                std::chrono::steady_clock::now() - shown >= std::chrono::milliseconds(10)) {
                shown = std::chrono::steady_clock::now();
                progress(directories_.size());
            }
        });
        unreadable_ += action.unreadable();
        const host::WalkCounts c = walker.counts();
        counts_.opens += c.opens;
        counts_.reopens += c.reopens;
        counts_.parentSteps += c.parentSteps;
        counts_.reopenNames += c.reopenNames;
        counts_.openCalls += c.openCalls;
        counts_.mostOpen = std::max(counts_.mostOpen, c.mostOpen);
        counts_.handOvers += c.handOvers;
        if (error && !(error.error == ECANCELED && options_.stop.stop_requested())) {
            host::InOutError e = host::InOutError::fromErrno(error.error);
            const std::string path = tree.pathOf(error.node);
            e.setPath(path.empty() ? "/" : path);
            throw e;
        }
    }
    // What was never read (the walk was stopped) is left out.
    collect(true);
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
    auto eachFile = [&](auto&& use) {
        for (std::uint32_t d : withFiles_) {
            for (auto* run = static_cast<const scan_detail::FoundRun*>(tree.node(d).data); run;
                 run = run->next) {
                for (const Found& f : std::span<const Found>(run->files, run->count))
                    if (f.pattern == k)
                        use(f);
            }
        }
    };
    std::size_t count = 0;
    eachFile([&](const Found&) { ++count; });
    std::vector<Found> out;
    out.reserve(count);
    eachFile([&](const Found& f) { out.push_back(f); });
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
