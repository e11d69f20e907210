// The Scan page driven through its real widgets on the offscreen platform: drive and file-type
// lists, the new-type dialog and NBext.ini, the scan run over sandbox trees standing for drives,
// the result list and deletion.
#include <cleaner/core/scanengine.h>
#include <cleaner/runs/resultmodel.h>
#include <cleaner/window/statusbar.h>
#include <cleaner/window/taddext.h>
#include <cleaner/window/tsform.h>
#include <host/storage/settings.h>

#include <host/fs/drives.h>
#include <host/registry/registry.h>
#include <host/window/app.h>

#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <filesystem>
#include <map>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using nimbrel::ResultModel;
using nimbrel::TAddExt;
using nimbrel::TSForm;

// The file-type patterns the page starts with, in list order. There are 19 of them, so an added
// type lands at index 19, and index 2 is "*.OLD". The layout test compares fileTypes() against
// this vector, and the FileTypes tests extend a copy of it when they add entries.
const std::vector<std::string> kDefaults = {"*.BAK", "*.TMP", "*.OLD",       "*.~*",        "~*.*",
                                            "*.$$$", "*.---", "*.GID",       "*.FTG",       "*.FTS",
                                            "*.FND", "*.CHK", "*.DMP",       "*.NCH",       "*.DA0",
                                            "*.$DB", "*.DB$", "FILE_ID.DIZ", "ANTI-VIR.DAT"};

// Each test gets a fresh sandbox, a new form and its dialog, and an empty error list. The form is
// shown on the Scan tab with that tab already initialised.
class ScanPage : public ::testing::Test {
protected:
    void SetUp() override {
        // Error boxes go into `errors` instead of the screen, so each test can assert on the exact
        // texts the page reported, or that there were none.
        host::setErrorBoxHook(
            [this](const QString&, const QString& text) { errors.push_back(text.toStdString()); });
        sb.makeDirs("prog");
        // The list-file directory is pointed at the sandbox folder "prog" before the form is
        // built. Whatever the form keeps of NBext.ini therefore goes there, which is the file
        // nbext() reads.
        TSForm::setListFileDirectory(sb.path("prog"));
        form = std::make_unique<TSForm>(std::vector<std::string>{});
        dialog = std::make_unique<TAddExt>();
        // The form keeps only a pointer to the dialog; the fixture owns both. This is the dialog
        // that the Add action brings up in addThroughDialog.
        form->setAddExt(dialog.get());
        form->show();
        form->PageControl1->setCurrentWidget(form->TabScan);
        // TabScanInit runs after the Scan tab is made current. It appends this machine's fixed
        // disks to the drive list and ticks every file type, so tests start with all defaults
        // ticked.
        form->TabScanInit();
        // Pending events are processed so layout and first paints are done before any test
        // measures geometry or clicks.
        QApplication::processEvents();
    }
    void TearDown() override {
        // The form goes first, so it is destroyed before the dialog it holds a pointer to.
        form.reset();
        dialog.reset();
        // Both global settings are put back so no later test inherits the sandbox path or the
        // error hook.
        TSForm::setListFileDirectory({});
        host::setErrorBoxHook({});
    }

