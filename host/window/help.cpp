/*
 * Shows help from a built-in resource (a path starting with ':') or from a file on disk that
 * passes an ownership and permission check, either in a topics window or as a pop-up of one topic.
 * A hook set through setHelpHook takes both kinds of request instead, and then nothing is shown
 * here. The topics window fills its contents tree from a contents file parsed by
 * parseHelpContents, or else from headings whose id is "topic-N". Topics are addressed by those
 * anchors throughout. There is at most one topics window and one pop-up, each tracked through a
 * static QPointer.
 */
#include "help.h"

#include "shell.h"

#include <host/base/errors.h>
#include <host/base/text.h>
#include <host/fs/files.h>
#include <host/fs/paths.h>
#include <host/language/displaytext.h>
#include <host/language/language.h>
#include <host/storage/settings.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QSplitter>
#include <QTabWidget>
#include <QTextBrowser>
#include <QTreeWidget>

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

namespace host {

namespace {

// Created on first use; while the hook is empty, help is shown by this code.
HelpHook& helpHook() {
    static HelpHook hook;
    return hook;
}

// Help is read only from a file that belongs to the user or to root and that no one else may
// write: a page another user could change could lead the reader anywhere.
bool trustedHelpFile(const std::string& path) {
    // stat follows symbolic links, so the test applies to the file a link names: a regular file,
    // owned by the effective user or root, with no group or other write bit.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           (st.st_uid == ::geteuid() || st.st_uid == 0) && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<QString> readText(const std::string& path) {
    // Resource paths skip the ownership test.
    if (path.starts_with(':')) { // built into the program
        QFile file(displayText(path));
        if (!file.open(QIODevice::ReadOnly))
            return std::nullopt;
        return QString::fromUtf8(file.readAll());
    }
    if (!trustedHelpFile(path))
        return std::nullopt;
    try {
        // Only Error is caught, so a missing file and an unreadable one both come back as no text.
        return displayText(readWholeFile(path));
    } catch (const Error&) {
        return std::nullopt;
    }
}

// Contents built from the topics themselves, for a help file without a contents file.
std::vector<HelpEntry> contentsFromHeadings(const QString& document) {
    // Example: `<h2 id="topic-3">Saving <b>files</b></h2>` gives target "topic-3" and title
    // "Saving files" once tags are removed and spaces simplified. The lazy capture stops at the
    // first closing heading tag, and every entry is level 1, so the tree is flat.
    static const QRegularExpression heading(
        QStringLiteral(R"(<h[1-6][^>]*\bid\s*=\s*["'](topic-\d+)["'][^>]*>(.*?)</h[1-6]>)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    std::vector<HelpEntry> entries;
    for (auto it = heading.globalMatch(document); it.hasNext();) {
        const auto m = it.next();
        QString title = m.captured(2);
        title.remove(tags);
        entries.push_back({1, title.simplified(), m.captured(1)});
    }
    return entries;
}

// The topics window: contents and index beside the help text. One window serves every request.
class HelpTopicsWindow : public QWidget {
public:
    // A child of the owner with the Window flag is a separate top-level window; it does not end
    // the application when it is the last one closed.
    explicit HelpTopicsWindow(QWidget* owner) : QWidget(owner, Qt::Window) {
        setObjectName(QStringLiteral("HelpTopics"));
        setAttribute(Qt::WA_QuitOnClose, false);
        resize(640, 420);

        tabs_ = new QTabWidget;
        tree_ = new QTreeWidget;
        tree_->setObjectName(QStringLiteral("HelpContents"));
        tree_->setHeaderHidden(true);
        index_ = new QListWidget;
        index_->setObjectName(QStringLiteral("HelpIndex"));
        tabs_->addTab(tree_, QCoreApplication::translate("Help", "Contents"));
        tabs_->addTab(index_, QCoreApplication::translate("Help", "Index"));

        browser_ = new QTextBrowser;
        browser_->setObjectName(QStringLiteral("HelpText"));
        // The browser follows no link itself; the anchorClicked handler decides each one, and
        // loaded_ is the file name a topic link is compared with.
        browser_->setOpenLinks(false);

        auto* split = new QSplitter;
        split->addWidget(tabs_);
        split->addWidget(browser_);
        split->setStretchFactor(1, 1);
        split->setSizes({200, 440});
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(4, 4, 4, 4);
        layout->addWidget(split);

        connect(browser_, &QTextBrowser::anchorClicked, this, [this](const QUrl& url) {
            // A web or mail address goes to the desktop; a link to a topic of this help stays
            // here; any other link (a file, a program, a page beside the help) is refused.
            if (desktopOpens(url))
                openUrl(url.toString());
            else if (const QString topic = helpLinkTopic(url, loaded_); !topic.isEmpty())
                showAnchor(topic);
        });
        // Clicking and activating (Enter or double click) both scroll to the anchor kept in
        // UserRole; an entry without a target does nothing.
        connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
            showAnchor(item->data(0, Qt::UserRole).toString());
        });
        connect(tree_, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
            showAnchor(item->data(0, Qt::UserRole).toString());
        });
        connect(index_, &QListWidget::itemClicked, this,
                [this](QListWidgetItem* item) { showAnchor(item->data(Qt::UserRole).toString()); });
        connect(index_, &QListWidget::itemActivated, this,
                [this](QListWidgetItem* item) { showAnchor(item->data(Qt::UserRole).toString()); });
    }

    void load(const std::string& helpFile) {
        // Reading is skipped only when the same file was last loaded successfully; a failed file
        // is read again on every request.
        if (helpFile == loaded_ && loadedOk_)
            return;
        loaded_ = helpFile;
        // Cleared before reading, so a failed read leaves both lists empty beside the error text.
        tree_->clear();
        index_->clear();
        const auto document = readText(helpFile);
        loadedOk_ = document.has_value();
        if (!document) {
            setWindowTitle(QCoreApplication::translate("Help", "Help"));
            browser_->setPlainText(
                QCoreApplication::translate("Help", "Cannot open the help file %1.")
                    .arg(displayText(helpFile)));
            return;
        }
        browser_->setHtml(*document);

        HelpContents contents;
        if (const auto cnt = readText(helpContentsFile(helpFile)))
            contents = parseHelpContents(*cnt);
        // The contents file comes first; headings are used only when it is missing or yields no
        // entries.
        if (contents.contents.empty())
            contents.contents = contentsFromHeadings(*document);
        // Without index lines, the index lists every contents entry that has a target. The stable
        // sort keeps equal titles in contents order.
        if (contents.index.empty()) {
            for (const auto& e : contents.contents)
                if (!e.target.isEmpty())
                    contents.index.push_back({0, e.title, e.target});
            std::stable_sort(contents.index.begin(), contents.index.end(),
                             [](const HelpEntry& a, const HelpEntry& b) {
                                 return a.title.compare(b.title, Qt::CaseInsensitive) < 0;
                             });
        }
        // The contents file's title wins, else the document's own title.
        setWindowTitle(contents.title.isEmpty() ? browser_->documentTitle() : contents.title);

        // Each entry hangs below the nearest entry of a lower level before it.
        std::vector<QTreeWidgetItem*> parents;
        for (const auto& e : contents.contents) {
            // Trace for levels 1,2,3,2,1: the second entry hangs under the first, the third under
            // the second, and the fourth pops back to one parent and hangs under the first. The
            // fifth pops everything and becomes top-level. A jump from 1 to 3 hangs the level-3
            // entry under the level-1 one.
            while (!parents.empty() && static_cast<int>(parents.size()) >= e.level)
                parents.pop_back();
            auto* item =
                parents.empty() ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(parents.back());
            item->setText(0, e.title);
            item->setData(0, Qt::UserRole, e.target);
            parents.push_back(item);
        }
        tree_->expandAll();
        for (const auto& e : contents.index) {
            auto* item = new QListWidgetItem(e.title, index_);
            item->setData(Qt::UserRole, e.target);
        }
    }

    void showAnchor(const QString& anchor) {
        if (!anchor.isEmpty())
            browser_->scrollToAnchor(anchor);
    }

