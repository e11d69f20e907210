#pragma once
// Desktop shell services: opening addresses, picking folders, help.

#include <QString>

#include <functional>
#include <optional>
#include <string>

class QWidget;
class QPoint;

namespace host {

// Opens a web address or a mailto: link with the desktop's handler; silent when there is none.
void openUrl(const QString& url);

// The folder browser. Tests install an answerer (pick a path or cancel) instead of the dialog.
using FolderBrowserHook = std::function<std::optional<std::string>(const QString& title)>;
std::optional<std::string> browseForFolder(QWidget* owner, const QString& title);
void setFolderBrowserHook(FolderBrowserHook hook);

// Help: the help file is an HTML document whose topics are anchors "topic-N". The topics window
// shows the contents (from the contents file beside it) and index next to the text.
void showHelpTopics(QWidget* owner, const std::string& helpFile);
void showHelpPopup(QWidget* owner, const std::string& helpFile, int context, const QPoint& globalPos);
// Tests observe help requests instead of windows.
struct HelpRequest {
    enum Kind { Topics, Popup } kind;
    std::string helpFile;
    int context = 0;
    int x = 0, y = 0;
};
using HelpHook = std::function<void(const HelpRequest&)>;
void setHelpHook(HelpHook hook);

} // namespace host
