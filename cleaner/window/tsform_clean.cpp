// Clean page: system folders, the directory purge, the clean run, the user directory list and
// the start-up option.
#include "tsform.h"

#include "colours.h"
#include "icons.h"
#include "statusbar.h"

#include <cleaner/core/cleanrun.h>

#include <host/base/errors.h>
#include <host/base/text.h>
#include <host/fs/files.h>
#include <host/fs/paths.h>
#include <host/language/displaytext.h>
#include <host/storage/settings.h>
#include <host/window/app.h>
#include <host/window/controls.h>
#include <host/window/forms.h>
#include <host/window/shell.h>

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <array>
#include <limits>

namespace nimbrel {

namespace {

// Colours of the status label (lighter on a dark theme, see colours.h).
const QColor kGreen(0x00, 0x80, 0x00);
// Colour used for "Nothing to clean"; kGreen is used for a total that was cleaned.
const QColor kMaroon(0x80, 0x00, 0x00);

// While a purge reports file after file, lprog takes every name but is painted at most this
// often, so that painting does not slow down a large purge.
constexpr auto kLprogRepaintInterval = std::chrono::milliseconds(30);

using host::displayText;

using host::place;
using host::setHint;

// Keys of the Clean page: Enter and Escape in the directory edit belong to the edit. (Enter on
// another control that does not take it presses the default button: see buildAboutPage.)
class CleanPageKeys : public QObject {
public:
    // Parented to the form, so the filter is destroyed with it.
    explicit CleanPageKeys(TSForm* form) : QObject(form), form_(form) {}

    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (watched == form_->Edit1) {
            if (enter || key == Qt::Key_Escape) {
                // Enter and Escape become the codes 13 and 27 that Edit1KeyPress tests for.
                // Returning true stops Enter from also pressing the default button.
                const char typed = enter ? 13 : 27;
                host::dispatch([&] { form_->Edit1KeyPress(typed); });
                return true;
            }
        }
        return false;
    }

private:
    TSForm* form_;
};

} // namespace

