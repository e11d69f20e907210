#include "registry.h"

#include "hive.h"

#include <host/base/errors.h>
#include <host/base/text.h>
#include <host/base/translate.h>
#include <host/desktop/autostart.h>
#include <host/fs/atomicwrite.h>
#include <host/fs/dirreader.h>
#include <host/fs/files.h>
#include <host/fs/paths.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// The largest hive read: some two million values.
constexpr std::size_t kMaxHiveBytes = 64u << 20;

std::string hiveFolder(const std::string& path) {
    return path.substr(0, path.rfind('/'));
}

// The hive is replaced through host::replaceFileAtomically (private to the user like the hive):
// a crash or kill at any moment leaves the old or the new file. A writer killed between creating
// and renaming leaves its temporary file, which the next writer holding the lock removes.

// The exclusive lock on "registry.lock" beside the hives. It is taken once per process and
// counted, so that nested accessors (a handler that opens a key while the window still has one
// open) do not wait for themselves. Both hives share it, so that a process holding a key of one
// while it opens a key of the other can never wait in a circle with a process doing the reverse.
struct FolderLock {
    int fd = -1;
    int count = 0;
    unsigned long generation = 0; // how many times this process has taken it
};

// What this process knows about one hive file.
struct HiveState {
    std::string path;
    std::string rootName;
    RootKey root = RootKey::LocalMachine;
    unsigned long checkedIn = 0; // the lock generation in which the file was last checked
    bool loaded = false;         // tree and text stand for the file on disk
    bool seeded = false;         // no file yet: the tree is the machine facts, kept in memory
    bool corrupt = false;        // the file on disk does not parse
    bool refused = false;        // the file on disk is not a regular file of a sane size
    hive::ParseError parseError; // why the file on disk does not parse
    pid_t sweptBy = 0;           // the process that swept stale temporary files (forks sweep anew)
    // The file's bytes when last read or written. The bytes decide whether it changed: times
    // and inode numbers can repeat between two quick writes.
    std::string text;
    hive::Key tree;
};

std::recursive_mutex gMutex;
std::map<std::string, HiveState> gHives;
std::map<std::string, FolderLock> gLocks; // by folder

const char* rootNameOf(RootKey root) {
    return root == RootKey::LocalMachine ? "HKEY_LOCAL_MACHINE" : "HKEY_CURRENT_USER";
}

HiveState& stateFor(RootKey root, const std::string& path) {
    HiveState& s = gHives[path];
    if (s.path.empty()) {
        s.path = path;
        s.root = root;
        s.rootName = rootNameOf(root);
        s.tree.name = s.rootName;
    }
    return s;
}

// The machine facts and system folders a fresh hive starts with.
hive::Key seedTree(const HiveState& s) {
    hive::Key root{s.rootName, {}, {}};
    auto text = [](std::string name, std::string data) {
        hive::Value v;
        v.name = std::move(name);
        v.type = ValueType::String;
        v.data = std::move(data);
        return v;
    };
    hive::Key& cv = root.addSubkey("Software")
                        .addSubkey("Microsoft")
                        .addSubkey("Windows")
                        .addSubkey("CurrentVersion");
    if (s.root == RootKey::LocalMachine) {
        cv.setValue(text("ProgramFilesDir", programFilesDirectory()));
    } else {
        hive::Key& sf = cv.addSubkey("Explorer").addSubkey("Shell Folders");
        sf.setValue(text("Recent", xdgDataHome() + "/RecentDocuments"));
        sf.setValue(text("Cache", xdgCacheHome() + "/mozilla/firefox"));
    }
    return root;
}

// Temporary files of writers that were killed mid-write.
void sweepTemps(HiveState& s) {
    if (s.sweptBy == ::getpid())
        return;
    s.sweptBy = ::getpid();
    removeLeftoverTemporaries(s.path);
}

bool commit(HiveState& s, hive::Key tree) {
    std::string text = hive::serialize(tree, s.rootName);
    if (!replaceFileAtomically(s.path, text, 0600))
        return false;
    s.tree = std::move(tree);
    s.text = std::move(text);
    s.corrupt = false;
    s.loaded = true;
    s.seeded = false;
    return true;
}

