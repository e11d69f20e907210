#pragma once
// The rows of the scan's result list: a tick, the file's name, its directory and its size in
// kilobytes. Rows keep the raw bytes of name and directory (shown through UTF-8 with replacement
// characters, never re-encoded) and stand in ascending order of the name by the locale's
// collation, letter case significant. Rows of equal names keep the order they were added in.
//
// Built for large lists: a row is a small fixed record and the collation key of its name; the
// name's bytes and the directory stay in the scan's store, which the rows share, and a row's
// directory path is built when it is asked for (to show it, as a hint, to delete the file). A
// batch of new rows is merged into place in one pass, and removing many rows is one pass too.

#include "scanengine.h"

#include <QAbstractTableModel>
#include <QCollator>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

class ResultModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { NameColumn = 0, DirectoryColumn = 1, SizeColumn = 2 };
    // Item data roles giving the raw bytes (QByteArray) of a row's name and directory.
    static constexpr int NameBytesRole = Qt::UserRole;
    static constexpr int DirectoryBytesRole = Qt::UserRole + 1;

    explicit ResultModel(QObject* parent = nullptr);

    void clear();
    // Adds unticked rows for files that a scan with the store `store` found, each at its place
    // in the order of names; the rows keep the store.
    void addRows(std::shared_ptr<const ScanStore> store, std::vector<Found> files);
    // Removes every row whose flag is set (`remove` has one flag per row).
    void removeRows(const std::vector<bool>& remove);

    int size() const { return static_cast<int>(rows_.size()); }
    std::string name(int row) const { return rows_.at(row).name; }
    std::string directory(int row) const;
    std::int64_t kilobytes(int row) const { return rows_.at(row).kilobytes; }
    std::string fullPath(int row) const; // directory + "/" + name
    bool isChecked(int row) const { return rows_.at(row).checked; }
    void setChecked(int row, bool checked);
    void setAllChecked(bool checked);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Item {
        const char* name; // in stores_[store], ended by a NUL
        std::int64_t kilobytes;
        std::uint32_t directory; // in stores_[store]
        std::uint16_t store;
        bool checked;
        QCollatorSortKey key;
    };
    std::vector<Item> rows_;
    std::vector<std::shared_ptr<const ScanStore>> stores_; // what the rows point into
    QCollator collator_;
};

} // namespace nimbrel