    // Makes the sandbox folders `names` the drives of the page, all ticked.
    void useDrives(const std::vector<std::string>& names) {
        // Clearing drops the real disks that TabScanInit added, so a scan walks only the sandbox.
        // Each addScanDrive call pairs the shown label "/name" with the sandbox folder that is
        // actually walked.
        form->cDisks->clear();
        for (const auto& n : names) {
            sb.makeDirs(n);
            form->addScanDrive(QString::fromStdString("/" + n), sb.path(n));
        }
    }
    // Unticks every type and then ticks only the given indices. An empty vector therefore leaves
    // nothing ticked, which is how the refusal test gets "No file type selected!".
    void tickTypes(const std::vector<int>& ticked) {
        for (int i = 0; i < form->cExt->count(); ++i)
            form->cExt->item(i)->setCheckState(Qt::Unchecked);
        for (int i : ticked)
            form->cExt->item(i)->setCheckState(Qt::Checked);
    }
    // A real mouse click through QTest, so the button's own press/release handling starts the
    // action, as it would for a user.
    void click(QPushButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

    // "name|directory|kilobytes" per row, directories relative to the sandbox; rows of equal
    // names (whose order among themselves is free) sorted by directory.
    std::vector<std::string> rows() const {
        // Builds one string per model row, in model order. For each row it also checks that the
        // displayed column 2 shows the same number as kilobytes().
        std::vector<std::string> out;
        const ResultModel& m = *form->ListFilesModel;
        for (int i = 0; i < m.size(); ++i) {
            std::string dir = m.directory(i);
            // rfind(..., 0) == 0 is a starts-with test. A directory under the sandbox loses the
            // root and the following separator, so "<root>/d/a" becomes "d/a". Any other directory
            // stays absolute.
            if (dir.rfind(sb.root(), 0) == 0)
                dir = dir.substr(sb.root().size() + 1);
            out.push_back(m.name(i) + "|" + dir + "|" + std::to_string(m.kilobytes(i)));
            EXPECT_EQ(m.data(m.index(i, 2), Qt::DisplayRole).toString().toStdString(),
                      std::to_string(m.kilobytes(i)));
        }
        // Only runs of equal names are sorted, by the whole string and so by directory. Rows with
        // different names keep the model's order, so the expected vectors still check that order.
        // For example, "x.bak|d/b|0" then "x.bak|d/a|0" become "x.bak|d/a|0", "x.bak|d/b|0".
        for (std::size_t b = 0; b < out.size();) {
            std::size_t e = b + 1;
            auto nameOf = [&](std::size_t i) { return out[i].substr(0, out[i].find('|')); };
            while (e < out.size() && nameOf(e) == nameOf(b))
                ++e;
            // The index is cast to long for iterator arithmetic. The range [b, e) is one run of
            // equal names, and b jumps past it afterwards.
            std::sort(out.begin() + static_cast<long>(b), out.begin() + static_cast<long>(e));
            b = e;
        }
        return out;
    }
    std::string label9() const { return form->Label9->text().toStdString(); }
    // The cleaned total kept in the settings key.
    static std::int32_t cleaned() {
        // Reads the stored cleaned total. The key must already exist; the EXPECT fails the test
        // otherwise.
        host::Registry reg(host::RootKey::LocalMachine);
        EXPECT_TRUE(reg.openKey(nimbrel::settings::kKeyPath, false));
        return reg.readInteger(nimbrel::settings::kCleaned);
    }
    std::string panel0() const { return form->StatusBar1->panelText(0).toStdString(); }
    // True only when all four page buttons are enabled. Tests use it to check that a finished,
    // refused or stopped run has given the buttons back.
    bool buttonsEnabled() const {
        return form->bScan->isEnabled() && form->bSelAll->isEnabled() &&
               form->bDelete->isEnabled() && form->bClearAll->isEnabled();
    }
    // Clicks the tick box of a result row, as a user does.
    void clickTickBox(int row) {
        // scrollTo comes first so the row's visualRect lies inside the viewport. The style then
        // gives the check indicator's rectangle within that cell of column 0.
        const QModelIndex index = form->ListFilesModel->index(row, 0);
        form->ListFiles->scrollTo(index);
        QStyleOptionViewItem opt;
        opt.initFrom(form->ListFiles->viewport());
        opt.rect = form->ListFiles->visualRect(index);
        opt.features = QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = form->ListFiles->style()->subElementRect(
            QStyle::SE_ItemViewItemCheckIndicator, &opt, form->ListFiles);
        // The click lands on the centre of the tick box, so the view's own toggling runs rather
        // than a direct setData call.
        QTest::mouseClick(form->ListFiles->viewport(), Qt::LeftButton, {}, box.center());
    }

    // Sandbox tree for drives, NBext.ini and files to find or delete.
    testsupport::Sandbox sb;
    std::unique_ptr<TSForm> form;
    std::unique_ptr<TAddExt> dialog;
    // Texts of every error box shown during the test, in order.
    std::vector<std::string> errors;
};

// Each control must have its position, size, caption and hint. Both the tooltip and the status tip
// must equal the hint.
TEST_F(ScanPage, LaysOutTheControlsWithTheirCaptionsAndHints) {
    struct Case {
        QWidget* w;
        QRect geometry;
        const char* caption;
        const char* hint;
    };
    // Label9 and ProgressBar2 share one spot. The empty caption of Label9 sends it to the
    // exact-geometry branch, not the growing-label branch.
    const Case cases[] = {
        {form->Label5, {0, 0, 33, 13}, "Drives:", ""},
        {form->Label7, {72, 0, 63, 13}, "Type of Files:", ""},
        {form->cDisks, {0, 16, 57, 69}, "", "Check drive letters you wish to scan"},
        {form->cExt, {72, 16, 93, 69}, "", "Click right mouse button for menu"},
        {form->bScan, {184, 16, 70, 20}, " Scan ", "Scan for selected type of files"},
        {form->bSelAll, {264, 16, 70, 20}, "Select all", "Select all files for delete"},
        {form->bDelete, {184, 44, 70, 20}, "Delete", "Delete selected files"},
        {form->bClearAll, {264, 44, 70, 20}, "Unselect all", "Cleat all selection"},
        {form->Label9, {184, 72, 150, 13}, "", ""},
        {form->ProgressBar2, {184, 72, 149, 12}, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.w->objectName().toStdString());
        EXPECT_EQ(c.w->parentWidget(), form->TabScan);
        const QRect r = c.w->geometry();
        // QByteArrayView turns the C string into a view, so an empty caption ("") is told apart
        // from a real caption label.
        if (qobject_cast<QLabel*>(c.w) && !QByteArrayView(c.caption).isEmpty()) {
            // A caption label grows to the right to show its whole caption.
            EXPECT_EQ(r.topLeft(), c.geometry.topLeft());
            EXPECT_EQ(r.height(), c.geometry.height());
            EXPECT_GE(r.width(), c.geometry.width());
        } else if (qobject_cast<QListWidget*>(c.w)) {
            // The check lists are cut to whole rows of 13 pixels.
            EXPECT_EQ(r.topLeft(), c.geometry.topLeft());
            EXPECT_EQ(r.width(), c.geometry.width());
            EXPECT_LE(r.height(), c.geometry.height());
            // The list heights are within one row of the design value. For cDisks, with 69 pixels
            // designed, the height must be at most 69 and more than 56.
            EXPECT_GT(r.height(), c.geometry.height() - 13);
        } else {
            EXPECT_EQ(r, c.geometry);
        }
        EXPECT_EQ(c.w->toolTip().toStdString(), c.hint);
        EXPECT_EQ(c.w->statusTip().toStdString(), c.hint);
        if (auto* b = qobject_cast<QPushButton*>(c.w)) {
            EXPECT_EQ(b->text().toStdString(), c.caption);
            // Every button shows the pointing-hand cursor.
            EXPECT_EQ(b->cursor().shape(), Qt::PointingHandCursor);
        }
        if (auto* l = qobject_cast<QLabel*>(c.w)) {
            EXPECT_EQ(l->text().toStdString(), c.caption);
        }
    }
    // Both the label and the bar stay hidden until a scan or a deletion runs.
    EXPECT_FALSE(form->Label9->isVisible());
    EXPECT_FALSE(form->ProgressBar2->isVisible());
    EXPECT_EQ(form->ProgressBar2->maximum(), 100);
    // The result list sits at the bottom of the page, with its three columns.
    EXPECT_EQ(form->ListFiles->geometry().bottom(), form->TabScan->height() - 1);
    EXPECT_EQ(form->ListFiles->height(), 118);
    const QHeaderView* header = form->ListFiles->horizontalHeader();
    EXPECT_EQ(header->sectionSize(0), 123);
    EXPECT_EQ(header->sectionSize(1), 150);
    EXPECT_EQ(header->sectionSize(2), 60);
    // The context menu of the file types.
    std::vector<std::string> items;
    // The menu actions in the exact order the user sees them.
    for (QAction* a : form->PopupMenu2->actions())
        items.push_back(a->text().toStdString());
    EXPECT_EQ(items, (std::vector<std::string>{"Select all", "Unselect all", "Add new file type",
                                               "Remove file type"}));
    EXPECT_EQ(form->fileTypes(), kDefaults);
}

// scanDrives keeps only fixed disks whose letter is within A to P, in input order. A, B and P
// pass. C to H are dropped for their kind, and Q and R are dropped because they are fixed disks
// past the sixteenth letter.
TEST(ScanDrives, OffersTheFixedDisksAmongTheFirstSixteenLetters) {
    using host::DriveKind;
    // Builds a drive record with only the letter, mount point and kind set.
    auto drive = [](char letter, const char* mount, DriveKind kind) {
        host::Drive d;
        d.letter = letter;
        d.mountPoint = mount;
        d.kind = kind;
        return d;
    };
    const std::vector<host::Drive> all = {drive('A', "/", DriveKind::Fixed),
                                          drive('B', "/boot/efi", DriveKind::Fixed),
                                          drive('C', "/media/usb", DriveKind::Removable),
                                          drive('D', "/mnt/nfs", DriveKind::Remote),
                                          drive('E', "/media/cd", DriveKind::CdRom),
                                          drive('F', "/run/ram", DriveKind::RamDisk),
                                          drive('G', "/x", DriveKind::Unknown),
                                          drive('H', "/y", DriveKind::NoRootDir),
                                          drive('P', "/home", DriveKind::Fixed),
                                          drive('Q', "/srv", DriveKind::Fixed),
                                          drive('R', "/data", DriveKind::Fixed)};
    std::vector<std::string> got;
    for (const auto& d : nimbrel::scanDrives(all))
        got.push_back(d.mountPoint);
    EXPECT_EQ(got, (std::vector<std::string>{"/", "/boot/efi", "/home"}));
}

// Nine extra drives, and the 19 default types, give both lists more rows than fit, so each of them
// scrolls.
TEST_F(ScanPage, CheckListsShowWholeRowsOnly) {
    // More entries than fit: each list scrolls, and no part of a further row shows.
    form->cDisks->clear();
    // All nine entries walk the sandbox root; only the labels differ.
    for (int i = 0; i < 9; ++i)
        form->addScanDrive(QStringLiteral("/d%1").arg(i), sb.root());
    QApplication::processEvents();
    for (QListWidget* list : {form->cDisks, form->cExt}) {
        SCOPED_TRACE(list->objectName().toStdString());
        ASSERT_GT(list->count(), 6);
        const int row = list->visualItemRect(list->item(0)).height();
        EXPECT_EQ(row, 13);
        const int shown = list->viewport()->height();
        EXPECT_EQ(shown % row, 0) << shown << " pixels of rows";
        // 13-pixel rows and five of them shown mean a viewport 65 pixels tall.
        EXPECT_EQ(shown / row, 5);
        list->scrollToBottom();
        QApplication::processEvents();
        const QRect last = list->visualItemRect(list->item(list->count() - 1));
        // After scrolling to the end, the last row ends on the viewport's last pixel. The fifth
        // row from the end starts at pixel 0, so no part-row shows at either edge.
        EXPECT_EQ(last.bottom(), shown - 1);
        EXPECT_EQ(list->visualItemRect(list->item(list->count() - 5)).top(), 0);
    }
}

// The second mount point is far wider than the list. Its tooltip must still be the whole text.
TEST_F(ScanPage, EachDriveShowsItsWholeMountPointAsItsTooltip) {
    const QString mounts[] = {QStringLiteral("/"),
                              QStringLiteral("/tmp/a-mount-point-far-wider-than-the-list")};
    form->cDisks->clear();
    for (const QString& m : mounts)
        form->addScanDrive(m, sb.root());
    QApplication::processEvents();
    QWidget* viewport = form->cDisks->viewport();
    for (int i = 0; i < 2; ++i) {
        const QPoint at = form->cDisks->visualItemRect(form->cDisks->item(i)).center();
        // A ToolTip help event is sent straight to the viewport at the row centre, as the platform
        // does when the pointer rests there.
        QHelpEvent rest(QEvent::ToolTip, at, viewport->mapToGlobal(at));
        QApplication::sendEvent(viewport, &rest);
        EXPECT_EQ(QToolTip::text(), mounts[i]);
        // The tooltip is hidden before the next row so QToolTip::text() reflects only that row.
        QToolTip::hideText();
    }
    // The list's own hint is still the one for the status bar.
    EXPECT_EQ(form->cDisks->statusTip(), QStringLiteral("Check drive letters you wish to scan"));
}

// Checks that a second TabScanInit adds to what the drive list holds and re-ticks every type.
TEST_F(ScanPage, TabScanInitAppendsTheDrivesAndTicksEveryFileType) {
    form->cDisks->clear();
    form->addScanDrive(QStringLiteral("/kept"), sb.root());
    // The kept entry is unticked first. The test checks only that it stays at index 0, not its
    // tick state.
    form->cDisks->item(0)->setCheckState(Qt::Unchecked);
    form->setFileTypes({"*.ONE", "*.TWO"});
    form->TabScanInit();
    ASSERT_GE(form->cDisks->count(), 1);
    EXPECT_EQ(form->cDisks->item(0)->text(), QStringLiteral("/kept")) << "appended, not replaced";
    // This machine's fixed disks follow, by mount point, each with the path its scan walks.
    std::vector<std::string> expected;
    // The expected part depends on this machine's drives. It is built from the same filter, with
    // the walked path taken from scanRootFor.
    for (const auto& d : nimbrel::scanDrives(host::logicalDrives()))
        expected.push_back(d.mountPoint + "=" + host::scanRootFor(d.mountPoint));
    std::vector<std::string> shown;
    for (int i = 1; i < form->cDisks->count(); ++i) {
        EXPECT_EQ(form->cDisks->item(i)->checkState(), Qt::Checked);
        // Each appended row stores its walk path as bytes under Qt::UserRole. Text and data are
        // joined as "mount=path" for comparison.
        shown.push_back(form->cDisks->item(i)->text().toStdString() + "=" +
                        form->cDisks->item(i)->data(Qt::UserRole).toByteArray().toStdString());
    }
    EXPECT_EQ(shown, expected);
    for (const auto& d : host::logicalDrives()) {
        // On a machine whose "/" is a fixed disk, that row must walk "/" itself.
        if (d.mountPoint == "/" && d.kind == host::DriveKind::Fixed) {
            EXPECT_NE(std::find(shown.begin(), shown.end(), "/="), shown.end())
                << "the root file system, walked from \"/\"";
        }
    }
    for (int i = 0; i < form->cExt->count(); ++i)
        EXPECT_EQ(form->cExt->item(i)->checkState(), Qt::Checked);

    // With no types, TabScanInit must leave cExt empty and raise no error box.
    form->setFileTypes({});
    form->TabScanInit(); // an empty list ticks nothing and is no error
    EXPECT_EQ(form->cExt->count(), 0);
    EXPECT_TRUE(errors.empty());
}

// One scan scenario: the sandbox files to create, which types to tick, the rows expected from
// rows(), and the Label9 text.
struct ScanCase {
    const char* what;
    std::map<std::string, long long> files; // path below the sandbox -> size
    std::vector<int> ticked;                // file types ticked (all when empty)
    std::vector<std::string> rows;
    // The exact Label9 text after the scan, such as "Found: 2Kb in 1 files".
    const char* found;
};

TEST_F(ScanPage, ScanFindsTheMatchingFilesBelowEachDriveRoot) {
    // Patterns match regardless of letter case, since "*.BAK" finds "top.bak". Only directories
    // below the drive root are searched.
    const ScanCase cases[] = {
        {"a file in the drive's root is not found, one level lower it is",
         {{"d/top.bak", 10}, {"d/a/top.bak", 2048}},
         {},
         {"top.bak|d/a|2"},
         "Found: 2Kb in 1 files"},
        {"a file matching two patterns gives one row, counted once",
         {{"d/a/~wrl0001.tmp", 2048}},
         {},
         {"~wrl0001.tmp|d/a|2"},
         "Found: 2Kb in 1 files"},
        {"the same name in two directories gives two adjacent rows",
         {{"d/a/x.bak", 0}, {"d/b/x.bak", 0}, {"d/a/w.tmp", 0}, {"d/b/y.old", 0}},
         {},
         {"w.tmp|d/a|0", "x.bak|d/a|0", "x.bak|d/b|0", "y.old|d/b|0"},
         "Found: 0Kb in 4 files"},
        {"sizes are kilobytes rounded down",
         {{"d/a/s.bak", 1023}, {"d/a/t.bak", 2048}},
         {},
         {"s.bak|d/a|0", "t.bak|d/a|2"},
         "Found: 2Kb in 2 files"},
        {"the total adds up the kilobytes",
         {{"d/a/a.bak", 4096}, {"d/a/b.tmp", 4096}, {"d/b/c.old", 2048}},
         {},
         {"a.bak|d/a|4", "b.tmp|d/a|4", "c.old|d/b|2"},
         "Found: 10Kb in 3 files"},
        {"nothing found", {{"d/a/readme.txt", 5}}, {}, {}, "Found: 0Kb in 0 files"},
        {"hidden directories and files are searched; a directory named like a pattern is not a "
         "file",
         {{"d/.h/x.old", 0}, {"d/a/.y.chk", 0}, {"d/a/dir.bak/z.dmp", 3000}},
         {},
         {".y.chk|d/a|0", "x.old|d/.h|0", "z.dmp|d/a/dir.bak|2"},
         "Found: 2Kb in 3 files"},
        {"only ticked types are searched",
         {{"d/a/x.bak", 0}, {"d/a/y.old", 0}},
         {2},
         {"y.old|d/a|0"},
         "Found: 0Kb in 1 files"},
        {"a name that is not UTF-8 is found with its bytes",
         {{"d/a/bad\xff.tmp", 1024}},
         {},
         {"bad\xff.tmp|d/a|1"},
         "Found: 1Kb in 1 files"},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The tree of the previous case is removed first so its files cannot show up in this
        // case's rows.
        std::filesystem::remove_all(sb.path("d"));
        for (const auto& [path, size] : c.files)
            sb.writeFileOfSize(path, size);
        // Re-registering the drive after the wipe also recreates the folder "d".
        useDrives({"d"});
        if (c.ticked.empty())
            form->selectClick();
        else
            tickTypes(c.ticked);
        click(form->bScan);
        EXPECT_EQ(rows(), c.rows);
        EXPECT_EQ(label9(), c.found);
        EXPECT_TRUE(form->Label9->isVisible());
        // The status panel and the list's tooltip both carry the row count, such as "1 files
        // found".
        const std::string count = std::to_string(c.rows.size()) + " files found";
        EXPECT_EQ(panel0(), count);
        EXPECT_EQ(form->ListFiles->toolTip().toStdString(), count);
        EXPECT_TRUE(buttonsEnabled());
    }
}

// Symlinks and a FIFO are rows of their own. A link's size is its own, shown as 0 KB, not its
// target's 5000 bytes.
TEST_F(ScanPage, LinksAndSpecialFilesAreListedAsFiles) {
    sb.writeFileOfSize("d/t/real.tmp", 5000);
    sb.makeDirs("d/a");
    std::filesystem::create_symlink("../t/real.tmp", sb.path("d/a/link.tmp"));
    // The link to a directory is listed as a file named like a pattern. The walk does not follow
    // it into d/t.
    std::filesystem::create_symlink("../t", sb.path("d/a/dirlink.bak")); // not entered
    ASSERT_EQ(mkfifo(sb.path("d/a/pipe.dmp").c_str(), 0600), 0);
    useDrives({"d"});
    click(form->bScan);
    EXPECT_EQ(rows(), (std::vector<std::string>{"dirlink.bak|d/a|0", "link.tmp|d/a|0",
                                                "pipe.dmp|d/a|0", "real.tmp|d/t|4"}));

    // Deleting the link removes the link, not what it points at.
    for (int i = 0; i < 2; ++i)
        clickTickBox(i);
    click(form->bDelete);
    EXPECT_FALSE(sb.exists("d/a/link.tmp"));
    EXPECT_FALSE(sb.exists("d/a/dirlink.bak"));
    EXPECT_TRUE(sb.exists("d/t/real.tmp"));
    EXPECT_EQ(rows(), (std::vector<std::string>{"pipe.dmp|d/a|0", "real.tmp|d/t|4"}));
}

// Sizes are true 64-bit sizes, and totals past 2^31 kilobytes do not wrap round to negative
// numbers. Sparse files cost no disk; where the file system cannot hold them the test skips.
TEST_F(ScanPage, HugeFilesAreSizedAndCountedTruly) {
    // Each file is 1.5 TiB, created sparse by ftruncate. In kilobytes that is 1610612736 per file
    // and 3221225472 for both, which is past 2^31, so a 32-bit total would come out negative.
    sb.makeDirs("d/a");
    const long long tib = 1LL << 40;
    for (const char* name : {"d/a/one.dmp", "d/a/two.dmp"}) {
        const int fd = open(sb.path(name).c_str(), O_CREAT | O_WRONLY, 0600);
        ASSERT_GE(fd, 0);
        const bool made = ftruncate(fd, tib + tib / 2) == 0;
        close(fd);
        // When ftruncate fails the test skips. The descriptor is closed first either way.
        if (!made)
            GTEST_SKIP() << "no sparse files of 1.5 TiB here";
    }
    useDrives({"d"});
    click(form->bScan);
    const std::string kb = std::to_string((tib + tib / 2) / 1024);
    EXPECT_EQ(rows(), (std::vector<std::string>{"one.dmp|d/a|" + kb, "two.dmp|d/a|" + kb}));
    EXPECT_EQ(label9(), "Found: " + std::to_string(3 * tib / 1024) + "Kb in 2 files");
    click(form->bSelAll);
    click(form->bDelete);
    // The deletion message uses "KB", while the scan message uses "Kb". Both must show the full
    // 64-bit total.
    EXPECT_EQ(label9(), "Deleted: " + std::to_string(3 * tib / 1024) + "KB");
    EXPECT_FALSE(sb.exists("d/a/one.dmp"));
}

// Every text Label9 shows while it is painted, as the user sees them during a run.
class PaintedTexts : public QObject {
public:
    // Installs itself as an event filter on the label. The destructor removes it, so the label
    // must outlive this object.
    explicit PaintedTexts(QLabel* label) : label_(label) { label->installEventFilter(this); }
    ~PaintedTexts() override { label_->removeEventFilter(this); }
    std::vector<std::string> texts;

protected:
    // Records the label's text at each of its paint events, skipping a text equal to the last
    // recorded one. The result is the sequence of distinct texts as painted.
    bool eventFilter(QObject* watched, QEvent* event) override {
        const std::string text = label_->text().toStdString();
        if (watched == label_ && event->type() == QEvent::Paint &&
            (texts.empty() || texts.back() != text))
            texts.push_back(text);
        // Returning false lets every event, paints included, go on to the label.
        return false;
    }

private:
    QLabel* label_;
};

// The walk runs on several threads; the label still counts the directories collected, on and on
// across the drives of the run, and shows the whole count at the end of each drive.
TEST_F(ScanPage, TheLabelCountsTheDirectoriesAcrossTheDrives) {
    // i % 30 spreads the 300 "e" folders over 30 "d" folders. Drive c therefore holds 30 + 300 =
    // 330 directories, and e holds 200 more, 530 in all.
    for (int i = 0; i < 300; ++i)
        sb.makeDirs("c/d" + std::to_string(i % 30) + "/e" + std::to_string(i));
    for (int i = 0; i < 200; ++i)
        sb.makeDirs("e/d" + std::to_string(i));
    useDrives({"c", "e"});
    PaintedTexts painted(form->Label9);
    click(form->bScan);
    // At least four texts are needed: "Scanning...", one or more counts, "Searching..." and the
    // end message.
    ASSERT_GE(painted.texts.size(), 4u);
    EXPECT_EQ(painted.texts.front(), "Scanning...");
    std::vector<int> counts;
    std::size_t i = 1;
    // substr(10) drops the ten characters of "Scanning: " and leaves the number.
    for (; i < painted.texts.size() && painted.texts[i].rfind("Scanning: ", 0) == 0; ++i)
        counts.push_back(std::stoi(painted.texts[i].substr(10)));
    EXPECT_TRUE(std::is_sorted(counts.begin(), counts.end()));
    // The counts never drop, so the count is not reset between drives. Consecutive repeats are
    // merged, so 330 appearing exactly once means the whole first-drive count was painted.
    EXPECT_EQ(std::count(counts.begin(), counts.end(), 330), 1) << "the first drive's count";
    ASSERT_FALSE(counts.empty());
    // The last count is the total over both drives, 330 + 200 = 530.
    EXPECT_EQ(counts.back(), 530);
    ASSERT_LT(i, painted.texts.size());
    EXPECT_EQ(painted.texts[i], "Searching...");
    EXPECT_EQ(painted.texts.back(), "Found: 0Kb in 0 files");
}

// Esc during a scan stops its walk. Pressed as the scan starts ("Scanning..." painted), before
// any directory is read: nothing is found, "Scan stopped" stands where the end message goes,
// the status bar and the list's hint count the rows, and the buttons work again. The next scan
// is a whole one. (What a walk stopped halfway found still becomes rows: see the scan run's
// tests.)
TEST_F(ScanPage, EscapeDuringAScanStopsItsWalk) {
    sb.writeFileOfSize("c/a/one.bak", 1024);
    sb.writeFileOfSize("e/b/two.bak", 2048);
    useDrives({"c", "e"});
    // The form is made the active window so the Escape key, sent to cDisks, reaches the page.
    QApplication::setActiveWindow(form.get());
    // Presses Escape on cDisks at the first paint showing "Scanning...", and only once, guarded by
    // `pressed`.
    struct EscapeOnPaint : QObject {
        explicit EscapeOnPaint(TSForm* form) : form(form) {
            form->Label9->installEventFilter(this);
        }
        ~EscapeOnPaint() override { form->Label9->removeEventFilter(this); }
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint && form->Label9->text() == "Scanning..." && !pressed) {
                pressed = true;
                QTest::keyClick(form->cDisks, Qt::Key_Escape);
            }
            return false;
        }
        TSForm* form;
        bool pressed = false;
    };
    {
        EscapeOnPaint escape(form.get());
        click(form->bScan);
        // Fails when no paint ever showed "Scanning...", since then Escape was never pressed.
        ASSERT_TRUE(escape.pressed);
    }
    EXPECT_EQ(rows(), std::vector<std::string>{});
    EXPECT_EQ(label9(), "Scan stopped");
    EXPECT_TRUE(form->Label9->isVisible());
    EXPECT_EQ(panel0(), "0 files found");
    EXPECT_EQ(form->ListFiles->toolTip().toStdString(), "0 files found");
    EXPECT_TRUE(buttonsEnabled());

    // The same drives scanned again give both files, 1 + 2 = 3 KB, so the stop left nothing behind
    // that blocks a later run.
    click(form->bScan);
    EXPECT_EQ(rows(), (std::vector<std::string>{"one.bak|c/a|1", "two.bak|e/b|2"}));
    EXPECT_EQ(label9(), "Found: 3Kb in 2 files");
    EXPECT_TRUE(errors.empty());
}

