/*
 * Keeps the result list as compact rows ordered by the collation keys of their names. The keys
 * live in KeyBlocks, and the names and directories are read from shared scan stores. sortRows
 * builds a batch, and it may run off the list's thread: it makes a row per file, appends each
 * name's key to the batch's own blocks and sorts the rows. addRows adopts those blocks, renumbers
 * the batch's keys and store, and merges the rows in. Adding, removing and clearing reset the
 * model, while ticking only signals dataChanged on the name column.
 */
#include "resultmodel.h"

#include <host/language/displaytext.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <stdexcept>

namespace nimbrel {

namespace result_detail {

// A key that does not fit the rest of the last block starts a new one, so no key spans two blocks.
// Its id is the block index shifted up 16 bits plus its offset: offset 100 in the third block
// gives (2 << 16) | 100 = 131172.
std::uint32_t KeyBlocks::add(std::string_view keyWithNul) {
    if (keyWithNul.size() > left_) {
        // Block indexes must fit the id's high 16 bits.
        if (blocks_.size() > 0xffff)
            throw std::length_error("too many rows in one result list");
        // A key longer than a block (never one of a file name) gets a block of its own, full
        // at once, so that no place in a block lies past 16 bits.
        const std::size_t size = std::max(kBlockSize, keyWithNul.size());
        blocks_.push_back(std::make_unique_for_overwrite<char[]>(size));
        used_ = 0;
        left_ = size;
    }
    const std::size_t place = used_;
    std::copy(keyWithNul.begin(), keyWithNul.end(), blocks_.back().get() + place);
    used_ += keyWithNul.size();
    left_ -= keyWithNul.size();
    return static_cast<std::uint32_t>(((blocks_.size() - 1) << 16) | place);
}

// Adopted blocks go after the list's own, so a batch key in block b must point to block b plus the
// list's old block count. Adding the returned shift to an id moves only the high bits and leaves
// the offset as it is.
std::uint32_t KeyBlocks::adopt(KeyBlocks&& other) {
    if (blocks_.size() + other.blocks_.size() > 0x10000)
        throw std::length_error("too many rows in one result list");
    const auto shift = static_cast<std::uint32_t>(blocks_.size() << 16);
    for (auto& block : other.blocks_)
        blocks_.push_back(std::move(block));
    used_ = left_ = 0; // keys are added to a batch's blocks, never to a list's
    other.clear();
    return shift;
}

void KeyBlocks::clear() {
    blocks_.clear();
    // Gives back the vector's own memory as well as the blocks.
    blocks_.shrink_to_fit();
    used_ = left_ = 0;
}

} // namespace result_detail

using result_detail::Row;

ResultModel::ResultModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResultModel::clear() {
    // An already empty list sends no reset.
    if (rows_.empty() && stores_.empty())
        return;
    beginResetModel();
    rows_.clear();
    rows_.shrink_to_fit();
    stores_.clear();
    keys_.clear();
    endResetModel();
}

ResultModel::Batch ResultModel::sortRows(std::shared_ptr<const ScanStore> store,
                                         std::vector<Found> files) const {
    Batch batch;
    batch.store_ = std::move(store);
    // Sizes become whole kilobytes rounded down, so 3000 bytes give 2. Store, tick and key start
    // at 0: addRows sets the store index, and the loop below sets the key.
    batch.rows_.reserve(files.size());
    for (const Found& f : files)
        batch.rows_.push_back(
            {f.name, static_cast<std::uint64_t>(f.size / 1024), 0, 0, f.directory, 0});
    files = std::vector<Found>(); // frees them ('= {}' would keep the memory): room for the keys
    std::string key;
    for (Row& row : batch.rows_) {
        key.clear();
        collator_.appendKey(row.name, key);
        row.key = batch.keys_.add(key);
    }
    // Keys are numbered in the order the rows came: equal names keep that order.
    const auto& keys = batch.keys_;
    std::sort(batch.rows_.begin(), batch.rows_.end(), [&keys](const Row& a, const Row& b) {
        // Keys hold no NUL of their own, so strcmp compares each whole key up to its ending NUL.
        const int c = std::strcmp(keys.at(a.key), keys.at(b.key));
        return c < 0 || (c == 0 && a.key < b.key);
    });
    return batch;
}

void ResultModel::addRows(Batch batch) {
    if (batch.rows_.empty())
        return;
    // A batch from a store the list already holds reuses that slot. The 8-bit store field allows
    // at most 256 stores.
    auto at = std::find(stores_.begin(), stores_.end(), batch.store_);
    if (at == stores_.end()) {
        if (stores_.size() > 0xff)
            throw std::length_error("too many scans in one result list");
        stores_.push_back(std::move(batch.store_));
        at = stores_.end() - 1;
    }
    const auto s = static_cast<std::uint64_t>(at - stores_.begin());
    // The keys must be renumbered before the merge, because the merge compares them through the
    // list's blocks.
    const std::uint32_t shift = keys_.adopt(std::move(batch.keys_));
    for (Row& row : batch.rows_) {
        row.store = s;
        row.key += shift;
    }

    beginResetModel();
    // An empty list takes the batch as it is, already sorted.
    if (rows_.empty()) {
        rows_ = std::move(batch.rows_);
    } else {
        const auto less = [this](const Row& a, const Row& b) {
            return std::strcmp(keys_.at(a.key), keys_.at(b.key)) < 0;
        };
        std::vector<Row> merged;
        merged.reserve(rows_.size() + batch.rows_.size());
        // Earlier rows stay ahead of later rows of an equal name.
        std::merge(rows_.begin(), rows_.end(), batch.rows_.begin(), batch.rows_.end(),
                   std::back_inserter(merged), less);
        rows_ = std::move(merged);
    }
    endResetModel();
}

void ResultModel::removeRows(const std::vector<bool>& remove) {
    beginResetModel();
    // Kept rows move down over removed ones in one pass and keep their order; rows past the end of
    // `remove` are kept.
    std::size_t out = 0;
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        if (i < remove.size() && remove[i])
            continue;
        if (out != i)
            rows_[out] = rows_[i];
        ++out;
    }
    rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(out), rows_.end());
    endResetModel();
}

