#pragma once
// The rows of the scan's result list: a tick, the file's name, its directory and its size in
// kilobytes. Rows keep the raw bytes of name and directory (shown through UTF-8 with replacement
// characters, never re-encoded) and stand in ascending order of the name by the locale's
// collation, letter case significant. Rows of equal names keep the order they were added in.
//
// Built for large lists: a row is a record of 24 bytes and the collation key of its name, kept
// with the other keys in blocks; the name's bytes and the directory stay in the scan's store,
// which the rows share, and a row's directory path is built when it is asked for (to show it, as
// a hint, to delete the file). New rows come in batches: a batch is sorted apart from the list
// (on another thread too, while the list is shown) and then merged into place in one pass;
// removing many rows is one pass too.

#include "collation.h"

#include <cleaner/core/scanengine.h>

#include <QAbstractTableModel>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

namespace result_detail {

// Sort keys one after another in blocks that never move. A key is known by a number that
// grows in the order the keys were added: its block (high 16 bits) and its place in it.
class KeyBlocks {
public:
    std::uint32_t add(std::string_view keyWithNul);
    const char* at(std::uint32_t id) const { return blocks_[id >> 16].get() + (id & 0xffff); }
    // Takes over the blocks of `other`; returns what to add to the numbers of its keys.
    std::uint32_t adopt(KeyBlocks&& other);
    void clear();

private:
    static constexpr std::size_t kBlockSize = 64 * 1024;
    std::vector<std::unique_ptr<char[]>> blocks_;
    std::size_t used_ = 0; // bytes taken in the last block
    std::size_t left_ = 0; // bytes free at its end
};

struct Row {
    const char* name;             // in the store, ended by a NUL
    std::uint64_t kilobytes : 55; // a file's size in bytes fits 63 bits
    std::uint64_t store : 8;      // which of the list's stores
    std::uint64_t checked : 1;
    std::uint32_t directory; // in the store
    std::uint32_t key;       // in the list's key blocks
};
static_assert(sizeof(Row) == 24);

} // namespace result_detail

class ResultModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { NameColumn = 0, DirectoryColumn = 1, SizeColumn = 2 };
    // Item data roles giving the raw bytes (QByteArray) of a row's name and directory.
    static constexpr int NameBytesRole = Qt::UserRole;
    static constexpr int DirectoryBytesRole = Qt::UserRole + 1;

    // New unticked rows for files a scan found, sorted by name for one list; see sortRows.
    class Batch {
    public:
        Batch() = default;
        int size() const { return static_cast<int>(rows_.size()); }

    private:
        friend class ResultModel;
        std::shared_ptr<const ScanStore> store_;
        std::vector<result_detail::Row> rows_;
        result_detail::KeyBlocks keys_;
    };

    // Orders the rows by the collation of the default locale at this moment.
    explicit ResultModel(QObject* parent = nullptr);

    void clear();
    // Makes rows for files that a scan with the store `store` found, sorted for this list. Reads
    // only the list's collation: it may run on another thread while the list is used, as long
    // as no other thread sorts for this list at the same time.
    Batch sortRows(std::shared_ptr<const ScanStore> store, std::vector<Found> files) const;
    // Merges a batch sorted for this list: each row to its place in the order of names, after
    // the rows of an equal name already there. The rows keep the batch's store.
    void addRows(Batch batch);
    // Removes every row whose flag is set (`remove` has one flag per row).
    void removeRows(const std::vector<bool>& remove);

    int size() const { return static_cast<int>(rows_.size()); }
    std::string name(int row) const { return rows_.at(static_cast<std::size_t>(row)).name; }
    std::string directory(int row) const;
    std::int64_t kilobytes(int row) const {
        return static_cast<std::int64_t>(rows_.at(static_cast<std::size_t>(row)).kilobytes);
    }
    std::string fullPath(int row) const; // directory + "/" + name
    bool isChecked(int row) const { return rows_.at(static_cast<std::size_t>(row)).checked; }
    void setChecked(int row, bool checked);
    void setAllChecked(bool checked);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<result_detail::Row> rows_;
    std::vector<std::shared_ptr<const ScanStore>> stores_; // what the rows point into
    result_detail::KeyBlocks keys_;
    NameCollator collator_;
};

} // namespace nimbrel