// Rows from both drives end up in one list and one total, 1 + 2 = 3 KB.
TEST_F(ScanPage, TwoDrivesAreSearchedInOneRun) {
    sb.writeFileOfSize("c/a/one.bak", 1024);
    sb.writeFileOfSize("e/b/two.bak", 2048);
    useDrives({"c", "e"});
    click(form->bScan);
    EXPECT_EQ(rows(), (std::vector<std::string>{"one.bak|c/a|1", "two.bak|e/b|2"}));
    EXPECT_EQ(label9(), "Found: 3Kb in 2 files");
}

TEST_F(ScanPage, RefusesToScanWithoutADriveOrAFileType) {
    sb.writeFileOfSize("d/a/x.bak", 0);
    useDrives({"d"});
    // One row is made first, so each refusal can be seen to empty the list.
    click(form->bScan);
    ASSERT_EQ(form->ListFilesModel->size(), 1);
    form->StatusBar1->setPanelText(0, QStringLiteral("before"));

    struct Case {
        bool drive;
        bool type;
        const char* label;
    };
    // Without a drive the message is about the drive even when no type is ticked either, so the
    // drive is checked first.
    for (const Case c :
         {Case{false, true, "No drive selected!"}, Case{false, false, "No drive selected!"},
          Case{true, false, "No file type selected!"}}) {
        // Each case first scans with everything ticked to bring the row back, then takes away a
        // drive or all types.
        click(form->bScan); // rows again
        form->cDisks->item(0)->setCheckState(c.drive ? Qt::Checked : Qt::Unchecked);
        tickTypes(c.type ? std::vector<int>{0} : std::vector<int>{});
        click(form->bScan);
        EXPECT_EQ(form->ListFilesModel->size(), 0) << c.label;
        EXPECT_EQ(label9(), c.label);
        EXPECT_TRUE(form->Label9->isVisible());
        EXPECT_TRUE(buttonsEnabled());
        // The drive tick and all types are restored for the next case.
        form->cDisks->item(0)->setCheckState(Qt::Checked);
        form->selectClick();
    }
}

