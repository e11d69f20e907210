/*
 * Implements the two edited lists. DirectoryList keeps its entries sorted with ASCII case ignored
 * by inserting each at a binary-searched place. FileTypeList keeps patterns in the order added,
 * each with a tick. Both rebuild through their single-entry insert, so assign follows the same
 * rules.
 */
#include "lists.h"

#include <host/base/text.h>

#include <algorithm>
#include <iterator>
#include <stdexcept>

namespace nimbrel {

std::vector<std::string> defaultFileTypes() {
    return {std::begin(kDefaultFileTypes), std::end(kDefaultFileTypes)};
}

std::size_t DirectoryList::add(std::string entry) {
    // upper_bound puts the entry after any equal ones; adding "/tmp" to ["/TMP", "/var"] returns
    // row 1.
    const auto at = std::upper_bound(
        entries_.begin(), entries_.end(), entry,
        [](const std::string& a, const std::string& b) { return host::compareNoCase(a, b) < 0; });
    const auto row = static_cast<std::size_t>(at - entries_.begin());
    entries_.insert(at, std::move(entry));
    return row;
}

void DirectoryList::remove(std::size_t row) {
    // A row at or past the end throws and leaves the list unchanged.
    if (row >= entries_.size())
        throw std::out_of_range("no such list row");
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(row));
}

void DirectoryList::assign(const std::vector<std::string>& entries) {
    entries_.clear();
    // Adding one by one sorts unsorted input; an empty vector empties the list.
    for (const std::string& e : entries)
        add(e);
}

std::size_t FileTypeList::append(std::string pattern) {
    entries_.push_back({std::move(pattern), false});
    return entries_.size() - 1;
}

void FileTypeList::remove(std::size_t row) {
    if (row >= entries_.size())
        throw std::out_of_range("no such list row");
    entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(row));
}

void FileTypeList::assign(const std::vector<std::string>& patterns) {
    entries_.clear();
    // Every old tick is dropped, since append adds unticked entries.
    for (const std::string& p : patterns)
        append(p);
}

void FileTypeList::setAllTicked(bool ticked) {
    for (Entry& e : entries_)
        e.ticked = ticked;
}

bool FileTypeList::anyTicked() const {
    // An empty list gives false.
    return std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.ticked; });
}

std::vector<std::string> FileTypeList::patterns() const {
    std::vector<std::string> out;
    out.reserve(entries_.size());
    for (const Entry& e : entries_)
        out.push_back(e.pattern);
    return out;
}

std::vector<std::string> FileTypeList::tickedPatterns() const {
    std::vector<std::string> out;
    for (const Entry& e : entries_) {
        if (e.ticked)
            out.push_back(e.pattern);
    }
    return out;
}

} // namespace nimbrel
