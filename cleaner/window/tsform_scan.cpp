// Scan page: drive and file-type lists, the scan run, and the result list with deletion.
#include "tsform.h"

#include "icons.h"
#include "statusbar.h"
#include "taddext.h"

#include <cleaner/runs/resultmodel.h>
#include <cleaner/runs/scanrun.h>

#include <host/fs/drives.h>
#include <host/language/displaytext.h>
#include <host/storage/settings.h>
#include <host/window/app.h>
#include <host/window/controls.h>
#include <host/window/forms.h>

#include <QAction>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QVBoxLayout>

namespace nimbrel {

namespace {

// Pixel height of one row in the drive and file-type lists. checkItem uses it for each item's size
// hint, and showWholeRows uses it to size both lists.
constexpr int kItemHeight = 13;
// Shortest gap, in milliseconds, between forced repaints in the scan and deletion reports, so that
// a burst of callbacks repaints at most about 33 times a second.
constexpr int kRepaintMs = 30; // often enough for the eye

// Copies the string byte for byte with an explicit length, so zero bytes and non-UTF-8 paths
// survive. itemBytes does the reverse.
QByteArray bytesOf(const std::string& s) {
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

using host::place;
using host::setHint;

// The item is built with the list as its parent, so the list owns it and it is appended at the
// end. Its width hint is the list's width when the item is made.
QListWidgetItem* checkItem(QListWidget* list, const QString& caption) {
    auto* item = new QListWidgetItem(caption, list);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
    item->setSizeHint(QSize(list->width(), kItemHeight));
    return item;
}

// Reads back the bytes that addScanDrive stored under Qt::UserRole. An item without that data
// gives an empty string.
std::string itemBytes(const QListWidgetItem* item) {
    const QByteArray b = item->data(Qt::UserRole).toByteArray();
    return std::string(b.constData(), static_cast<std::size_t>(b.size()));
}

// Returns on the first checked item, so an empty list gives false.
bool anyTicked(const QListWidget* list) {
    for (int i = 0; i < list->count(); ++i) {
        if (list->item(i)->checkState() == Qt::Checked)
            return true;
    }
    return false;
}

} // namespace

// Builds every widget of the scan page at fixed positions and wires their signals. The members it
// creates are used by all the handlers below, so it must run before them. It ends by loading the
// default patterns into cExt, all unticked until TabScanInit ticks them.
void TSForm::buildScanPage() {
    // Every button is 70 by 20. Auto-default is off, so a focused button does not take over Enter;
    // only bScan is made the default below.
    auto button = [&](const char* name, const char* caption, const char* hint, int x, int y) {
        auto* b = new QPushButton(tr(caption), TabScan);
        place(b, name, x, y, 70, 20);
        setHint(b, tr(hint));
        b->setCursor(Qt::PointingHandCursor);
        b->setAutoDefault(false);
        return b;
    };
    // Both check lists sit at y 16 with a height of 69 and a single selected row.
    auto checkList = [&](const char* name, const char* hint, int x, int width) {
        auto* l = new QListWidget(TabScan);
        place(l, name, x, 16, width, 69);
        setHint(l, tr(hint));
        l->setCursor(Qt::PointingHandCursor);
        l->setUniformItemSizes(true);
        l->setSelectionMode(QAbstractItemView::SingleSelection);
        l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        return l;
    };

    Label5 = new QLabel(tr("Drives:"), TabScan);
    place(Label5, "Label5", 0, 0, 33, 13);
    Label7 = new QLabel(tr("Type of Files:"), TabScan);
    place(Label7, "Label7", 72, 0, 63, 13);
    for (QLabel* caption : {Label5, Label7})
        host::fitCaption(caption);

    // QT_TR_NOOP only marks the hint for translation; the lambda's tr(hint) translates it.
    cDisks = checkList("cDisks", QT_TR_NOOP("Check drive letters you wish to scan"), 0, 57);
    cExt = checkList("cExt", QT_TR_NOOP("Click right mouse button for menu"), 72, 93);
    // The file-type list uses a 9-pixel font so that more of each pattern fits in its 93-pixel
    // width.
    QFont small = cExt->font();
    small.setPixelSize(9);
    cExt->setFont(small);
    for (QListWidget* list : {cDisks, cExt})
        host::showWholeRows(list, kItemHeight);
    // A list's interface does not take its hint as description.
    cDisks->setAccessibleName(tr("Drives"));
    // Copies the drive list's tooltip into its accessible description.
    cDisks->setAccessibleDescription(cDisks->toolTip());
    cExt->setAccessibleName(tr("File types"));
    cExt->setAccessibleDescription(
        tr("The name patterns the scan looks for; Shift+F10 opens the list's menu"));

    bScan = button("bScan", QT_TR_NOOP(" Scan "), QT_TR_NOOP("Scan for selected type of files"),
                   184, 16);
    // Enter anywhere on the page starts a scan.
    bScan->setDefault(true);
    bSelAll = button("bSelAll", QT_TR_NOOP("Select all"), QT_TR_NOOP("Select all files for delete"),
                     264, 16);
    bDelete = button("bDelete", QT_TR_NOOP("Delete"), QT_TR_NOOP("Delete selected files"), 184, 44);
    bClearAll =
        button("bClearAll", QT_TR_NOOP("Unselect all"), QT_TR_NOOP("Cleat all selection"), 264, 44);

    // Label9 and ProgressBar2 share the spot at 184,72. bDeleteClick hides the label while the bar
    // shows, then swaps them back. Plain text keeps status and file names from being read as
    // markup.
    Label9 = new QLabel(TabScan);
    place(Label9, "Label9", 184, 72, 150, 13);
    Label9->setFixedSize(150, 13);
    Label9->setTextFormat(Qt::PlainText);
    Label9->hide();
    ProgressBar2 = new QProgressBar(TabScan);
    place(ProgressBar2, "ProgressBar2", 184, 72, 149, 12);
    // A placeholder range; bDeleteClick sets the real maximum before each deletion.
    ProgressBar2->setRange(0, 100);
    ProgressBar2->setTextVisible(false);
    ProgressBar2->setAccessibleName(tr("Deletion progress"));
    ProgressBar2->setAccessibleDescription(tr("How many of the ticked files are deleted"));
    ProgressBar2->hide();

    ListFilesModel = new ResultModel(this);
    // A table, not a tree: a tree view keeps a record of 40 bytes for every row it shows, which
    // a list of a million found files cannot afford.
    ListFiles = new QTableView(TabScan);
    ListFiles->setObjectName(QStringLiteral("ListFiles"));
    ListFiles->setModel(ListFilesModel);
    ListFiles->setShowGrid(false);
    ListFiles->setWordWrap(false);
    ListFiles->setCornerButtonEnabled(false);
    ListFiles->setTabKeyNavigation(false);
    ListFiles->setFrameShape(QFrame::NoFrame);
    ListFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListFiles->setAccessibleName(tr("Found files"));
    ListFiles->setAccessibleDescription(
        tr("The files the scan found, with their folder and size; tick the files to delete"));
    ListFiles->setSelectionMode(QAbstractItemView::SingleSelection);
    ListFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
    // With sorting off, a view row is the same as a model row, which ListFilesSelectItem and
    // fullPath(row) rely on.
    ListFiles->setSortingEnabled(false);
    QHeaderView* header = ListFiles->horizontalHeader();
    header->setSectionsClickable(false);
    header->setSectionsMovable(false);
    header->setStretchLastSection(false);
    header->setHighlightSections(false);
    // The three columns add up to 123 + 150 + 60 = 333 pixels.
    ListFiles->setColumnWidth(ResultModel::NameColumn, 123);
    ListFiles->setColumnWidth(ResultModel::DirectoryColumn, 150);
    ListFiles->setColumnWidth(ResultModel::SizeColumn, 60);
    // Rows as high as a list's: a tick box beside one line of text.
    QStyleOptionViewItem row;
    row.initFrom(ListFiles);
    row.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    // "Xg" has both a tall letter and a descender, so the measured height covers a full line of
    // text beside the check box.
    row.text = QStringLiteral("Xg");
    const int rowHeight =
        ListFiles->style()->sizeFromContents(QStyle::CT_ItemViewItem, &row, {}, ListFiles).height();
    QHeaderView* rows = ListFiles->verticalHeader();
    rows->hide();
    // Drops the header's minimum to 1 so the style-measured height is not raised to a larger
    // default minimum.
    rows->setMinimumSectionSize(1);
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(rowHeight);
    // The selection stays visible when the list loses the focus.
    QPalette pal = ListFiles->palette();
    pal.setColor(QPalette::Inactive, QPalette::Highlight,
                 pal.color(QPalette::Active, QPalette::Highlight));
    pal.setColor(QPalette::Inactive, QPalette::HighlightedText,
                 pal.color(QPalette::Active, QPalette::HighlightedText));
    ListFiles->setPalette(pal);
    // Hot track: the row under the pointer becomes the selected row.
    ListFiles->setMouseTracking(true);
    // entered only fires with mouse tracking on. ClearAndSelect with Rows makes the row under the
    // pointer the single selected and current row.
    connect(ListFiles, &QAbstractItemView::entered, this, [this](const QModelIndex& index) {
        if (index.isValid())
            ListFiles->selectionModel()->setCurrentIndex(
                index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    });
    // indexes() lists one index per selected cell, so keeping only column 0 handles each row once.
    // Deselected rows go first, so the last hint set is the newly selected row's path.
    connect(ListFiles->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this](const QItemSelection& selected, const QItemSelection& deselected) {
                for (const QModelIndex& i : deselected.indexes()) {
                    if (i.column() == 0)
                        host::dispatch([&] { ListFilesSelectItem(i.row(), false); });
                }
                for (const QModelIndex& i : selected.indexes()) {
                    if (i.column() == 0)
                        host::dispatch([&] { ListFilesSelectItem(i.row(), true); });
                }
            });
    // Aligned to the bottom of the page, as wide as the page.
    auto* column = new QVBoxLayout(TabScan);
    // No margins and a stretch above the table, so the table sits on the bottom edge of the page
    // at its fixed height of 118.
    column->setContentsMargins(0, 0, 0, 0);
    column->addStretch(1);
    ListFiles->setFixedHeight(118);
    column->addWidget(ListFiles);

    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    select = PopupMenu2->addAction(tr("Select all"));
    select->setObjectName(QStringLiteral("select"));
    deselect = PopupMenu2->addAction(tr("Unselect all"));
    deselect->setObjectName(QStringLiteral("deselect"));
    Add = PopupMenu2->addAction(imageListIcon(0), tr("Add new file type"));
    Add->setObjectName(QStringLiteral("Add"));
    Remove = PopupMenu2->addAction(imageListIcon(1), tr("Remove file type"));
    Remove->setObjectName(QStringLiteral("Remove"));
    cExt->setContextMenuPolicy(Qt::CustomContextMenu);
    host::keepSelectionOnRightClick(cExt);
    connect(cExt, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu2->popup(cExt->viewport()->mapToGlobal(pos)); });
    host::openContextMenuByKeyboard(cExt);