// Sizes in KB at scan time: keep 2, ro 4, small 0, grown 4, odd 2. ro.bak is made read-only before
// the scan.
TEST_F(ScanPage, DeletesTheTickedFilesAndCountsWhatWentAtScanTimeSizes) {
    sb.writeFileOfSize("d/a/keep.bak", 3000);
    sb.writeFileOfSize("d/a/ro.bak", 5000);
    sb.writeFileOfSize("d/a/small.bak", 100);
    sb.writeFileOfSize("d/a/grown.bak", 4096);
    sb.writeFileOfSize("d/a/odd\xfe.bak", 2048);
    chmod(sb.path("d/a/ro.bak").c_str(), 0444);
    useDrives({"d"});
    click(form->bScan);
    ASSERT_EQ(rows(),
              (std::vector<std::string>{"grown.bak|d/a|4", "keep.bak|d/a|2", "odd\xfe.bak|d/a|2",
                                        "ro.bak|d/a|4", "small.bak|d/a|0"}));
    // grown.bak grows to 40 KB after the scan. The deletion must still count the 4 KB listed at
    // scan time.
    sb.writeFileOfSize("d/a/grown.bak", 40960); // grows after the scan
    click(form->bSelAll);
    // Row 1 in model order is keep.bak. Its tick box is clicked off after Select all.
    clickTickBox(1); // keep.bak stays
    EXPECT_FALSE(form->ListFilesModel->isChecked(1));

    const std::int32_t before = cleaned();
    click(form->bDelete);
    // Deleted are grown 4, odd 2 and small 0, giving 6. The read-only file stays on disk and adds
    // nothing, yet its row leaves the list with the others.
    EXPECT_EQ(cleaned(), before + 6) << "the deleted sum goes to the cleaned total";
    EXPECT_EQ(rows(), (std::vector<std::string>{"keep.bak|d/a|2"}));
    EXPECT_TRUE(sb.exists("d/a/keep.bak"));
    EXPECT_TRUE(sb.exists("d/a/ro.bak")) << "a read-only file is not deleted";
    EXPECT_FALSE(sb.exists("d/a/small.bak"));
    EXPECT_FALSE(sb.exists("d/a/grown.bak"));
    EXPECT_FALSE(sb.exists("d/a/odd\xfe.bak")) << "deleted by its true name";
    EXPECT_EQ(label9(), "Deleted: 6KB"); // 4 (scan time) + 2; the read-only file not counted
    EXPECT_TRUE(form->Label9->isVisible());
    EXPECT_FALSE(form->ProgressBar2->isVisible());
    // The bar's maximum is the row count, 5. Its final value is the number of ticked rows, 4.
    EXPECT_EQ(form->ProgressBar2->maximum(), 5);
    EXPECT_EQ(form->ProgressBar2->value(), 4) << "one step per ticked row";
    // The panel shows the full path of the last ticked row in list order, small.bak.
    EXPECT_EQ(panel0(), sb.path("d/a/small.bak")) << "the last ticked row's path";

    // Nothing ticked: every row stays, nothing counted, the panel keeps its text.
    form->StatusBar1->setPanelText(0, QStringLiteral("before"));
    click(form->bDelete);
    EXPECT_EQ(rows(), (std::vector<std::string>{"keep.bak|d/a|2"}));
    EXPECT_EQ(label9(), "Deleted: 0KB");
    EXPECT_EQ(panel0(), "before");
    // Even with nothing ticked, a new run resets the bar to 0 but keeps the panel text.
    EXPECT_EQ(form->ProgressBar2->value(), 0) << "each run starts with an empty bar";
    EXPECT_EQ(cleaned(), before + 6);

    // An empty list.
    click(form->bSelAll);
    click(form->bDelete);
    click(form->bDelete);
    EXPECT_EQ(form->ListFilesModel->size(), 0);
    EXPECT_EQ(label9(), "Deleted: 0KB");
    // Select all and Unselect all on an empty list raise no error.
    click(form->bSelAll); // nothing to tick
    click(form->bClearAll);
    EXPECT_TRUE(errors.empty());
}

