#include "shell.h"

#include <host/fs/paths.h>
#include <host/language/displaytext.h>

#include <QDesktopServices>
#include <QFileDialog>
#include <QUrl>

namespace host {

namespace {

UrlOpenHook& urlHook() {
    static UrlOpenHook hook;
    return hook;
}
FolderBrowserHook& folderHook() {
    static FolderBrowserHook hook;
    return hook;
}

} // namespace

bool desktopOpens(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
                             scheme == QLatin1String("mailto"));
}

void openUrl(const QString& url) {
    const QUrl address(url, QUrl::TolerantMode);
    // The desktop opens whatever it is given, a file or a program too: it gets addresses alone.
    if (!desktopOpens(address))
        return;
    if (auto& hook = urlHook()) {
        hook(url);
        return;
    }
    // No handler for the address: nothing happens and nothing is said.
    QDesktopServices::openUrl(address);
}

void setUrlOpenHook(UrlOpenHook hook) {
    urlHook() = std::move(hook);
}

std::optional<std::string> browseForFolder(QWidget* owner, const QString& title) {
    if (auto& hook = folderHook())
        return hook(title);
    // The browser starts at the user's home folder, never at the process's current directory
    // (which a purge leaves wherever it last worked).
    const QString dir =
        QFileDialog::getExistingDirectory(owner, title, displayText(homeDirectory()));
    if (dir.isEmpty())
        return std::nullopt;
    return textBytes(dir);
}

void setFolderBrowserHook(FolderBrowserHook hook) {
    folderHook() = std::move(hook);
}

} // namespace host