void TSForm::buildCleanPage() {
    GroupBox1 =
        place(new QGroupBox(tr("System directories"), TabClean), "GroupBox1", 0, 0, 169, 121);
    // Each entry holds a reference to a member pointer, so the loop fills CheckBox1 to CheckBox5
    // in place.
    struct Option {
        QCheckBox*& box;
        const char* name;
        const char* caption;
        const char* hint;
    };
    const Option options[] = {
        {CheckBox1, "CheckBox1", QT_TR_NOOP("Windows &Temp directory"),
         QT_TR_NOOP("Check to clean Windows TEMP directory")},
        {CheckBox2, "CheckBox2", QT_TR_NOOP("Recent &Documents "),
         QT_TR_NOOP("Check to clean Documents history")},
        {CheckBox3, "CheckBox3", QT_TR_NOOP("&Internet Cache"),
         QT_TR_NOOP("Check to clean Internet Explorer cache")},
        {CheckBox4, "CheckBox4", QT_TR_NOOP("Internet &History"),
         QT_TR_NOOP("Check to clean Internet Explorer history")},
        {CheckBox5, "CheckBox5", QT_TR_NOOP("Internet &Cookies"),
         QT_TR_NOOP("Check to clean Internet Explorer cookies")},
    };
    // Boxes sit 19 pixels apart, at tops 20, 39, 58, 77 and 96, with tags 1 to 5. optionBox and
    // CheckClick find a box by that tag.
    int top = 20;
    int tag = 1;
    for (const Option& o : options) {
        QCheckBox* box = place(new QCheckBox(tr(o.caption), GroupBox1), o.name, 8, top, 141, 17);
        box->setProperty("tag", tag++);
        setHint(box, tr(o.hint));
        box->setCursor(Qt::PointingHandCursor);
        // The state change, not the mouse click: ticking from code runs the handler too.
        connect(box, &QCheckBox::toggled, this,
                [this, box] { runCheckHandler([this, box] { CheckClick(box); }); });
        o.box = box;
        top += 19;
    }

    lStatus = place(new QLabel(tr("Status:"), TabClean), "lStatus", 0, 126, 33, 13);
    host::fitCaption(lStatus);
    lprog = place(new QLabel(TabClean), "lprog", 36, 126, 117, 13);
    // Plain text, so a file name that looks like markup shows as written.
    lprog->setTextFormat(Qt::PlainText);
    setTextColour(lprog, kGreen);

    ProgressBar1 = place(new QProgressBar(TabClean), "ProgressBar1", 0, 146, 169, 12);
    // The purge report sets the bar on this 0 to 100 scale, and it is reset to 0 after each run.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setAccessibleName(tr("Clean progress"));
    ProgressBar1->setAccessibleDescription(tr("How far the clean has got through the folders"));

    bCleanNow = place(new QPushButton(tr("Clean now!"), TabClean), "bCleanNow", 0, 164, 69, 21);
    setHint(bCleanNow, tr("Clean selected directories"));
    bCleanNow->setCursor(Qt::PointingHandCursor);
    bCleanNow->setDefault(true);
    host::connectHandler(bCleanNow, &QPushButton::clicked, this, &TSForm::bCleanNowClick);

    CheckBoot = place(new QCheckBox(tr("Clean on Windows startup"), TabClean), "CheckBoot", 0, 192,
                      149, 17);
    setHint(CheckBoot, tr("Check to run Nimbrel on Windows startup"));
    CheckBoot->setCursor(Qt::PointingHandCursor);
    // Goes through runCheckHandler too, so ticking from ReadOptions stores the start-up entry as a
    // user's tick would.
    connect(CheckBoot, &QCheckBox::toggled, this,
            [this] { runCheckHandler([this] { CheckBootClick(); }); });

    // User added directories, on the page's right edge.
    GroupBox2 =
        place(new QGroupBox(tr("User added directories"), TabClean), "GroupBox2", 180, 0, 168, 210);
    ListBox1 = place(new QListWidget(GroupBox2), "ListBox1", 8, 15, 153, 114);
    ListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    ListBox1->setCursor(Qt::PointingHandCursor);
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    host::keepSelectionOnRightClick(ListBox1);
    host::connectHandler(ListBox1, &QListWidget::itemSelectionChanged, this,
                         &TSForm::ListBox1Click);
    // Double-clicking an entry runs the same handler as Remove.
    host::connectHandler(ListBox1, &QListWidget::itemDoubleClicked, this, &TSForm::Button2Click);
    ListBox1->setAccessibleName(tr("Your directories"));
    ListBox1->setAccessibleDescription(
        tr("The directories that Clean now! empties after the system folders; Shift+F10 opens "
           "the list's menu"));

    Label11 = place(new QLabel(tr("Enter directory path to clean:"), GroupBox2), "Label11", 8, 133,
                    136, 13);
    host::fitCaption(Label11);
    Edit1 = place(new QLineEdit(GroupBox2), "Edit1", 8, 152, 129, 21);
    // Lifts QLineEdit's default length cap, so long paths are not cut off.
    Edit1->setMaxLength(std::numeric_limits<int>::max());
    host::typeCharactersOnly(Edit1);
    setHint(Edit1, tr("Type directory name here"));
    Edit1->setAccessibleName(tr("Directory path"));
    host::connectHandler(Edit1, &QLineEdit::textChanged, this, &TSForm::Edit1Change);

    Button4 = place(new QToolButton(GroupBox2), "Button4", 140, 152, 21, 21);
    Button4->setIcon(browseIcon());
    setHint(Button4, tr("Browse directories"));
    Button4->setAccessibleName(tr("Browse"));
    Button4->setCursor(Qt::PointingHandCursor);
    host::connectHandler(Button4, &QToolButton::clicked, this, &TSForm::Button4Click);

    struct Push {
        QPushButton*& button;
        const char* name;
        const char* caption;
        const char* hint;
        int x, w;
        void (TSForm::*handler)();
    };
    const Push pushes[] = {
        {Button1, "Button1", QT_TR_NOOP("&Add"), QT_TR_NOOP("Add directory to list"), 8, 49,
         &TSForm::Button1Click},
        {Button2, "Button2", QT_TR_NOOP("&Remove"), QT_TR_NOOP("Remove directory from list"), 56,
         57, &TSForm::Button2Click},
        {Button3, "Button3", QT_TR_NOOP("&Save"), QT_TR_NOOP("Save options"), 112, 49,
         &TSForm::Button3Click},
    };
    for (const Push& p : pushes) {
        auto* button = place(new QPushButton(tr(p.caption), GroupBox2), p.name, p.x, 181, p.w, 20);
        setHint(button, tr(p.hint));
        button->setCursor(Qt::PointingHandCursor);
        // Auto-default only. The page's default button stays bCleanNow.
        button->setAutoDefault(true); // Enter on a focused push button presses it
        host::connectHandler(button, &QPushButton::clicked, this, p.handler);
        p.button = button;
    }
    // Add waits until Edit1Change sees at least 3 characters. Save waits until the list changes.
    Button1->setEnabled(false);
    Button3->setEnabled(false);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Add1 = PopupMenu1->addAction(imageListIcon(0), tr("Add"));
    Add1->setObjectName(QStringLiteral("Add1"));
    Remove1 = PopupMenu1->addAction(imageListIcon(1), tr("Remove"));
    Remove1->setObjectName(QStringLiteral("Remove1"));
    QFont bold = Remove1->font();
    bold.setBold(true);
    Remove1->setFont(bold);
    PopupMenu1->setDefaultAction(Remove1);
    // The menu's Add opens the folder browser; it does not add the edit's text.
    host::connectHandler(Add1, &QAction::triggered, this, &TSForm::Button4Click);
    host::connectHandler(Remove1, &QAction::triggered, this, &TSForm::Button2Click);
    connect(ListBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // The request position is in viewport coordinates, so it is mapped from the viewport.
        PopupMenu1->popup(ListBox1->viewport()->mapToGlobal(pos));
    });
    host::openContextMenuByKeyboard(ListBox1);

    auto* keys = new CleanPageKeys(this);
    Edit1->installEventFilter(keys);
}