TEST_F(ScanPage, EnterOnThePageStartsAScan) {
    sb.writeFileOfSize("d/a/x.bak", 0);
    useDrives({"d"});
    QApplication::setActiveWindow(form.get());
    // Return with focus on either list starts a scan. The model is cleared each time so each
    // scan's row is counted on its own.
    for (QWidget* w : {static_cast<QWidget*>(form->cExt), static_cast<QWidget*>(form->cDisks)}) {
        form->ListFilesModel->clear();
        w->setFocus();
        QTest::keyClick(w, Qt::Key_Return);
        EXPECT_EQ(form->ListFilesModel->size(), 1) << w->objectName().toStdString();
    }
}

// Counts the events of one type a widget receives.
struct EventCounter : QObject {
    EventCounter(QWidget* widget, QEvent::Type type) : widget(widget), type(type) {
        widget->installEventFilter(this);
    }
    ~EventCounter() override { widget->removeEventFilter(this); }
    bool eventFilter(QObject*, QEvent* e) override {
        // The comparison yields 0 or 1, so count goes up once per matching event.
        count += e->type() == type;
        return false;
    }
    QWidget* widget;
    QEvent::Type type;
    int count = 0;
};

// All 51 press/release pairs are queued before any is delivered, and one processEvents call hands
// them out.
TEST_F(ScanPage, EnterOrClicksDuringAScanOrADeletionAreDroppedNotReplayed) {
    sb.writeFileOfSize("d/a/x.bak", 2048);
    useDrives({"d"});
    tickTypes({0});
    QApplication::setActiveWindow(form.get());
    form->cDisks->setFocus();
    // Every press after the first arrives while the run it started goes on.
    {
        // A run disables the Scan button and enables it again, two EnabledChange events. A count
        // of 2 means exactly one scan ran for 51 presses.
        EventCounter scans(form->bScan, QEvent::EnabledChange); // off and on again, each run
        for (int i = 0; i < 51; ++i) {
            QCoreApplication::postEvent(
                form->cDisks, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
            QCoreApplication::postEvent(
                form->cDisks, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
        }
        QCoreApplication::processEvents();
        EXPECT_EQ(scans.count, 2);
        EXPECT_EQ(form->ListFilesModel->size(), 1);
    }

    click(form->bSelAll);
    // ProgressBar2 is shown once per deletion run, so one Show event means one run for the 51
    // clicks.
    EventCounter deletions(form->ProgressBar2, QEvent::Show); // shown once each run
    const QPoint centre = form->bDelete->rect().center();
    for (int i = 0; i < 51; ++i) {
        for (const auto type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            const auto buttons = type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton;
            QCoreApplication::postEvent(
                form->bDelete, new QMouseEvent(type, centre, form->bDelete->mapToGlobal(centre),
                                               Qt::LeftButton, buttons, Qt::NoModifier));
        }
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(deletions.count, 1);
    EXPECT_FALSE(sb.exists("d/a/x.bak"));
    EXPECT_EQ(label9(), "Deleted: 2KB");
    // The stored total is exactly 2, the one file's kilobytes counted once.
    EXPECT_EQ(cleaned(), 2);
    EXPECT_TRUE(errors.empty());
}

// When the cleaned total cannot be updated the error box says why and the run ends there: the
// files are already gone, the bar stays and no "Deleted" text is shown.
TEST_F(ScanPage, AnErrorFromTheCleanedTotalEndsTheDeletionRun) {
    sb.writeFileOfSize("d/a/x.bak", 2048);
    useDrives({"d"});
    click(form->bScan);
    {
        host::Registry reg(host::RootKey::LocalMachine);
        ASSERT_TRUE(reg.openKey(nimbrel::settings::kKeyPath, false));
        // Overwrites the integer total with text, so the next update of it fails with an error
        // box.
        reg.writeString(nimbrel::settings::kCleaned, "not a number");
    }
    click(form->bSelAll);
    click(form->bDelete);
    // Exactly one error box, with the text below.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Invalid data type for 'Cleaned'");
    EXPECT_FALSE(sb.exists("d/a/x.bak"));
    EXPECT_EQ(form->ListFilesModel->size(), 0);
    // The run ends before its closing steps, so the bar stays visible and Label9 stays hidden.
    EXPECT_TRUE(form->ProgressBar2->isVisible());
    EXPECT_FALSE(form->Label9->isVisible());
}

TEST_F(ScanPage, SelectingARowMakesItsPathTheListsHint) {
    sb.writeFileOfSize("d/a/x.bak", 0);
    sb.writeFileOfSize("d/b/y.bak", 0);
    useDrives({"d"});
    click(form->bScan);
    // Row 1 is clicked in column 1 so the click selects the row rather than toggling a tick box.
    const QModelIndex second = form->ListFilesModel->index(1, 1);
    QTest::mouseClick(form->ListFiles->viewport(), Qt::LeftButton, {},
                      form->ListFiles->visualRect(second).center());
    // The list's tooltip and status tip both become the full path of the selected row.
    EXPECT_EQ(form->ListFiles->toolTip().toStdString(), form->ListFilesModel->fullPath(1));
    EXPECT_EQ(form->ListFiles->statusTip(), form->ListFiles->toolTip());
    EXPECT_EQ(form->ListFiles->selectionModel()->selectedRows().size(), 1);

    // Hot track: the row under the pointer becomes the selected row.
    const QModelIndex first = form->ListFilesModel->index(0, 1);
    // Only the pointer moves here, with no click, yet row 0's path becomes the hint.
    QTest::mouseMove(form->ListFiles->viewport(), form->ListFiles->visualRect(first).center());
    QApplication::processEvents();
    EXPECT_EQ(form->ListFiles->toolTip().toStdString(), form->ListFilesModel->fullPath(0));
}

// --- File types ---------------------------------------------------------------------------

class FileTypes : public ScanPage {
protected:
    // Opens "Add new file type", types `text` over what the edit holds and presses Enter.
    // Returns the text the edit showed when the dialog opened.
    std::string addThroughDialog(const QString& text) {
        std::string shown;
        // The lambda is queued with a zero timer before trigger(). It then runs from the event
        // processing that goes on while the dialog is up, and trigger() has returned once it is
        // done.
        QTimer::singleShot(0, [&] {
            shown = dialog->Edit1->text().toStdString();
            // Select all and Backspace clear whatever the edit held before the new text is typed.
            dialog->Edit1->selectAll();
            QTest::keyClick(dialog->Edit1, Qt::Key_Backspace);
            for (const QChar ch : text) {
                if (ch.unicode() < 128)
                    QTest::keyClicks(dialog->Edit1, QString(ch));
                else
                    dialog->Edit1->insert(QString(ch)); // beyond what the test keyboard types
            }
            // Return on the edit accepts the dialog with the typed text.
            QTest::keyClick(dialog->Edit1, Qt::Key_Return);
        });
        form->Add->trigger();
        return shown;
    }
    std::string nbext() const { return sb.readFile("prog/NBext.ini"); }
    // Each entry is followed by CRLF, the last one included; an empty list gives an empty string.
    static std::string listText(const std::vector<std::string>& entries) {
        std::string s;
        for (const auto& e : entries)
            s += e + "\r\n";
        return s;
    }
};

TEST_F(FileTypes, AddAppendsUntickedAndWritesTheList) {
    form->TabScanInit();
    // The edit starts empty. The new pattern is appended unticked at index 19, and the defaults
    // keep their ticks.
    EXPECT_EQ(addThroughDialog(QStringLiteral("*.PIF")), "");
    ASSERT_EQ(form->cExt->count(), 20);
    EXPECT_EQ(form->cExt->item(19)->text(), QStringLiteral("*.PIF"));
    EXPECT_EQ(form->cExt->item(19)->checkState(), Qt::Unchecked);
    EXPECT_EQ(form->cExt->item(0)->checkState(), Qt::Checked);
    auto expected = kDefaults;
    expected.push_back("*.PIF");
    // The whole list, defaults included, is written to NBext.ini.
    EXPECT_EQ(nbext(), listText(expected));

    // The dialog keeps the text; the same pattern again gives two equal entries.
    EXPECT_EQ(addThroughDialog(QStringLiteral("*.PIF")), "*.PIF");
    expected.push_back("*.PIF");
    EXPECT_EQ(form->fileTypes(), expected);
    EXPECT_EQ(nbext(), listText(expected));

    // "Ok" on an empty edit changes nothing and writes nothing.
    std::filesystem::remove(sb.path("prog/NBext.ini"));
    addThroughDialog(QString());
    EXPECT_EQ(form->fileTypes(), expected);
    EXPECT_FALSE(sb.exists("prog/NBext.ini"));

    // Text kept exactly as typed, blanks and letter case included.
    addThroughDialog(QStringLiteral(" a b.Q\u00e9 "));
    EXPECT_EQ(form->fileTypes().back(), " a b.Q\xc3\xa9 ");
    EXPECT_TRUE(errors.empty());
}

TEST_F(FileTypes, ReturnThatClosesTheDialogActsThereOnly) {
    // Return on the dialog's edit presses Ok; what follows of the same key (a repeat while it is
    // held, its release) arrives at the Scan page and starts no scan there.
    useDrives({"d"});
    sb.writeFile("d/a/old.BAK", "x");
    QTimer::singleShot(0, [&] {
        dialog->Edit1->setText(QStringLiteral("*.PIF"));
        // Only the key press is sent, no release. The rest of the keystroke is sent to the page
        // below.
        QTest::keyPress(dialog->Edit1, Qt::Key_Return);
    });
    form->Add->trigger();
    ASSERT_EQ(form->cExt->count(), 20);
    QApplication::setActiveWindow(form.get());
    form->cExt->setFocus();
    // Two auto-repeat presses and a release of Return reach cExt after the dialog has closed. None
    // of them may start a scan.
    for (const bool repeat : {true, true, false}) {
        QKeyEvent key(repeat ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Return,
                      Qt::NoModifier, QStringLiteral("\r"), repeat);
        QApplication::sendEvent(form->cExt, &key);
    }
    EXPECT_EQ(form->ListFilesModel->size(), 0);

    // A Return of the page's own scans.
    QTest::keyClick(form->cExt, Qt::Key_Return);
    EXPECT_EQ(form->ListFilesModel->size(), 1);
}

TEST_F(FileTypes, RemoveTakesTheSelectedEntryAndCanEmptyTheList) {
    form->setFileTypes({"*.A", "*.B"});
    // Remove with no entry selected changes nothing and writes no file.
    form->Remove->trigger(); // nothing selected
    EXPECT_EQ(form->fileTypes().size(), 2u);
    EXPECT_FALSE(sb.exists("prog/NBext.ini"));

    // Selecting an entry shows its pattern in status panel 0.
    auto select = [&](int row) {
        QTest::mouseClick(form->cExt->viewport(), Qt::LeftButton, {},
                          form->cExt->visualItemRect(form->cExt->item(row)).center());
    };
    select(0);
    EXPECT_EQ(panel0(), "*.A");
    form->Remove->trigger();
    EXPECT_EQ(form->fileTypes(), (std::vector<std::string>{"*.B"}));
    // After each removal the remaining list is written out.
    EXPECT_EQ(nbext(), "*.B\r\n");

    select(0);
    form->Remove->trigger();
    EXPECT_EQ(form->cExt->count(), 0);
    // Removing the last entry writes an empty NBext.ini rather than deleting it.
    EXPECT_TRUE(sb.exists("prog/NBext.ini")) << "an empty list is an empty file";
    EXPECT_EQ(nbext(), "");

    form->select->trigger(); // on an empty list: nothing
    form->deselect->trigger();
    EXPECT_TRUE(errors.empty());
}

TEST_F(FileTypes, RightClickOpensTheMenuAndRemoveTakesTheSelectedEntry) {
    form->setFileTypes({"*.A", "*.B", "*.C", "*.D"});
    QListWidget* list = form->cExt;
    auto at = [&](int row) { return list->visualItemRect(list->item(row)).center(); };
    // Row 1, "*.B", is selected by a left click before the menu is opened.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at(1));
    ASSERT_EQ(list->currentRow(), 1);

    // The right button as the window system delivers it: a press that also asks for the menu.
    QTest::mouseClick(form->windowHandle(), Qt::RightButton, {},
                      list->viewport()->mapTo(form.get(), at(3)));
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_EQ(menu, form->PopupMenu2);
    // Right-clicking row 3 opens the menu but leaves the selection on row 1. Remove therefore
    // takes "*.B", not "*.D".
    EXPECT_EQ(list->currentRow(), 1);
    EXPECT_TRUE(list->item(1)->isSelected());
    EXPECT_FALSE(list->item(3)->isSelected());

    // Clicks the Remove entry at its place in the open menu.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(form->Remove).center());
    EXPECT_EQ(form->fileTypes(), (std::vector<std::string>{"*.A", "*.C", "*.D"}));
    EXPECT_EQ(nbext(), "*.A\r\n*.C\r\n*.D\r\n");
    EXPECT_TRUE(errors.empty());
}

TEST_F(FileTypes, SelectAndUnselectAllTickEveryEntry) {
    // Unselect all and Select all change ticks only. They never write NBext.ini.
    form->deselect->trigger();
    for (int i = 0; i < form->cExt->count(); ++i)
        EXPECT_EQ(form->cExt->item(i)->checkState(), Qt::Unchecked);
    form->select->trigger();
    for (int i = 0; i < form->cExt->count(); ++i)
        EXPECT_EQ(form->cExt->item(i)->checkState(), Qt::Checked);
    EXPECT_FALSE(sb.exists("prog/NBext.ini")) << "ticks are never saved";
}

TEST_F(FileTypes, AListThatCannotBeWrittenIsAnErrorAndTheEntryStays) {
    // A plain file named "blocker" is redirected to as the list folder, so NBext.ini cannot be
    // created below it.
    sb.writeFile("blocker", "a file where the folder should be");
    TSForm::setListFileDirectory(sb.path("blocker"));
    addThroughDialog(QStringLiteral("*.PIF"));
    // The new entry stays in the list even though writing it failed.
    EXPECT_EQ(form->fileTypes().back(), "*.PIF");
    ASSERT_EQ(errors.size(), 1u);
    // The error names the full path of the file that could not be created.
    EXPECT_EQ(errors[0], "Cannot create file " + sb.path("blocker/NBext.ini") + ".");
}

} // namespace
