#pragma once
// The order of file names in the scan's result list: the collation of the user's locale, letter
// case significant, exactly as a QCollator made for that locale orders them. Qt takes its
// collation from ICU; this class opens ICU's collator the way Qt does, so that the sort key of a
// name is a plain string of bytes that a list of a million names keeps in one block of memory
// (a QCollatorSortKey hides its bytes behind two allocations of its own).

#include <QLocale>

#include <string>
#include <string_view>

struct UCollator;

namespace nimbrel {

class NameCollator {
public:
    // The collation a QCollator made now uses: the default locale's (QLocale().collation()).
    NameCollator();
    explicit NameCollator(const QLocale& locale);
    ~NameCollator();
    NameCollator(const NameCollator&) = delete;
    NameCollator& operator=(const NameCollator&) = delete;

    // Appends to `key` the sort key of a file name given as raw bytes (shown as text: UTF-8, a
    // replacement character where the bytes are not), then a NUL byte; the key itself holds no
    // NUL. Keys of two names compare by their bytes (strcmp) as QCollatorSortKey::compare
    // compares QCollator's keys of the same names. May be called from any thread, one at a time.
    void appendKey(std::string_view name, std::string& key) const;

private:
    bool plain_ = false;            // the C locale: names compare by their UTF-8 bytes
    UCollator* collator_ = nullptr; // null otherwise only when ICU has no collation to give
};

} // namespace nimbrel
