// Info and Exit pages, and context help.
#include "tsform.h"

#include "colours.h"
#include "icons.h"

#include <host/window/app.h>
#include <host/window/controls.h>
#include <host/window/forms.h>
#include <host/window/help.h>
#include <host/window/shell.h>

#include <QApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QTabWidget>
#include <QWhatsThis>

#include <algorithm>

namespace nimbrel {

namespace {

// Where the Info page's links point; set by the build (a distributor changes them there).
const char* const kHomepage = NIMBREL_HOMEPAGE;
const char* const kAuthorEmail = NIMBREL_AUTHOR_EMAIL;

const QColor kNavy(0, 0, 128);

QLabel* makeLabel(QWidget* parent, const char* name, const QString& caption, const QRect& rect) {
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText);
    label->setGeometry(rect);
    return label;
}

// A label that reads like a link: navy (the theme's link colour on a dark one), with the hand
// cursor and a hint.
void makeLink(QLabel* label, const QString& hint) {
    setLinkColour(label, kNavy);
    label->setCursor(Qt::PointingHandCursor);
    label->setToolTip(hint);
    label->setStatusTip(hint);
}

// The enclosing control that carries the help context of `widget`: the widget itself or the
// nearest control around it, within its window, whose "helpContext" is not 0.
const QWidget* helpControlFor(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget()) {
        if (w->property("helpContext").toInt() != 0)
            return w;
    }
    return nullptr;
}

// The button Enter presses while the given page is visible.
QPushButton* defaultButtonOf(const TSForm& form, const QWidget* page) {
    if (page == form.TabClean)
        return form.bCleanNow;
    if (page == form.TabScan)
        return form.bScan;
    if (page == form.TabAbout)
        return form.Button6;
    return nullptr;
}

