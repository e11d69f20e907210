#include "tsform.h"

#include "statusbar.h"

#include <host/base/text.h>
#include <host/fs/paths.h>
#include <host/storage/settings.h>
#include <host/window/app.h>
#include <host/window/forms.h>

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStatusTipEvent>
#include <QTabWidget>

#include <utility>

namespace nimbrel {

namespace {
// The client area: the pages above the status bar. The window system adds its own frame.
constexpr int kClientWidth = 356;
constexpr int kPagesHeight = 242;
constexpr int kStatusHeight = 20;
constexpr int kClientHeight = kPagesHeight + kStatusHeight;
// The height the creation step leaves until the show step has run.
constexpr int kCreatedHeight = 10;
} // namespace

TSForm::TSForm(std::vector<std::string> args, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint),
      args_(std::move(args)) {
    setObjectName(QStringLiteral("SForm"));
    setWindowTitle(QStringLiteral("Nimbrel 3.0"));
    host::useClassicFont(this);
    setFixedSize(kClientWidth, kClientHeight);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(0, 0, kClientWidth, kPagesHeight);
    PageControl1->setDocumentMode(true);
    PageControl1->setProperty("helpContext", 2);

    TabClean = new QWidget;
    TabClean->setObjectName(QStringLiteral("TabClean"));
    TabClean->setProperty("helpContext", 3);
    TabScan = new QWidget;
    TabScan->setObjectName(QStringLiteral("TabScan"));
    TabScan->setProperty("helpContext", 3);
    TabAbout = new QWidget;
    TabAbout->setObjectName(QStringLiteral("TabAbout"));
    TabExit = new QWidget;
    TabExit->setObjectName(QStringLiteral("TabExit"));
    PageControl1->addTab(TabClean, tr("Clean"));
    PageControl1->addTab(TabScan, tr("Scan"));
    PageControl1->addTab(TabAbout, tr("Info"));
    PageControl1->addTab(TabExit, tr("&Exit"));
    // What a screen reader says of the pages and of each page's tab.
    PageControl1->setAccessibleName(tr("Pages"));
    PageControl1->setAccessibleDescription(
        tr("Ctrl+Tab and Ctrl+Shift+Tab move between the pages"));
    PageControl1->setTabToolTip(0, tr("Empty the system folders and your own directories"));
    PageControl1->setTabToolTip(1, tr("Find junk files on the drives and delete them"));
    PageControl1->setTabToolTip(2, tr("Version, links and the help"));
    PageControl1->setTabToolTip(3, tr("Close Nimbrel"));

    StatusBar1 = new StatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setGeometry(0, kPagesHeight, kClientWidth, kStatusHeight);
    StatusBar1->setProperty("helpContext", 2);

    buildCleanPage();
    buildScanPage();
    buildAboutPage();

    // The Info page is active when the window has just been built.
    PageControl1->setCurrentWidget(TabAbout);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TSForm::onPageChanged);

    host::dispatch([this] { FormCreate(); });
}

TSForm::~TSForm() = default;

bool TSForm::event(QEvent* e) {
    // Hints of the control under the pointer go to panel 0.
    if (e->type() == QEvent::StatusTip) {
        StatusBar1->setPanelText(0, static_cast<QStatusTipEvent*>(e)->tip());
        return true;
    }
    return QWidget::event(e);
}

void TSForm::resizeEvent(QResizeEvent* e) {
    // The status bar keeps to the bottom edge and the pages fill the rest, whatever height the
    // window system leaves for the client area.
    const int pages = std::max(0, height() - kStatusHeight);
    PageControl1->setGeometry(0, 0, kClientWidth, pages);
    StatusBar1->setGeometry(0, pages, kClientWidth, kStatusHeight);
    QWidget::resizeEvent(e);
}

void TSForm::showEvent(QShowEvent* e) {
    if (!shownOnce_ && !e->spontaneous()) {
        shownOnce_ = true;
        // A show step ended by an error leaves the window at the creation step's height; once
        // the error box is answered the window shows whole, so the user can see what the run
        // left and close it.
        if (!host::dispatch([this] { FormShow(); }))
            setFixedHeight(kClientHeight);
        // Centred on the desktop the first time it is shown.
        host::centreOnDesktop(this);
    }
    QWidget::showEvent(e);
}

void TSForm::onPageChanged(int index) {
    if (PageControl1->widget(index) == TabExit)
        host::dispatch([this] { ExitNB(); });
}

// --- Creation and show steps, options ---------------------------------------------------------

std::string TSForm::listFileDirectory() {
    return settings::listFileDirectory();
}

void TSForm::setListFileDirectory(std::string directory) {
    settings::setListFileDirectory(std::move(directory));
}

void TSForm::FormCreate() {
    if (!CheckRegInit())
        InitOptions();
    ReadOptions();

    if (auto dirs = settings::loadDirectories())
        setUserDirectories(*dirs);
    if (auto types = settings::loadFileTypes())
        setFileTypes(*types);

    setFixedHeight(kCreatedHeight);
}

void TSForm::FormShow() {
    if (!args_.empty() && host::lowerAscii(args_.front()) == "auto") {
        // The unattended clean: runs before the window is visible, then asks the program to end
        // once this step is over.
        bCleanNowClick();
        host::terminateApp();
    }
    TabScanInit();
    setFixedHeight(kClientHeight);
}

bool TSForm::CheckRegInit() {
    return settings::keyComplete();
}

void TSForm::InitOptions() {
    settings::completeKey(host::programDirectory());
}

void TSForm::ReadOptions() {
    const settings::Snapshot stored = settings::read();
    if (!stored.keyOpens)
        return;
    // A box ticked here runs its handler, which stores the option again (and for the start-up
    // option rewrites the autostart entry with the program's present path). A value that could
    // not be read raises its error here, after the boxes before it.
    for (int tag = 1; tag <= 5; ++tag) {
        if (stored.systemFolders[static_cast<std::size_t>(tag - 1)].flag())
            setCheckedInCode(optionBox(tag), true);
    }
    // The desktop's start-up settings win: an entry turned off there counts as the option turned
    // off, and the entry stays as the desktop wrote it.
    if (stored.startAtLogin.flag() && !settings::startAtLoginTurnedOffByDesktop())
        setCheckedInCode(CheckBoot, true);
    showCleanedTotal(stored.cleaned.number());
    PageControl1->setCurrentWidget(TabClean);
}

void TSForm::CheckClick(QCheckBox* sender) {
    settings::setSystemFolder(sender->property("tag").toInt(), sender->isChecked());
}

void TSForm::showCleanedTotal(std::int32_t kilobytes) {
    StatusBar1->setPanelText(1, QString::fromStdString(settings::formatCleanedTotal(
                                    kilobytes, host::localeDecimalSeparator())));
}

QCheckBox* TSForm::optionBox(int tag) const {
    QCheckBox* const boxes[] = {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5};
    return boxes[tag - 1];
}

void TSForm::setCheckedInCode(QCheckBox* box, bool checked) {
    std::exception_ptr error;
    std::exception_ptr* const outer = std::exchange(codeTickError_, &error);
    box->setChecked(checked);
    codeTickError_ = outer;
    if (error)
        std::rethrow_exception(error);
}

void TSForm::runCheckHandler(const std::function<void()>& handler) {
    if (!codeTickError_) {
        host::dispatch(handler);
        return;
    }
    // Ticked from code: the error belongs to the step that ticked the box.
    try {
        handler();
    } catch (...) {
        *codeTickError_ = std::current_exception();
    }
}

} // namespace nimbrel