// --- System folders --------------------------------------------------------------------------

std::string TSForm::GetTemp() const {
    return systemFolderPath(1);
}

std::string TSForm::GetWhereDir(const std::string& valueName) const {
    return shellFolderPath(valueName);
}

// --- Clean run -------------------------------------------------------------------------------

void TSForm::bCleanNowClick() {
    // When the guard does not start, the click does nothing.
    host::RunGuard run;
    if (!run.started())
        return;
    bCleanNow->setEnabled(false);
    // The names shown during the run are drawn in the page's own colour.
    setFixedTextColour(lprog, palette().color(QPalette::Button));

    // The purges go on while the window stays alive; what they report shows here.
    const CleanRunReport report = cleanRunReport();
    // The report callbacks reach the page through the guard's relays.
    CleanRun clean({.purging = run.relay(report.purging), .deleted = run.relay(report.deleted)});
    bool counted = false;
    try {
        // ticked[tag - 1] holds the state of box tag; cleanTargets combines these with the user
        // directories.
        std::array<bool, 5> ticked{};
        for (int tag = 1; tag <= 5; ++tag)
            ticked[static_cast<std::size_t>(tag - 1)] = optionBox(tag)->isChecked();
        const std::vector<std::string> targets = cleanTargets(ticked, userDirs_.entries());
        run.work([&] { clean.run(targets); });

        // A run that removed nothing leaves the stored cleaned total untouched.
        if (clean.total() == 0) {
            lprog->setText(tr("Nothing to clean"));
            setTextColour(lprog, kMaroon);
        } else {
            lprog->setText(tr("%1KB cleaned").arg(clean.total()));
            setTextColour(lprog, kGreen);
            // Set before UpdateDel, so that if UpdateDel throws, the catch below does not add the
            // same total a second time.
            counted = true;
            UpdateDel(clean.total());
        }
    } catch (const host::Error& error) {
        // What the run removed up to the error still counts. Without a display the error then
        // ends the program; with one, the page is ready for the next run once the box is
        // answered, and the box names the folder where the run stopped.
        if (!counted && clean.total() != 0) {
            // A failure while saving the partial total is swallowed so that it does not replace
            // the run's error.
            try {
                UpdateDel(clean.total());
            } catch (const host::Error&) {
                // The run's own error is the one to report.
            }
        }
        // Rethrows the original error unchanged, without resetting the page.
        if (host::withoutDisplay())
            throw;
        ProgressBar1->setValue(0);
        bCleanNow->setEnabled(true);
        // An error on path "/tmp/x" with message "denied" is raised again as "/tmp/x: denied".
        throw host::Error(error.path().empty() ? error.what() : error.path() + ": " + error.what());
    }
    // Forces the final text to paint, since the throttled deletion reports may have left an
    // earlier name on screen.
    host::repaintNow(lprog);
    ProgressBar1->setValue(0);
    bCleanNow->setEnabled(true);
}

CleanRunReport TSForm::cleanRunReport() {
    // A new target always repaints and restarts the repaint clock; deletions repaint only once the
    // interval has passed.
    return {.purging =
                [this](const std::string& target, int barPosition) {
                    lprog->setText(displayText(target));
                    host::repaintNow(lprog);
                    lprogPainted_ = std::chrono::steady_clock::now();
                    ProgressBar1->setValue(barPosition);
                    host::repaintNow(ProgressBar1);
                },
            .deleted =
                [this](std::string_view name, std::int64_t kilobytes) {
                    lprog->setText(displayText(name));
                    const auto now = std::chrono::steady_clock::now();
                    // With the clock restarted at 0 ms, deletions at 10 and 25 ms only set the
                    // text. A deletion at 35 ms paints and restarts the clock there.
                    if (now - lprogPainted_ >= kLprogRepaintInterval) {
                        host::repaintNow(lprog);
                        lprogPainted_ = now;
                    }
                    if (onFileDeleted)
                        onFileDeleted(name, kilobytes);
                }};
}