    host::connectHandler(select, &QAction::triggered, this, &TSForm::selectClick);
    host::connectHandler(deselect, &QAction::triggered, this, &TSForm::deselectClick);
    host::connectHandler(Add, &QAction::triggered, this, &TSForm::AddClick);
    host::connectHandler(Remove, &QAction::triggered, this, &TSForm::RemoveClick);
    // Both signals are connected: currentRowChanged covers keyboard moves, and itemClicked covers
    // a click on the row that is already current.
    host::connectHandler(cExt, &QListWidget::currentRowChanged, this, &TSForm::cExtClick);
    host::connectHandler(cExt, &QListWidget::itemClicked, this, &TSForm::cExtClick);
    host::connectHandler(bScan, &QPushButton::clicked, this, &TSForm::bScanClick);
    host::connectHandler(bSelAll, &QPushButton::clicked, this, &TSForm::bSelAllClick);
    host::connectHandler(bDelete, &QPushButton::clicked, this, &TSForm::bDeleteClick);
    host::connectHandler(bClearAll, &QPushButton::clicked, this, &TSForm::bClearAllClick);

    // A tick given to a file type goes to the list the page shows.
    connect(cExt, &QListWidget::itemChanged, this, [this](const QListWidgetItem* item) {
        const int row = cExt->row(item);
        if (row >= 0 && static_cast<std::size_t>(row) < fileTypes_.size())
            fileTypes_.setTicked(static_cast<std::size_t>(row), item->checkState() == Qt::Checked);
    });
    // The defaults land in fileTypes_ and cExt together, one item per pattern in the same order.
    setFileTypes(defaultFileTypes());
}

// --- Drive and file-type lists ---------------------------------------------------------------

void TSForm::addScanDrive(const QString& caption, const std::string& scanRoot) {
    // Drives are added ticked. The stored bytes, not the caption, become the paths handed to the
    // scan.
    QListWidgetItem* item = checkItem(cDisks, caption);
    item->setData(Qt::UserRole, bytesOf(scanRoot)); // the path the scan walks
    item->setCheckState(Qt::Checked);
    // The list is narrow: the whole mount point shows when the pointer rests on its entry.
    item->setToolTip(caption);
}

void TSForm::TabScanInit() {
    // Appended to what is there: the window is shown once a run.
    for (const host::Drive& d : scanDrives(host::logicalDrives()))
        addScanDrive(host::displayText(d.mountPoint), host::scanRootFor(d.mountPoint));
    // Ticks every file type, then mirrors the ticks into cExt. Each setCheckState there sends
    // itemChanged, which writes the same value back to fileTypes_.
    fileTypes_.setAllTicked(true);
    showFileTypeTicks();
}

std::vector<std::string> TSForm::fileTypes() const {
    // Returns the patterns in list order, ticked or not.
    return fileTypes_.patterns();
}

// The signals are blocked, so neither itemChanged nor currentRowChanged fires while cExt is
// rebuilt. The new items all start unticked; showFileTypeTicks brings them in line with
// fileTypes_.
void TSForm::setFileTypes(const std::vector<std::string>& patterns) {
    fileTypes_.assign(patterns);
    const QSignalBlocker quiet(cExt); // not a selection by the user
    cExt->clear();
    for (const std::string& p : patterns)
        checkItem(cExt, host::displayText(p));
}

// Row i of cExt mirrors entry i of fileTypes_; both must hold the same number of entries.
void TSForm::showFileTypeTicks() {
    for (int i = 0; i < cExt->count(); ++i)
        cExt->item(i)->setCheckState(
            fileTypes_.ticked(static_cast<std::size_t>(i)) ? Qt::Checked : Qt::Unchecked);
}

void TSForm::saveFileTypes() {
    // Only the patterns are saved, not which ones are ticked.
    settings::saveFileTypes(fileTypes_.patterns());
}

void TSForm::cExtClick() {
    // Shows the current pattern in panel 0; with no current item nothing changes.
    if (const QListWidgetItem* item = cExt->currentItem())
        StatusBar1->setPanelText(0, item->text());
}

void TSForm::selectClick() {
    // With no file types there is nothing to tick.
    if (fileTypes_.size() == 0)
        return;
    fileTypes_.setAllTicked(true);
    showFileTypeTicks();
}

void TSForm::deselectClick() {
    if (fileTypes_.size() == 0)
        return;
    fileTypes_.setAllTicked(false);
    showFileTypeTicks();
}

void TSForm::AddClick() {
    // The dialog is created on first use, parented to the form, and reused after that.
    if (!addExt_)
        addExt_ = new TAddExt(this);
    // A cancelled dialog changes nothing. An accepted one adds the pattern to the model, adds an
    // unticked item to cExt, and saves the list.
    if (addExt_->exec() != QDialog::Accepted)
        return;
    const std::string pattern = host::textBytes(addExt_->Edit1->text());
    fileTypes_.append(pattern);
    checkItem(cExt, host::displayText(pattern));
    saveFileTypes();
}

void TSForm::RemoveClick() {
    QListWidgetItem* item = cExt->currentItem();
    // Removes only when the current item is also selected, so a current row without a selection is
    // left alone.
    if (!item || !item->isSelected())
        return;
    const int row = cExt->row(item);
    // The same index goes from fileTypes_ and from cExt, keeping rows and entries aligned.
    // takeItem hands the item back to the caller, hence the delete.
    fileTypes_.remove(static_cast<std::size_t>(row));
    {
        const QSignalBlocker quiet(cExt); // the entry that moves up is not selected by the user
        delete cExt->takeItem(row);
    }
    saveFileTypes();
}

// --- Scan run --------------------------------------------------------------------------------

void TSForm::bScanClick() {
    host::RunGuard run;
    // If the guard does not start, the click does nothing.
    if (!run.started())
        return;
    ScanOptions options;
    options.stop = run.stopOnEscape(); // Esc ends the walk and shows what it found so far
    // The old results go before the checks, so a refused scan also leaves the list empty.
    ListFilesModel->clear();
    // These early returns come before the buttons are disabled, so the buttons stay usable.
    if (!anyTicked(cDisks)) {
        Label9->setText(tr("No drive selected!"));
        Label9->show();
        return;
    }
    if (!fileTypes_.anyTicked()) {
        Label9->setText(tr("No file type selected!"));
        Label9->show();
        return;
    }
    Label9->setText(tr("Scanning..."));
    Label9->show();
    // Forces the paint now, so "Scanning..." shows before the long work begins.
    host::repaintNow(Label9);
    for (QPushButton* b : {bScan, bSelAll, bDelete, bClearAll})
        b->setEnabled(false);

    // Collects the byte paths of the ticked drives in list order.
    std::vector<std::string> drives;
    for (int i = 0; i < cDisks->count(); ++i) {
        if (cDisks->item(i)->checkState() == Qt::Checked)
            drives.push_back(itemBytes(cDisks->item(i)));
    }
    // The walk and the search go on while the window stays alive; the rows of each pattern
    // and what the run reports show here.
    bool stopped = false;
    // The report's stopped callback holds a reference to this local bool. The report and
    // everything made from it must not outlive this call.
    const ScanRunReport report = scanRunReport(stopped);
    const ScanRunReport shown{.collecting = run.relay(report.collecting),
                              .walked = run.relay(report.walked),
                              .stopped = run.relay(report.stopped),
                              .searching = run.relay(report.searching),
                              .searched = run.relay(report.searched)};
    const ScanRows add = run.relay(
        ScanRows([this](ResultModel::Batch rows) { ListFilesModel->addRows(std::move(rows)); }));
    // The ticked patterns are copied before the work starts.
    const std::vector<std::string> patterns = fileTypes_.tickedPatterns();
    run.work([&] {
        scanRun(*ListFilesModel, add, drives, patterns, shown, ScanRoots::Drives, options);
    });
    // The stop message takes the place of whatever the last report callback wrote.
    if (stopped)
        Label9->setText(tr("Scan stopped"));

    // %n picks the plural form for the row count.
    const QString found = tr("%n files found", nullptr, ListFilesModel->size());
    StatusBar1->setPanelText(0, found);
    // The list's hint shows the count until ListFilesSelectItem replaces it with a row's path.
    setHint(ListFiles, found);
    host::repaintNow(StatusBar1);
    // The buttons are enabled again on every path that disabled them.
    for (QPushButton* b : {bScan, bSelAll, bDelete, bClearAll})
        b->setEnabled(true);
}

ScanRunReport TSForm::scanRunReport(bool& stopped) {
    // Writes the running count to Label9 and paints it at once.
    auto showCount = [this](std::size_t n) {
        Label9->setText(tr("Scanning: %1").arg(n));
        host::repaintNow(Label9);
    };
    QElapsedTimer sinceRepaint;
    sinceRepaint.start();
    return {.collecting =
                [showCount, sinceRepaint](std::size_t n) mutable {
                    if (sinceRepaint.elapsed() >= kRepaintMs) {
                        showCount(n);
                        sinceRepaint.restart();
                    }
                },
            .walked = showCount,
            // The end message says so once the rows are in.
            .stopped = [&stopped] { stopped = true; },
            .searching =
                [this] {
                    Label9->setText(tr("Searching..."));
                    Label9->show();
                    host::repaintNow(Label9);
                },
            .searched =
                [this](std::int64_t found) {
                    host::repaintNow(ListFiles);
                    // tr fills %n with the row count first, then arg fills %1 with the size the
                    // run passes.
                    Label9->setText(
                        tr("Found: %1Kb in %n files", nullptr, ListFilesModel->size()).arg(found));
                }};
}

// --- Results and deletion --------------------------------------------------------------------

void TSForm::bSelAllClick() {
    // Ticks every found row; bClearAllClick clears them all.
    ListFilesModel->setAllChecked(true);
}

void TSForm::bClearAllClick() {
    ListFilesModel->setAllChecked(false);
}

void TSForm::bDeleteClick() {
    host::RunGuard run;
    if (!run.started())
        return;
    Label9->hide();
    // The bar's maximum is the number of rows in the list, and each done callback adds one.
    ProgressBar2->setRange(0, ListFilesModel->size());
    ProgressBar2->setValue(0);
    ProgressBar2->show();

    // The files go while the window stays alive; the rows go once they are done with.
    const DeletionRunReport report = deletionRunReport();
    Deleted deleted;
    run.work([&] {
        deleted = deleteTickedFiles(*ListFilesModel, {.deleting = run.relay(report.deleting),
                                                      .done = run.relay(report.done)});
    });
    // Removes only the rows the deletion reports back, after run.work has returned.
    ListFilesModel->removeRows(deleted.rows);
    host::repaintNow(StatusBar1);

    UpdateDel(deleted.kilobytes);
    ProgressBar2->hide();
    Label9->setText(tr("Deleted: %1KB").arg(deleted.kilobytes));
    Label9->show();
}

DeletionRunReport TSForm::deletionRunReport() {
    QElapsedTimer sinceRepaint;
    sinceRepaint.start();
    return {.deleting =
                [this, sinceRepaint](const std::string& path) mutable {
                    StatusBar1->setPanelText(0, host::displayText(path));
                    if (sinceRepaint.elapsed() >= kRepaintMs) {
                        host::repaintNow(StatusBar1);
                        sinceRepaint.restart();
                    }
                },
            // The bar repaints itself when it moves.
            .done = [this] { ProgressBar2->setValue(ProgressBar2->value() + 1); }};
}

// The selected flag is ignored, so deselect and select calls both set the hint. Rows outside the
// model, for example after removeRows has shrunk it, are skipped.
void TSForm::ListFilesSelectItem(int row, bool /*selected*/) {
    if (row < 0 || row >= ListFilesModel->size())
        return;
    setHint(ListFiles, host::displayText(ListFilesModel->fullPath(row)));
}

} // namespace nimbrel