private:
    QTabWidget* tabs_;
    QTreeWidget* tree_;
    QListWidget* index_;
    QTextBrowser* browser_;
    std::string loaded_;
    bool loadedOk_ = false;
};

// A pop-up topic: a small frameless box that goes at a click or a key.
class HelpPopup : public QLabel {
public:
    // As a Qt popup, it closes when the user clicks outside it. Deleted on close, which clears
    // currentPopup.
    explicit HelpPopup(QWidget* owner) : QLabel(owner, Qt::Popup | Qt::FramelessWindowHint) {
        setObjectName(QStringLiteral("HelpPopup"));
        setAttribute(Qt::WA_DeleteOnClose);
        setAttribute(Qt::WA_QuitOnClose, false);
        setTextFormat(Qt::RichText);
        setWordWrap(true);
        setMargin(6);
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setForegroundRole(QPalette::ToolTipText);
        setBackgroundRole(QPalette::ToolTipBase);
        setAutoFillBackground(true);
        // With a fixed width and word wrap, adjustSize later changes only the height to fit the
        // text.
        setFixedWidth(320);
    }

protected:
    void mousePressEvent(QMouseEvent*) override { close(); }
    void keyPressEvent(QKeyEvent*) override { close(); }
};

// The pointer turns null once the window is deleted, for example along with its owner.
QPointer<HelpTopicsWindow>& topicsWindow() {
    static QPointer<HelpTopicsWindow> window;
    return window;
}

