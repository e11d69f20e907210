#pragma once
// The rows of the scan's result list: a tick, the file's name, its directory and its size in
// kilobytes. Rows keep the raw bytes of name and directory (shown through UTF-8 with replacement
// characters, never re-encoded) and stand in ascending order of the name by the locale's
// collation, letter case significant. Rows of equal names keep the order they were added in.
//
// Built for large lists: each name's collation key is computed once, a batch of new rows is
// merged into place in one pass, and removing many rows is one pass too.

#include <QAbstractTableModel>
#include <QCollator>

#include <cstdint>
#include <string>
#include <vector>

namespace nimbrel {

struct ResultRow {
    std::string name;
    std::string directory;
    std::int64_t kilobytes = 0;
};

class ResultModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column { NameColumn = 0, DirectoryColumn = 1, SizeColumn = 2 };
    // Item data roles giving the raw bytes (QByteArray) of a row's name and directory.
    static constexpr int NameBytesRole = Qt::UserRole;
    static constexpr int DirectoryBytesRole = Qt::UserRole + 1;

    explicit ResultModel(QObject* parent = nullptr);

    void clear();
    // Adds unticked rows, each at its place in the order of names.
    void addRows(std::vector<ResultRow> rows);
    // Removes every row whose flag is set (`remove` has one flag per row).
    void removeRows(const std::vector<bool>& remove);

    int size() const { return static_cast<int>(rows_.size()); }
    const std::string& name(int row) const { return rows_.at(row).name; }
    const std::string& directory(int row) const { return rows_.at(row).directory; }
    std::int64_t kilobytes(int row) const { return rows_.at(row).kilobytes; }
    std::string fullPath(int row) const; // directory + "/" + name
    bool isChecked(int row) const { return rows_.at(row).checked; }
    void setChecked(int row, bool checked);
    void setAllChecked(bool checked);

    static QString display(const std::string& bytes);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    struct Item {
        std::string name;
        std::string directory;
        std::int64_t kilobytes;
        bool checked;
        QCollatorSortKey key;
    };
    std::vector<Item> rows_;
    QCollator collator_;
};

} // namespace nimbrel
