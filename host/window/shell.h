#pragma once
// Desktop shell services: opening addresses, picking folders.

#include <QString>

#include <functional>
#include <optional>
#include <string>

class QUrl;
class QWidget;

namespace host {

// Opens a web address or a mailto: link with the desktop's handler; silent when there is none.
// Only such an address goes to the desktop (see desktopOpens): any other (a file, a program, a
// name relative to the current folder) is refused without a word. Tests install a hook that
// receives the addresses that would go instead.
void openUrl(const QString& url);
// True for the addresses the desktop is given: http:, https: and mailto:.
bool desktopOpens(const QUrl& url);
using UrlOpenHook = std::function<void(const QString& url)>;
void setUrlOpenHook(UrlOpenHook hook);

// The folder browser, opened at the user's home folder. Tests install an answerer (pick a path or
// cancel) instead of the dialog.
using FolderBrowserHook = std::function<std::optional<std::string>(const QString& title)>;
std::optional<std::string> browseForFolder(QWidget* owner, const QString& title);
void setFolderBrowserHook(FolderBrowserHook hook);

} // namespace host
