/*
 * Keeps scan results as a flat three-column Qt table of file name, directory and size in
 * kilobytes, with a checkbox in the name column. Rows stay sorted by the collation key of each
 * name as displayed; every new batch is sorted alone and then merged in, all under a single model
 * reset. Each row holds a 16-bit index into the list of shared ScanStore objects, and the
 * directory text is asked of that store only when a row is shown or its path is requested. Removal
 * takes a mask and compacts the rows in place, keeping their order.
 */
#include "resultmodel.h"

#include <host/displaytext.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <stdexcept>

namespace nimbrel {

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {
    // Case-sensitive, so names that differ only in case get distinct sort keys instead of
    // comparing equal.
    collator_.setCaseSensitivity(Qt::CaseSensitive);
}

void ResultModel::clear() {
    // Nothing to drop: skipping the reset spares attached views a needless reload.
    if (rows_.empty() && stores_.empty())
        return;
    beginResetModel();
    rows_.clear();
    rows_.shrink_to_fit();
    stores_.clear();
    endResetModel();
}

void ResultModel::addRows(std::shared_ptr<const ScanStore> store, std::vector<Found> files) {
    if (files.empty())
        return;
    auto at = std::find(stores_.begin(), stores_.end(), store);
    if (at == stores_.end()) {
        // A store's position must fit 16 bits: with 65,535 stores the new one gets index 65,535,
        // and from 65,536 stores on a further one is refused.
        if (stores_.size() > std::numeric_limits<std::uint16_t>::max())
            throw std::length_error("too many scans in one result list");
        stores_.push_back(std::move(store));
        at = stores_.end() - 1;
    }
    const auto s = static_cast<std::uint16_t>(at - stores_.begin());
    std::vector<Item> added;
    added.reserve(files.size());
    // Each new row starts unchecked; its size is bytes / 1024 rounded down (2,047 bytes show as
    // 1).
    for (const Found& f : files)
        added.push_back({f.name, f.size / 1024, f.directory, s, false,
                         collator_.sortKey(host::displayText(f.name))});
    files = {}; // not needed any more: make room for sorting
    const auto less = [](const Item& a, const Item& b) { return a.key.compare(b.key) < 0; };
    // Stable, so rows of equal key keep the order the scan gave them.
    std::stable_sort(added.begin(), added.end(), less);

    // The new rows interleave with the old ones, so the whole table is reset rather than inserted
    // into piece by piece.
    beginResetModel();
    if (rows_.empty()) {
        rows_ = std::move(added);
    } else {
        std::vector<Item> merged;
        merged.reserve(rows_.size() + added.size());
        // Earlier rows stay ahead of later rows of an equal name.
        std::merge(std::make_move_iterator(rows_.begin()), std::make_move_iterator(rows_.end()),
                   std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()),
                   std::back_inserter(merged), less);
        rows_ = std::move(merged);
    }
    endResetModel();
}

// `remove` is indexed by row; rows past its end are kept. For rows A, B, C and a mask of {false,
// true}, A and C remain, in that order.
void ResultModel::removeRows(const std::vector<bool>& remove) {
    beginResetModel();
    std::size_t out = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (i < remove.size() && remove[i])
            continue;
        if (out != i)
            rows_[out] = std::move(rows_[i]);
        ++out;
    }
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(out), rows_.end());
    endResetModel();
}

std::string ResultModel::directory(int row) const {
    const Item& it = rows_.at(row);
    // rows_.at throws std::out_of_range for a bad row; the store turns the row's directory number
    // into a path.
    return stores_[it.store]->directoryPath(it.directory);
}

std::string ResultModel::fullPath(int row) const {
    return directory(row) + "/" + rows_.at(row).name;
}

void ResultModel::setChecked(int row, bool checked) {
    Item& it = rows_.at(row);
    // An unchanged state emits no signal.
    if (it.checked == checked)
        return;
    it.checked = checked;
    const QModelIndex i = index(row, NameColumn);
    emit dataChanged(i, i, {Qt::CheckStateRole});
}

void ResultModel::setAllChecked(bool checked) {
    if (rows_.empty())
        return;
    for (Item& it : rows_)
        it.checked = checked;
    // One signal covers every row's checkbox.
    emit dataChanged(index(0, NameColumn), index(size() - 1, NameColumn), {Qt::CheckStateRole});
}

int ResultModel::rowCount(const QModelIndex& parent) const {
    // A flat table: a valid parent has no child rows.
    return parent.isValid() ? 0 : size();
}

int ResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= size())
        return {};
    const Item& it = rows_[static_cast<std::size_t>(index.row())];
    // The byte roles give the name and directory unconverted, unlike the display text.
    auto bytes = [](std::string_view s) {
        return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
    };
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case NameColumn:
            return host::displayText(it.name);
        case DirectoryColumn:
            return host::displayText(directory(index.row()));
        case SizeColumn:
            return QString::number(it.kilobytes);
        }
        break;
    case Qt::CheckStateRole:
        if (index.column() == NameColumn)
            return it.checked ? Qt::Checked : Qt::Unchecked;
        break;
    case Qt::TextAlignmentRole:
        if (index.column() == SizeColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    case NameBytesRole:
        return bytes(it.name);
    case DirectoryBytesRole:
        return bytes(directory(index.row()));
    }
    return {};
}
bool ResultModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || index.column() != NameColumn || role != Qt::CheckStateRole)
        return false;
    // Any state other than Checked, partially checked included, unchecks the row.
    setChecked(index.row(), static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked);
    return true;
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (index.column() == NameColumn)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal)
        return {};
    if (role == Qt::DisplayRole) {
        switch (section) {
        case NameColumn:
            return tr("File name");
        case DirectoryColumn:
            return tr("Directory");
        case SizeColumn:
            return tr("Size (KB)");
        }
    } else if (role == Qt::TextAlignmentRole) {
        return int((section == SizeColumn ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return {};
}

} // namespace nimbrel
