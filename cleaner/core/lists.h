#pragma once
// The two lists the user edits, as the program keeps them: entries are raw bytes, in the order
// the windows show them. The windows show these lists; saving and the runs read them here.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// The file types of a new file-type list, in their order.
inline constexpr std::string_view kDefaultFileTypes[] = {
    "*.BAK", "*.TMP", "*.OLD", "*.~*",        "~*.*",        "*.$$$", "*.---",
    "*.GID", "*.FTG", "*.FTS", "*.FND",       "*.CHK",       "*.DMP", "*.NCH",
    "*.DA0", "*.$DB", "*.DB$", "FILE_ID.DIZ", "ANTI-VIR.DAT"};
std::vector<std::string> defaultFileTypes();

// The user directory list: sorted ascending with ASCII letter case ignored; equal entries are
// allowed, a new one goes after those already there.
class DirectoryList {
public:
    const std::vector<std::string>& entries() const noexcept { return entries_; }
    std::size_t size() const noexcept { return entries_.size(); }
    const std::string& at(std::size_t row) const { return entries_.at(row); }

    // Adds an entry at its sorted place and returns that row.
    std::size_t add(std::string entry);
    void remove(std::size_t row);
    // Replaces the list, each entry added in turn.
    void assign(const std::vector<std::string>& entries);

private:
    std::vector<std::string> entries_;
};

// The file-type list: patterns in the order added, duplicates allowed, each with its tick.
class FileTypeList {
public:
    std::size_t size() const noexcept { return entries_.size(); }
    const std::string& at(std::size_t row) const { return entries_.at(row).pattern; }
    bool ticked(std::size_t row) const { return entries_.at(row).ticked; }

    // Appends an unticked entry and returns its row.
    std::size_t append(std::string pattern);
    void remove(std::size_t row);
    // Replaces the list; the new entries are unticked.
    void assign(const std::vector<std::string>& patterns);

    void setTicked(std::size_t row, bool ticked) { entries_.at(row).ticked = ticked; }
    void setAllTicked(bool ticked);
    bool anyTicked() const;

    std::vector<std::string> patterns() const;       // every entry, as saved
    std::vector<std::string> tickedPatterns() const; // the ticked ones, as a scan searches them

private:
    struct Entry {
        std::string pattern;
        bool ticked = false;
    };
    std::vector<Entry> entries_;
};

} // namespace nimbrel