QPointer<HelpPopup>& currentPopup() {
    static QPointer<HelpPopup> popup;
    return popup;
}

} // namespace

std::string helpFileFor(const std::string& programDirectory) {
    // Beside the program as the list files are: only in a folder of the user's alone, and only a
    // file of the user's alone, whatever other spellings stand beside it.
    const std::string beside = programDirectory + "NIMBREL.HLP";
    // Order of search: the user's own copy beside the program, in any letter case, then the
    // installed copy passing the same test as reading, then a bare name for the window's error
    // message.
    const bool ownFolder = nimbrel::settings::programFolderHoldsOwnFiles(programDirectory);
    if (ownFolder) {
        if (std::string own = findNoCase(beside, nimbrel::settings::ownFile); !own.empty())
            return own;
    }
    // lexically_normal removes "." and ".." steps as text, without looking at the disk.
    const std::string installed =
        std::filesystem::path(programDirectory + NIMBREL_DATA_FROM_BIN "/NIMBREL.HLP")
            .lexically_normal()
            .string();
    if (std::string found = findNoCase(installed, trustedHelpFile); !found.empty())
        return found;
    // None to be had: a name as written, which the help window says it cannot open.
    return ownFolder && !fileExists(beside) ? beside : installed;
}

QString helpLinkTopic(const QUrl& link, const std::string& helpFile) {
    // Any scheme (http, file) or host, or a link without a fragment, is not a topic link.
    if (!link.scheme().isEmpty() || !link.host().isEmpty() || link.fragment().isEmpty())
        return {};
    // "#topic-3", or the help file's own name before it ("Nimbrel.hlp#topic-3").
    const QString path = link.path();
    // Example: with help file "/x/NIMBREL.HLP", "Nimbrel.hlp#topic-3" gives "topic-3",
    // "other.hlp#topic-3" gives nothing, and "#topic-3" gives "topic-3".
    if (!path.isEmpty() && (path.contains(QLatin1Char('/')) ||
                            !equalsNoCase(textBytes(path), extractFileName(helpFile))))
        return {};
    return link.fragment();
}

std::string programHelpFile() {
    // The help in the user's language is built into the program; English is the file.
    if (const QString language = userLanguage(); !language.isEmpty()) {
        // A resource path, so readText reads it from the program without the ownership test.
        const QString translated = QStringLiteral(":/help/%1/Nimbrel.hlp").arg(language);
        if (QFile::exists(translated))
            return textBytes(translated);
    }
    return helpFileFor(programDirectory());
}

std::string helpContentsFile(const std::string& helpFile) {
    const auto slash = helpFile.rfind('/');
    const auto dot = helpFile.rfind('.');
    // A dot only counts after the last slash: "/x/NIMBREL.HLP" gives "/x/NIMBREL.cnt", and
    // "/a.b/HELP" gives "/a.b/HELP.cnt".
    const bool hasExtension =
        dot != std::string::npos && (slash == std::string::npos || dot > slash);
    const std::string contents = (hasExtension ? helpFile.substr(0, dot) : helpFile) + ".cnt";
    // The help file's owner's, in whatever spelling.
    struct stat help {};
    // For a resource, or a help file that cannot be stat'd, the contents file is looked up by case
    // alone, without an owner test.
    if (helpFile.starts_with(':') || ::stat(helpFile.c_str(), &help) != 0)
        return resolveNoCase(contents);
    // Otherwise a spelling counts only when its owner is the help file's owner; with none, the
    // name as built is returned, and readText still applies its own test.
    const std::string found = findNoCase(contents, [&](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && st.st_uid == help.st_uid;
    });
    return found.empty() ? contents : found;
}