std::string ResultModel::directory(int row) const {
    const Row& it = rows_.at(static_cast<std::size_t>(row));
    // The path is built from the store on each call; nothing is cached.
    return stores_[it.store]->directoryPath(it.directory);
}

std::string ResultModel::fullPath(int row) const {
    return directory(row) + "/" + rows_.at(static_cast<std::size_t>(row)).name;
}

void ResultModel::setChecked(int row, bool checked) {
    Row& it = rows_.at(static_cast<std::size_t>(row));
    // An unchanged tick sends no signal.
    if (it.checked == checked)
        return;
    it.checked = checked;
    const QModelIndex i = index(row, NameColumn);
    emit dataChanged(i, i, {Qt::CheckStateRole});
}

void ResultModel::setAllChecked(bool checked) {
    if (rows_.empty())
        return;
    for (Row& it : rows_)
        it.checked = checked;
    // One dataChanged covers the whole name column instead of one signal per row.
    emit dataChanged(index(0, NameColumn), index(size() - 1, NameColumn), {Qt::CheckStateRole});
}

int ResultModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : size();
}

int ResultModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : 3;
}

QVariant ResultModel::data(const QModelIndex& index, int role) const {
    // An index past the last row gives an empty QVariant.
    if (!index.isValid() || index.row() >= size())
        return {};
    const Row& it = rows_[static_cast<std::size_t>(index.row())];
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
            return QString::number(static_cast<qulonglong>(it.kilobytes));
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
    // Any check state other than Qt::Checked, partially checked included, unticks the row.
    setChecked(index.row(), static_cast<Qt::CheckState>(value.toInt()) == Qt::Checked);
    return true;
}

Qt::ItemFlags ResultModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // Only the name column carries the tick box.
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