void TSForm::UpdateDel(std::int64_t kilobytes) {
    // The settings layer adds the kilobytes to the stored total and passes the new 32-bit total to
    // panel 1.
    settings::addToCleanedTotal(kilobytes, [this](std::int32_t total) { showCleanedTotal(total); });
}

// --- Start-up option -------------------------------------------------------------------------

void TSForm::CheckBootClick() {
    // The program's present path goes with the tick, for the autostart entry.
    settings::setStartAtLogin(CheckBoot->isChecked(), host::programPath());
}

// --- User directory list ---------------------------------------------------------------------

std::string TSForm::editBytes() const {
    // A folder put in by Browse keeps its exact bytes as long as the text is left as it shows.
    return host::keptBytes(Edit1->text(), browsedBytes_);
}

int TSForm::selectedUserDirectory() const {
    const QList<QListWidgetItem*> selected = ListBox1->selectedItems();
    // With single selection the first selected item is the only one.
    return selected.isEmpty() ? -1 : ListBox1->row(selected.front());
}

void TSForm::Edit1Change() {
    // Three characters, such as "C:\", enable Add. Button1Click rejects anything shorter with the
    // same limit.
    Button1->setEnabled(Edit1->text().size() >= 3);
}

void TSForm::Edit1KeyPress(char key) {
    if (key == 13)
        Button1Click();
    else if (key == 27)
        Edit1->clear();
}

void TSForm::Button1Click() {
    if (Edit1->text().size() <= 2)
        return;
    // editBytes returns the browsed bytes when the text still reads as Browse put it; otherwise it
    // returns the typed text.
    addUserDirectory(editBytes());
    Edit1->clear();
    Button3->setEnabled(true);
}

void TSForm::Button2Click() {
    // An empty list does nothing. A list with entries but no selection raises a list index error.
    if (ListBox1->count() == 0)
        return;
    const int row = selectedUserDirectory();
    if (row < 0)
        throw host::ListIndexError(-1);
    // ASCII upper case on both sides makes the comparison with system folders ignore case.
    const std::string entry = host::upperAscii(userDirs_.at(static_cast<std::size_t>(row)));

    // An entry naming a system folder unticks that folder instead of going. A folder whose path
    // is not known (empty) matches no entry.
    int tag = 0;
    // All five folders are checked, and the last match wins.
    for (int t = 1; t <= 5; ++t) {
        // Tag 1 is the temp folder. Tags 2 to 5 look up a shell folder by the value name stored in
        // settings.
        const std::string folder =
            t == 1 ? GetTemp() : GetWhereDir(std::string(settings::systemFolderValueName(t)));
        if (!folder.empty() && host::upperAscii(folder) == entry)
            tag = t;
    }
    if (tag == 0) {
        // The entry leaves the list and the widget at the same row, which keeps the two aligned.
        userDirs_.remove(static_cast<std::size_t>(row));
        delete ListBox1->takeItem(row);
        ListBox1->setCurrentItem(nullptr);
    } else {
        // Unticking runs CheckClick, which stores the option. The entry stays in the list, and an
        // error from the handler ends this click.
        setCheckedInCode(optionBox(tag), false);
    }
    // Either branch marks the list as having unsaved changes.
    Button3->setEnabled(true);
}

void TSForm::Button3Click() {
    // Saves the entries held in userDirs_, not the widget's display text.
    settings::saveDirectories(userDirs_.entries());
    Button3->setEnabled(false);
}

void TSForm::Button4Click() {
    if (const auto picked = host::browseForFolder(this, tr("Select Directory"))) {
        // Stored before setText, so that editBytes matches the shown text against these bytes.
        browsedBytes_ = *picked;
        Edit1->setText(displayText(*picked));
    }
    // The focus returns to the edit even when the browse is cancelled.
    Edit1->setFocus();
}

void TSForm::ListBox1Click() {
    const int row = selectedUserDirectory();
    if (row < 0)
        return;
    // The hint shows the full path of the selected row, since the list may be too narrow to show
    // it.
    setHint(ListBox1, ListBox1->item(row)->text());
}

std::vector<std::string> TSForm::userDirectories() const {
    return userDirs_.entries();
}

void TSForm::addUserDirectory(const std::string& path) {
    // add returns the sorted position, and the widget inserts at that same row.
    const std::size_t row = userDirs_.add(path);
    ListBox1->insertItem(static_cast<int>(row), displayText(path));
}

void TSForm::setUserDirectories(const std::vector<std::string>& paths) {
    userDirs_.assign(paths);
    ListBox1->clear();
    // The widget is filled from the stored entries after assign, so it shows exactly what the list
    // kept.
    for (const std::string& path : userDirs_.entries())
        ListBox1->addItem(displayText(path));
}

} // namespace nimbrel