QWidget* showHelpTopics(QWidget* owner, const std::string& helpFile) {
    // The hook takes the request and no window is made, hence null.
    if (auto& hook = helpHook()) {
        hook({HelpRequest::Topics, helpFile, 0, 0, 0});
        return nullptr;
    }
    auto& window = topicsWindow();
    QWidget* ownerWindow = owner ? owner->window() : nullptr;
    // The single window is remade whenever the owner window differs. Deleting through the QPointer
    // nulls it, so the next test creates a new one.
    if (window && window->parentWidget() != ownerWindow)
        delete window.data();
    if (!window)
        window = new HelpTopicsWindow(ownerWindow);
    window->load(helpFile);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

void showHelpPopup(QWidget* owner, const std::string& helpFile, int context,
                   const QPoint& globalPos) {
    if (auto& hook = helpHook()) {
        hook({HelpRequest::Popup, helpFile, context, globalPos.x(), globalPos.y()});
        return;
    }
    // Closing deletes the old pop-up, since it deletes itself on close.
    if (auto& old = currentPopup())
        old->close();
    QString text;
    if (const auto document = readText(helpFile)) {
        text = helpTopicHtml(*document, context);
        // The file name is escaped because the pop-up shows rich text.
        if (text.isEmpty())
            text = QCoreApplication::translate("Help", "There is no help topic %1 in %2.")
                       .arg(context)
                       .arg(displayText(helpFile).toHtmlEscaped());
    } else {
        text = QCoreApplication::translate("Help", "Cannot open the help file %1.")
                   .arg(displayText(helpFile).toHtmlEscaped());
    }
    auto* popup = new HelpPopup(owner ? owner->window() : nullptr);
    popup->setText(text);
    popup->adjustSize();
    QPoint pos = globalPos;
    if (const QScreen* screen = QGuiApplication::screenAt(globalPos)) {
        const QRect area = screen->availableGeometry();
        // Clamped into the screen's free area. Example: area 0 to 1919, width 320, x 1800 gives
        // min(1800, 1600) = 1600. A pop-up wider than the area keeps its left edge at area.left().
        pos.setX(std::max(area.left(), std::min(pos.x(), area.right() + 1 - popup->width())));
        pos.setY(std::max(area.top(), std::min(pos.y(), area.bottom() + 1 - popup->height())));
    }
    popup->move(pos);
    popup->show();
    // Remembered so that the next pop-up closes this one.
    currentPopup() = popup;
}

void setHelpHook(HelpHook hook) {
    helpHook() = std::move(hook);
}

HelpContents parseHelpContents(const QString& text) {
    HelpContents result;
    // "2 Saving files=topic-3" gives level 2, title "Saving files", target "topic-3"; "1 Getting
    // started" is a heading without a target. A title cannot hold '='.
    static const QRegularExpression entry(QStringLiteral(R"(^(\d+)\s+([^=]*?)\s*(?:=\s*(\S+))?$)"));
    // "K save=topic-3" is an index entry, which must have a target.
    static const QRegularExpression keyword(QStringLiteral(R"(^K\s+([^=]*?)\s*=\s*(\S+)$)"));
    for (QString line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        // Tested before the entry pattern, without regard to letter case.
        if (line.startsWith(QLatin1String(":Base "), Qt::CaseInsensitive)) {
            result.base = line.mid(6).trimmed();
        } else if (line.startsWith(QLatin1String(":Title "), Qt::CaseInsensitive)) {
            result.title = line.mid(7).trimmed();
        } else if (const auto m = entry.match(line); m.hasMatch()) {
            bool ok = false;
            const int level = m.captured(1).toInt(&ok);
            // A level outside 1 to 9, one too large for an int, or an empty title drops the line
            // silently.
            if (ok && level >= 1 && level <= 9 && !m.captured(2).isEmpty())
                result.contents.push_back({level, m.captured(2), m.captured(3)});
        } else if (const auto k = keyword.match(line); k.hasMatch() && !k.captured(1).isEmpty()) {
            result.index.push_back({0, k.captured(1), k.captured(2)});
        }
    }
    // The index is always sorted by title; the contents keep file order.
    std::stable_sort(result.index.begin(), result.index.end(),
                     [](const HelpEntry& a, const HelpEntry& b) {
                         return a.title.compare(b.title, Qt::CaseInsensitive) < 0;
                     });
    return result;
}

QString helpTopicHtml(const QString& document, int context) {
    // Built per call, since the context differs. The quote after the number keeps "topic-3" from
    // matching "topic-31".
    const QRegularExpression own(QStringLiteral(R"(\bid\s*=\s*["']topic-%1["'])").arg(context),
                                 QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression anyTopic(QStringLiteral(R"(\bid\s*=\s*["']topic-\d+["'])"),
                                             QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bodyEnd(QStringLiteral("</body"),
                                            QRegularExpression::CaseInsensitiveOption);
    const auto m = own.match(document);
    if (!m.hasMatch())
        return {};
    // The topic starts at the '<' of the tag that carries the id.
    const qsizetype start = document.lastIndexOf(QLatin1Char('<'), m.capturedStart());
    if (start < 0)
        return {};
    qsizetype end = document.size();
    // It ends at the '<' of the next tag with any topic id, else before "</body", else at the
    // document's end. Example: `<h2 id="topic-3">A</h2><p>x</p><h2 id="topic-4">` gives `<h2
    // id="topic-3">A</h2><p>x</p>`.
    if (const auto next = anyTopic.match(document, m.capturedEnd()); next.hasMatch())
        end = document.lastIndexOf(QLatin1Char('<'), next.capturedStart());
    else if (const auto b = bodyEnd.match(document, m.capturedEnd()); b.hasMatch())
        end = b.capturedStart();
    return document.mid(start, end - start).trimmed();
}

} // namespace host