bool isPlainKey(const QKeyEvent* e) {
    return (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

void TSForm::buildAboutPage() {
    setWindowIcon(appIcon());
    PageControl1->setTabIcon(PageControl1->indexOf(TabClean), imageListIcon(2));
    PageControl1->setTabIcon(PageControl1->indexOf(TabScan), imageListIcon(0));
    PageControl1->setTabIcon(PageControl1->indexOf(TabAbout), imageListIcon(3));
    PageControl1->setTabIcon(PageControl1->indexOf(TabExit), imageListIcon(4));

    Image1 = makeLabel(TabAbout, "Image1", QString(), QRect(8, 8, 32, 32));
    Image1->setPixmap(appIcon().pixmap(32, 32));
    Image1->setAccessibleName(tr("Nimbrel icon"));
    Image1->setAccessibleDescription(tr("The program's icon"));

    Label1 = makeLabel(TabAbout, "Label1", QStringLiteral("Nimbrel"), QRect(56, 8, 131, 31));
    QFont title(QStringLiteral("Times New Roman"));
    title.setStyleHint(QFont::Serif); // another serif face where Times New Roman is missing
    title.setPixelSize(27);
    title.setBold(true);
    title.setItalic(true);
    Label1->setFont(title);
    Label1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    host::fitCaption(Label1);

    Label2 = makeLabel(TabAbout, "Label2", QStringLiteral("v3.0"), QRect(192, 22, 21, 13));
    host::fitCaption(Label2);

    Bevel1 = new QFrame(TabAbout);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::HLine);
    Bevel1->setFrameShadow(QFrame::Sunken);
    Bevel1->setGeometry(8, 60, 329, 2);

    // "&&" is a literal ampersand in a group box title, as it is in any mnemonic caption.
    GroupBox3 = new QGroupBox(tr(" Contact && Updates "), TabAbout);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    GroupBox3->setGeometry(8, 112, 209, 65);

    Label4 = makeLabel(GroupBox3, "Label4", tr("E-mail:"), QRect(22, 20, 31, 13));
    EMail = makeLabel(GroupBox3, "EMail", QString::fromUtf8(kAuthorEmail), QRect(56, 20, 91, 13));
    makeLink(EMail, tr("Click to send e-mail to author"));
    Label8 = makeLabel(GroupBox3, "Label8", tr("Web site:"), QRect(8, 40, 45, 13));
    HTTP = makeLabel(GroupBox3, "HTTP", QString::fromUtf8(kHomepage), QRect(56, 40, 126, 13));
    makeLink(HTTP, tr("Visite Nimbrel homepage for updates"));
    // Tab reaches the links, and Return, Enter or Space opens them as a click does.
    host::openLinkByKeyboard(EMail, [this] { SendEmail(); });
    host::openLinkByKeyboard(HTTP, [this] { HTTPClick(); });
    for (QLabel* caption : {Label4, Label8}) {
        caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        host::fitCaption(caption, host::CaptionAnchor::Right);
    }
    host::fitCaption(EMail);
    host::fitCaption(HTTP);
    // The box widens with long addresses, up to the page's edge.
    const int boxWidth = std::max(EMail->geometry().right(), HTTP->geometry().right()) + 1 + 8;
    if (boxWidth > GroupBox3->width())
        GroupBox3->resize(std::min(boxWidth, PageControl1->width() - 2 * GroupBox3->x()),
                          GroupBox3->height());

    Button6 = new QPushButton(tr("Help"), TabAbout);
    Button6->setObjectName(QStringLiteral("Button6"));
    Button6->setGeometry(264, 180, 75, 20);
    host::setHint(Button6, tr("Help"));
    Button6->setCursor(Qt::PointingHandCursor);
    host::connectHandler(Button6, &QPushButton::clicked, this, &TSForm::Button6Click);

    // Each page has its own default button; only the one on the visible page is default.
    auto followPage = [this] {
        const QWidget* visible = PageControl1->currentWidget();
        for (QWidget* page : {TabClean, TabScan, TabAbout}) {
            if (QPushButton* button = defaultButtonOf(*this, page))
                button->setDefault(page == visible);
        }
    };
    connect(PageControl1, &QTabWidget::currentChanged, this, followPage);
    followPage();
    host::enterPressesDefaultButton(
        this, [this] { return defaultButtonOf(*this, PageControl1->currentWidget()); });

    // Link clicks, Enter, F1 and the title bar's help button are seen before the controls
    // get them.
    qApp->installEventFilter(this);
}

void TSForm::HTTPClick() {
    host::openUrl(QString::fromUtf8(kHomepage));
}

void TSForm::SendEmail() {
    host::openUrl(QStringLiteral("mailto:") + QString::fromUtf8(kAuthorEmail));
}

void TSForm::Button6Click() {
    host::showHelpTopics(this, host::programHelpFile());
}

QWidget* showHelpTopicsAlone(const std::string& helpFile) {
    QWidget* window = host::showHelpTopics(nullptr, helpFile);
    if (window) {
        window->setWindowIcon(appIcon());
        window->setAttribute(Qt::WA_QuitOnClose, true);
    }
    return window;
}

void TSForm::ExitNB() {
    close();
}

int TSForm::helpContextFor(const QWidget* widget) {
    const QWidget* control = helpControlFor(widget);
    return control ? control->property("helpContext").toInt() : 0;
}

void TSForm::showContextHelp(QWidget* target) {
    const QWidget* control = helpControlFor(target);
    if (!control)
        return;
    host::showHelpPopup(this, host::programHelpFile(), control->property("helpContext").toInt(),
                        control->mapToGlobal(QPoint(0, 0)));
}

bool TSForm::eventFilter(QObject* watched, QEvent* e) {
    const QEvent::Type type = e->type();
    if (type != QEvent::KeyPress && type != QEvent::MouseButtonPress &&
        type != QEvent::MouseButtonRelease && type != QEvent::WhatsThis &&
        type != QEvent::QueryWhatsThis)
        return QWidget::eventFilter(watched, e);
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return QWidget::eventFilter(watched, e);

    switch (type) {
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(e);
        if (key->key() == Qt::Key_F1 && isPlainKey(key)) {
            // The key goes to the focused control (or the window when none has the focus).
            host::dispatch([&] { showContextHelp(widget); });
            return true;
        }
        if (widget != this)
            break;
        // Below: keys that no control of the window took.
        // Ctrl+Tab and Ctrl+Shift+Tab cycle through the pages, wrapping round at either end.
        // The page control does this itself while the focus is inside it; this covers a window
        // whose focus is nowhere.
        const bool ctrl = (key->modifiers() & Qt::ControlModifier) != 0;
        if (ctrl && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)) {
            const int count = PageControl1->count();
            const bool back =
                key->key() == Qt::Key_Backtab || (key->modifiers() & Qt::ShiftModifier) != 0;
            if (count > 0)
                PageControl1->setCurrentIndex(
                    (PageControl1->currentIndex() + (back ? -1 : 1) + count) % count);
            return true;
        }
        break;
    }
    case QEvent::MouseButtonPress:
        // A click on a link is a press and a release on it. A press taken by the help
        // button's mode never gets here, so its release opens nothing.
        if ((widget == HTTP || widget == EMail) &&
            static_cast<QMouseEvent*>(e)->button() == Qt::LeftButton)
            widget->setProperty("linkPressed", true);
        break;
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(e);
        if ((widget == HTTP || widget == EMail) && mouse->button() == Qt::LeftButton &&
            widget->property("linkPressed").toBool()) {
            widget->setProperty("linkPressed", false);
            if (!widget->rect().contains(mouse->position().toPoint()))
                break;
            if (widget == HTTP)
                host::dispatch([this] { HTTPClick(); });
            else
                host::dispatch([this] { SendEmail(); });
        }
        break;
    }
    case QEvent::QueryWhatsThis:
        // The pointer shows the help cursor over every control with a topic.
        e->setAccepted(helpContextFor(widget) != 0);
        return true;
    case QEvent::WhatsThis:
        // The title bar's help button followed by a click on a control.
        if (QWhatsThis::inWhatsThisMode())
            QWhatsThis::leaveWhatsThisMode();
        host::dispatch([&] { showContextHelp(widget); });
        e->accept();
        return true;
    default:
        break;
    }
    return QWidget::eventFilter(watched, e);
}

} // namespace nimbrel
