#pragma once
// The program's help: an HTML help file shown in a topics window and as pop-ups.

#include <QString>

#include <functional>
#include <string>
#include <vector>

class QPoint;
class QUrl;
class QWidget;

namespace host {

// The program's help file. In a language other than English, the help in that language that the
// program has built in (":/help/<language>/Nimbrel.hlp" with its contents file beside it), when
// it has one. Otherwise "NIMBREL.HLP" in the program's directory, matched without regard to
// letter case ("Nimbrel.hlp" is found), under the rule of the list files beside the program
// (nimbrel::settings::programFolderHoldsOwnFiles and ownFile): only in a folder that is the
// user's alone, and only a file that is, the name as written first, and a spelling that belongs
// to another user never stands in for one of the user's own. Else, as for an installed program
// (bin/nimbrel), the one in its data folder (share/nimbrel/), belonging to the user or to root
// and writable by no one else. When neither is to be had, the name as written (beside the
// program, or in the data folder), which the help window says it cannot open.
//
// The help window reads a help file or a contents file only when it belongs to the user or to
// root and no one else may write it.
std::string programHelpFile();
std::string helpFileFor(const std::string& programDirectory); // ends with "/"

// The links of a help page: a web or mail address (host::desktopOpens) goes to the desktop; a
// link to a place in the help itself ("#topic-3", or "Nimbrel.hlp#topic-3" naming the help
// file as it is called) is followed in the help window: this gives its anchor. Every other link
// gives "" and is refused.
QString helpLinkTopic(const QUrl& link, const std::string& helpFile);

// Help: the help file is an HTML document whose topics are anchors "topic-N". The topics window
// shows the contents (from the contents file beside it) and index next to the text. Returns the
// window (null while a help hook is installed).
QWidget* showHelpTopics(QWidget* owner, const std::string& helpFile);
void showHelpPopup(QWidget* owner, const std::string& helpFile, int context,
                   const QPoint& globalPos);
// Tests observe help requests instead of windows.
struct HelpRequest {
    enum Kind { Topics, Popup } kind;
    std::string helpFile;
    int context = 0;
    int x = 0, y = 0;
};
using HelpHook = std::function<void(const HelpRequest&)>;
void setHelpHook(HelpHook hook);

// The contents file beside the help file (same name, extension ".cnt"), a text file of lines:
//   :Base Nimbrel.hlp          the help file it describes
//   :Title Nimbrel Help        the topics window's title
//   1 Heading                  a contents heading (a book) at level 1
//   2 Some topic=topic-3       a contents entry at level 2 that opens the anchor topic-3
//   K keyword=topic-3          an index keyword
// Lines starting with ";" and blank lines are ignored, as are lines of any other form.
struct HelpEntry {
    int level = 1;  // contents level (1 = top); 0 for index keywords
    QString title;  // text shown
    QString target; // anchor in the help file; empty for a heading
};
struct HelpContents {
    QString base;
    QString title;
    std::vector<HelpEntry> contents; // in file order
    std::vector<HelpEntry> index;    // sorted by keyword, letter case ignored
};
HelpContents parseHelpContents(const QString& text);

// The HTML of topic `context` of a help document: from the element with id="topic-N" up to the
// next element whose id starts a topic. Empty when the document has no such topic.
QString helpTopicHtml(const QString& document, int context);

// The contents file that goes with a help file: the same path with the extension ".cnt"
// (matched without regard to letter case when it does not exist as written).
std::string helpContentsFile(const std::string& helpFile);

} // namespace host
