#pragma once
// The cleaner's main window: four pages (Clean, Scan, Info, Exit) and a two-panel status bar.
// The window shows; the work is done by modules without widgets: the runs (cleanrun, scanrun),
// the lists the user edits (lists), the settings and the list files. The handlers here call them,
// show what they report, and keep the order of the window's steps.
//
// The window's code is split by page: tsform.cpp (frame, creation and show steps, options,
// context help), tsform_clean.cpp (clean run, user directories, start-up option),
// tsform_scan.cpp (drive and file-type lists, scan, results), tsform_about.cpp (Info and Exit).

#include <cleaner/core/cleanrun.h>
#include <cleaner/core/lists.h>
#include <cleaner/runs/scanrun.h>

#include <QWidget>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QCheckBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolButton;
class QTableView;

namespace nimbrel {

class StatusBar;
class ResultModel;
class TAddExt;

// The help topics window on its own, as the program's only window (the menu's help item starts
// the program with "--help-topics"): closing it ends the program. Null while a help hook is
// installed.
QWidget* showHelpTopicsAlone(const std::string& helpFile);

class TSForm : public QWidget {
    Q_OBJECT

public:
    // `args` are the program's arguments after its name (the first may be "auto").
    explicit TSForm(std::vector<std::string> args, QWidget* parent = nullptr);
    ~TSForm() override;

    void setAddExt(TAddExt* dialog) { addExt_ = dialog; }

    // --- Creation and show steps, options -------------------------------------------------
    void FormCreate();
    void FormShow();
    bool CheckRegInit();
    void InitOptions();
    void ReadOptions();
    void CheckClick(QCheckBox* sender);

    // --- Clean page ---------------------------------------------------------------------------
    std::string GetTemp() const;
    std::string GetWhereDir(const std::string& valueName) const;
    void bCleanNowClick();
    void UpdateDel(std::int64_t kilobytes);
    void CheckBootClick();
    void Edit1Change();
    void Edit1KeyPress(char key);
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void ListBox1Click();
    // The user directory list, in displayed order, as raw bytes.
    std::vector<std::string> userDirectories() const;
    void addUserDirectory(const std::string& path); // keeps the list sorted, case ignored
    void setUserDirectories(const std::vector<std::string>& paths); // replaces the list

    // The folder of the list files (see settings::listFileDirectory); tests set it before the
    // window is created.
    static std::string listFileDirectory();
    static void setListFileDirectory(std::string directory);

    // Called after the purge has deleted a file (name and kilobytes), once the run total and
    // lprog have taken it in; lets tests watch a clean run from inside.
    std::function<void(std::string_view name, std::int64_t kilobytes)> onFileDeleted;

    // --- Scan page ----------------------------------------------------------------------------
    void TabScanInit();
    void cExtClick();
    void selectClick();
    void deselectClick();
    void AddClick();
    void RemoveClick();
    void bScanClick();
    void bSelAllClick();
    void bClearAllClick();
    void bDeleteClick();
    void ListFilesSelectItem(int row, bool selected);
    // File-type patterns of cExt, in list order, as raw bytes.
    std::vector<std::string> fileTypes() const;
    void setFileTypes(const std::vector<std::string>& patterns); // unticked
    // Appends a ticked entry to cDisks: the text shown and the path the scan walks ("" for "/").
    void addScanDrive(const QString& caption, const std::string& scanRoot);

    // --- Info and Exit pages ------------------------------------------------------------------
    void HTTPClick();
    void SendEmail();
    void Button6Click();
    void ExitNB();
    // Context help for a widget: the help context found by walking up its enclosing controls.
    static int helpContextFor(const QWidget* widget);
    void showContextHelp(QWidget* target);

    // --- Controls (public for the window tests) ------------------------------------------------
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabClean = nullptr;
    QWidget* TabScan = nullptr;
    QWidget* TabAbout = nullptr;
    QWidget* TabExit = nullptr;
    StatusBar* StatusBar1 = nullptr;

    // Clean page
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QCheckBox* CheckBox2 = nullptr;
    QCheckBox* CheckBox3 = nullptr;
    QCheckBox* CheckBox4 = nullptr;
    QCheckBox* CheckBox5 = nullptr;
    QLabel* lStatus = nullptr;
    QLabel* lprog = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* bCleanNow = nullptr;
    QCheckBox* CheckBoot = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QListWidget* ListBox1 = nullptr;
    QLabel* Label11 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QToolButton* Button4 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Add1 = nullptr;
    QAction* Remove1 = nullptr;

    // Scan page
    QLabel* Label5 = nullptr;
    QLabel* Label7 = nullptr;
    QListWidget* cDisks = nullptr;
    QListWidget* cExt = nullptr;
    QPushButton* bScan = nullptr;
    QPushButton* bSelAll = nullptr;
    QPushButton* bDelete = nullptr;
    QPushButton* bClearAll = nullptr;
    QLabel* Label9 = nullptr;
    QProgressBar* ProgressBar2 = nullptr;
    QTableView* ListFiles = nullptr;
    ResultModel* ListFilesModel = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* select = nullptr;
    QAction* deselect = nullptr;
    QAction* Add = nullptr;
    QAction* Remove = nullptr;

    // Info page
    QLabel* Image1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QFrame* Bevel1 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* EMail = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* HTTP = nullptr;
    QPushButton* Button6 = nullptr;

protected:
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildCleanPage();
    QCheckBox* optionBox(int tag) const; // CheckBox1..5 by tag
    // Shows the cleaned total in panel 1, with the decimal separator of the user's locale.
    void showCleanedTotal(std::int32_t kilobytes);
    // Ticks or unticks a box from code. Its handler runs as for a user's click, but an error it
    // raises ends the calling step instead of being shown on the spot.
    void setCheckedInCode(QCheckBox* box, bool checked);
    void runCheckHandler(const std::function<void()>& handler);
    std::string editBytes() const;     // Edit1's text as raw bytes
    int selectedUserDirectory() const; // selected row of ListBox1, -1 when none
    void buildScanPage();
    void buildAboutPage();
    void onPageChanged(int index);

    std::vector<std::string> args_;
    TAddExt* addExt_ = nullptr;
    bool shownOnce_ = false;
    // Clean page
    std::exception_ptr* codeTickError_ = nullptr; // set while a box is ticked from code
    std::chrono::steady_clock::time_point lprogPainted_{};
    std::string browsedBytes_; // the folder last put into Edit1 by Browse, as raw bytes
    DirectoryList userDirs_;   // shown by ListBox1
    // Scan page
    FileTypeList fileTypes_; // shown by cExt, ticks included
    void showFileTypeTicks();
    // How the runs' progress shows: which control takes which report, and when it repaints.
    CleanRunReport cleanRunReport();
    ScanRunReport scanRunReport(bool& stopped); // `stopped` is set when Esc ends the walk
    DeletionRunReport deletionRunReport();
    void saveFileTypes();
};

} // namespace nimbrel