// Brings the tree up to date with the file. Called with the lock held, or without it by a
// reader that found no lock file (no writer has ever been here). Reading writes nothing: a hive
// that is not there yet is the machine facts in memory, written with the first change.
bool refresh(HiveState& s) {
    struct stat st {};
    if (::stat(s.path.c_str(), &st) != 0) {
        if (errno != ENOENT)
            return false;
        s.refused = false;
        s.corrupt = false;
        if (!s.seeded) {
            s.tree = seedTree(s);
            s.text.clear();
            s.loaded = false;
            s.seeded = true;
        }
        return true;
    }
    // A hive that is not a regular file of a sane size (a pipe, a device, something huge) is
    // neither read nor ever replaced: its keys do not open.
    if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > kMaxHiveBytes) {
        s.refused = true;
        return false;
    }
    std::string text;
    try {
        text = readWholeFile(s.path, kMaxHiveBytes);
    } catch (const FileError&) {
        s.refused = true;
        return false;
    }
    s.refused = false;
    if (s.loaded && text == s.text)
        return true;
    if (auto tree = hive::parse(text, s.rootName, s.parseError)) {
        s.tree = std::move(*tree);
        s.corrupt = false;
    } else {
        s.corrupt = true;
        s.tree = hive::Key{s.rootName, {}, {}};
    }
    s.text = std::move(text);
    s.loaded = true;
    s.seeded = false;
    return true;
}

void release(HiveState& s) {
    FolderLock& l = gLocks[hiveFolder(s.path)];
    if (l.count > 0 && --l.count == 0) {
        ::close(l.fd); // drops the flock
        l.fd = -1;
    }
}

// How an accessor holds its hive.
enum class Hold {
    None,     // not at all: the hive cannot be read
    Locked,   // under the folder's lock
    Unlocked, // read without the lock: there was no lock file, so no writer has ever been here
};

// Takes the folder's lock and brings the tree up to date. A writer (`create`) makes the folder
// and the lock file when they are missing. A reader does not: without a lock file it reads the
// hive as it is (every file there was written whole) and creates nothing.
Hold acquire(HiveState& s, bool create) {
    const std::string folder = hiveFolder(s.path);
    FolderLock& l = gLocks[folder];
    if (l.count == 0) {
        if (create) {
            std::error_code ec;
            std::filesystem::create_directories(folder, ec);
        }
        const std::string lockPath = folder + "/registry.lock";
        const int fd = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
        if (fd < 0) {
            if (create || (errno != ENOENT && errno != ENOTDIR) || !refresh(s))
                return Hold::None;
            s.checkedIn = 0; // the next holder of the lock looks again
            return Hold::Unlocked;
        }
        int rc;
        while ((rc = ::flock(fd, LOCK_EX)) != 0 && errno == EINTR) {
        }
        if (rc != 0) {
            ::close(fd);
            return Hold::None;
        }
        l.fd = fd;
        ++l.generation;
    }
    ++l.count;
    // Nobody else can change the file while the lock stays taken: one look per taking is enough.
    if (s.checkedIn != l.generation) {
        if (!refresh(s)) {
            release(s);
            return Hold::None;
        }
        sweepTemps(s);
        s.checkedIn = l.generation;
    }
    return Hold::Locked;
}

// Takes the lock for the length of one operation.
class LockScope {
public:
    explicit LockScope(HiveState& s) : s_(s), ok_(acquire(s, true) == Hold::Locked) {}
    ~LockScope() {
        if (ok_)
            release(s_);
    }
    bool usable() const { return ok_ && !s_.corrupt; }

private:
    HiveState& s_;
    bool ok_;
};

std::optional<autostart::Kind> startupKind(RootKey root, const std::vector<std::string>& path) {
    static const char* const kPrefix[] = {"Software", "Microsoft", "Windows", "CurrentVersion"};
    if (root != RootKey::LocalMachine || path.size() != 5)
        return std::nullopt;
    for (int i = 0; i < 4; ++i)
        if (!equalsNoCase(path[static_cast<size_t>(i)], kPrefix[i]))
            return std::nullopt;
    if (equalsNoCase(path[4], "Run"))
        return autostart::Kind::Run;
    if (equalsNoCase(path[4], "RunOnce"))
        return autostart::Kind::RunOnce;
    return std::nullopt;
}

