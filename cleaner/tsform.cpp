/*
 * Builds the main window: a fixed 356 by 262 client area with a tabbed page area above a two-panel
 * status bar. The constructor adds the four tabs, fills the Clean, Scan and Info pages, selects
 * Info, only then connects page changes, and hands FormCreate to host::dispatch. Status tips of
 * any child go to status panel 0. The first show the program makes centres the window and
 * dispatches FormShow, and selecting the Exit tab dispatches ExitNB, which closes the window.
 */
#include "tsform.h"

#include "statusbar.h"

#include <host/app.h>
#include <host/registry.h>

#include <QApplication>
#include <QEvent>
#include <QScreen>
#include <QShowEvent>
#include <QStatusTipEvent>
#include <QTabWidget>

namespace nimbrel {

namespace {
constexpr int kClientWidth = 356;
constexpr int kPagesHeight = 242;
constexpr int kStatusHeight = 20;
} // namespace

TSForm::TSForm(std::vector<std::string> args, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint),
      args_(std::move(args)) {
    setObjectName(QStringLiteral("SForm"));
    setWindowTitle(QStringLiteral("Nimbrel 3.0"));
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);
    setFixedSize(kClientWidth, kPagesHeight + kStatusHeight);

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
    PageControl1->addTab(TabClean, QStringLiteral("Clean"));
    PageControl1->addTab(TabScan, QStringLiteral("Scan"));
    PageControl1->addTab(TabAbout, QStringLiteral("Info"));
    PageControl1->addTab(TabExit, QStringLiteral("&Exit"));

    StatusBar1 = new StatusBar(this);
    StatusBar1->setObjectName(QStringLiteral("StatusBar1"));
    StatusBar1->setGeometry(0, kPagesHeight, kClientWidth, kStatusHeight);
    StatusBar1->setProperty("helpContext", 2);

    buildCleanPage();
    buildScanPage();
    buildAboutPage();

    // The Info page is active when the window has just been built.
    PageControl1->setCurrentWidget(TabAbout);
    // Connected after the tabs are added and Info is selected, so the page changes made while
    // building never reach onPageChanged.
    connect(PageControl1, &QTabWidget::currentChanged, this, &TSForm::onPageChanged);

    host::dispatch([this] { FormCreate(); });
}

TSForm::~TSForm() = default;

void TSForm::setOuterHeight(int height) {
    // frameExtra is the height the frame adds around the client area; a negative value counts as
    // 0. For example an outer height of 300 with a 30-pixel frame gives a fixed client height of
    // 270.
    const int frameExtra = frameGeometry().height() - geometry().height();
    setFixedHeight(std::max(0, height - std::max(0, frameExtra)));
}

int TSForm::outerHeight() const {
    const int frameExtra = frameGeometry().height() - geometry().height();
    return height() + std::max(0, frameExtra);
}

bool TSForm::event(QEvent* e) {
    // Hints of the control under the pointer go to panel 0.
    if (e->type() == QEvent::StatusTip) {
        StatusBar1->setPanelText(0, static_cast<QStatusTipEvent*>(e)->tip());
        // Returning true marks the tip as handled, so the base class does not process it too.
        return true;
    }
    return QWidget::event(e);
}

void TSForm::showEvent(QShowEvent* e) {
    // Shows made by the window system on its own, such as a restore, are spontaneous and do not
    // count. shownOnce_ keeps the centring and FormShow to a single time.
    if (!shownOnce_ && !e->spontaneous()) {
        shownOnce_ = true;
        host::dispatch([this] { FormShow(); });
        // Centred on the desktop the first time it is shown.
        if (const QScreen* screen = QGuiApplication::primaryScreen()) {
            const QRect desk = screen->geometry();
            const QRect frame = frameGeometry();
            // A 1920-pixel-wide screen and a 364-pixel frame give x = 778; the max keeps a window
            // larger than the screen at its left or top edge.
            move(std::max(0, (desk.width() - frame.width()) / 2),
                 std::max(0, (desk.height() - outerHeight()) / 2));
        }
    }
    QWidget::showEvent(e);
}

void TSForm::onPageChanged(int index) {
    if (PageControl1->widget(index) == TabExit)
        host::dispatch([this] { ExitNB(); });
}

// --- Creation and show steps (to be completed) ----------------------------------------------

void TSForm::FormCreate() {}
void TSForm::FormShow() {}
bool TSForm::CheckRegInit(host::Registry&) { return false; }
void TSForm::InitOptions(host::Registry&) {}
void TSForm::ReadOptions(host::Registry&) {}
void TSForm::CheckClick(QCheckBox*) {}

} // namespace nimbrel