hive::Value makeValue(std::string_view name, ValueType type) {
    hive::Value v;
    v.name = std::string(name);
    v.type = type;
    return v;
}

} // namespace

struct Registry::Impl {
    bool open = false;
    Hold hold = Hold::None;
    std::string hivePath;
    std::vector<std::string> path; // of the open key, from the root
    std::optional<autostart::Kind> startup;

    HiveState& state() { return gHives.at(hivePath); }

    std::vector<std::string> resolve(std::string_view p) const {
        std::vector<std::string> parts = hive::splitPath(p);
        if (p.starts_with('\\') || !open)
            return parts;
        std::vector<std::string> full = path;
        full.insert(full.end(), parts.begin(), parts.end());
        return full;
    }

    const hive::Key* key() {
        if (!open || startup)
            return nullptr;
        return hive::find(state().tree, path);
    }
    const hive::Value* value(std::string_view name) {
        const hive::Key* k = key();
        return k ? k->value(name) : nullptr;
    }

    // Applies a change to a copy of the tree and writes it; the tree stays as it was when the
    // file cannot be written.
    template <class F> bool change(F&& f) {
        if (!open || startup)
            return false;
        HiveState& s = state();
        if (hold == Hold::Unlocked) {
            // Opened for reading where no writer had been: this first write takes the lock.
            if (acquire(s, true) != Hold::Locked)
                return false;
            hold = Hold::Locked;
        }
        if (s.corrupt)
            return false;
        hive::Key copy = s.tree;
        hive::Key* k = hive::find(copy, path);
        if (!k || !f(*k))
            return false;
        return commit(s, std::move(copy));
    }

    // Sets a value of the open key, raising the registry's write error when it cannot.
    void store(hive::Value v) {
        const std::string name = v.name;
        if (!change([&](hive::Key& k) {
                k.setValue(std::move(v));
                return true;
            }))
            throw RegistryError::setData(name);
    }
};

Registry::Registry(RootKey root) : root_(root), impl_(std::make_unique<Impl>()) {}

Registry::~Registry() {
    closeKey();
}

void Registry::setRootKey(RootKey root) {
    closeKey();
    root_ = root;
}

std::string Registry::hivePath(RootKey root) {
    return xdgConfigHome() +
           (root == RootKey::LocalMachine ? "/nimbrel/system.reg" : "/nimbrel/user.reg");
}

bool Registry::openKey(std::string_view path, bool canCreate) {
    std::lock_guard guard(gMutex);
    std::vector<std::string> parts = impl_->resolve(path);
    if (auto kind = startupKind(root_, parts)) {
        if (!autostart::available())
            return false;
        closeKey();
        impl_->open = true;
        impl_->startup = kind;
        impl_->path = std::move(parts);
        return true;
    }
    for (const auto& part : parts)
        if (!hive::validKeyName(part))
            return false;

    const std::string file = hivePath(root_);
    HiveState& s = stateFor(root_, file);
    const Hold hold = acquire(s, canCreate);
    if (hold == Hold::None)
        return false;
    bool ok = !s.corrupt;
    if (ok && !hive::find(s.tree, parts)) {
        ok = canCreate;
        if (ok) {
            hive::Key copy = s.tree;
            hive::Key* k = &copy;
            for (const auto& part : parts)
                k = &k->addSubkey(part);
            ok = commit(s, std::move(copy));
        }
    }
    if (!ok) {
        if (hold == Hold::Locked)
            release(s);
        return false;
    }
    closeKey(); // the new key replaces the old one; its lock reference is ours now
    impl_->open = true;
    impl_->hold = hold;
    impl_->hivePath = file;
    impl_->path = std::move(parts);
    return true;
}

void Registry::closeKey() {
    std::lock_guard guard(gMutex);
    if (impl_->hold == Hold::Locked)
        release(impl_->state());
    impl_->open = false;
    impl_->hold = Hold::None;
    impl_->startup.reset();
    impl_->path.clear();
}

std::vector<std::string> Registry::valueNames() const {
    std::lock_guard guard(gMutex);
    if (impl_->startup)
        return autostart::valueNames(*impl_->startup);
    std::vector<std::string> names;
    if (const hive::Key* k = impl_->key())
        for (const auto& v : k->values)
            names.push_back(v.name);
    return names;
}

bool Registry::valueExists(std::string_view name) const {
    return valueType(name) != ValueType::None;
}

ValueType Registry::valueType(std::string_view name) const {
    std::lock_guard guard(gMutex);
    if (impl_->startup)
        return autostart::readValue(*impl_->startup, name) ? ValueType::String : ValueType::None;
    const hive::Value* v = impl_->value(name);
    return v ? v->type : ValueType::None;
}

bool Registry::readBool(std::string_view name) const {
    return readInteger(name) != 0;
}

std::int32_t Registry::readInteger(std::string_view name) const {
    std::lock_guard guard(gMutex);
    if (impl_->startup) {
        if (autostart::readValue(*impl_->startup, name))
            throw RegistryError::invalidType(std::string(name));
        throw RegistryError::getData(std::string(name));
    }
    const hive::Value* v = impl_->value(name);
    if (!v)
        throw RegistryError::getData(std::string(name));
    if (v->type != ValueType::Integer)
        throw RegistryError::invalidType(std::string(name));
    return static_cast<std::int32_t>(v->number);
}

std::string Registry::readString(std::string_view name) const {
    std::lock_guard guard(gMutex);
    if (impl_->startup)
        return autostart::readValue(*impl_->startup, name).value_or("");
    const hive::Value* v = impl_->value(name);
    if (!v)
        return "";
    if (v->type != ValueType::String)
        throw RegistryError::invalidType(std::string(name));
    return v->data;
}

void Registry::writeBool(std::string_view name, bool value) {
    writeInteger(name, value ? 1 : 0);
}

void Registry::writeInteger(std::string_view name, std::int32_t value) {
    std::lock_guard guard(gMutex);
    hive::Value v = makeValue(name, ValueType::Integer);
    v.number = static_cast<std::uint32_t>(value);
    impl_->store(std::move(v));
}

void Registry::writeString(std::string_view name, std::string_view value) {
    std::lock_guard guard(gMutex);
    if (impl_->startup) {
        if (!autostart::writeValue(*impl_->startup, name, value))
            throw RegistryError::setData(std::string(name));
        return;
    }
    hive::Value v = makeValue(name, ValueType::String);
    v.data = std::string(value);
    impl_->store(std::move(v));
}

void Registry::writeBinary(std::string_view name, std::string_view bytes) {
    std::lock_guard guard(gMutex);
    hive::Value v = makeValue(name, ValueType::Binary);
    v.data = std::string(bytes);
    impl_->store(std::move(v));
}

void Registry::checkReadable(RootKey root) {
    std::lock_guard guard(gMutex);
    const std::string file = hivePath(root);
    HiveState& s = stateFor(root, file);
    if (gLocks[hiveFolder(file)].count == 0)
        s.checkedIn = 0; // read without the lock: the next holder looks again
    refresh(s);
    if (s.refused)
        throw FileError::cannotOpen(file);
    if (s.corrupt)
        throw RegistryError(arg(translate("Errors", "Registry file %1, line %2: %3"),
                                {file, std::to_string(s.parseError.line), s.parseError.message}));
}

bool Registry::deleteKey(std::string_view path) {
    std::lock_guard guard(gMutex);
    std::vector<std::string> parts = impl_->resolve(path);
    if (parts.empty() || startupKind(root_, parts))
        return false;
    HiveState& s = stateFor(root_, hivePath(root_));
    LockScope lock(s);
    if (!lock.usable())
        return false;
    hive::Key copy = s.tree;
    const std::string last = parts.back();
    parts.pop_back();
    hive::Key* parent = hive::find(copy, parts);
    if (!parent || !parent->removeSubkey(last))
        return false;
    return commit(s, std::move(copy));
}

bool Registry::deleteValue(std::string_view name) {
    std::lock_guard guard(gMutex);
    if (impl_->startup)
        return autostart::deleteValue(*impl_->startup, name);
    return impl_->change([&](hive::Key& k) { return k.removeValue(name); });
}

} // namespace host
