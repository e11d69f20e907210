/*
 * Turns kept bytes into shown UTF-8 text and back, returning the original bytes while the shown
 * text is unchanged.
 */
#include "displaytext.h"

#include <QByteArray>

namespace host {

QString displayText(std::string_view bytes) {
    return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::string textBytes(const QString& text) {
    return text.toUtf8().toStdString();
}

std::string keptBytes(const QString& shown, const std::string& kept) {
    // Unchanged text returns `kept` itself, because replacement characters shown for invalid bytes
    // would not convert back to them.
    if (shown == displayText(kept))
        return kept;
    return textBytes(shown);
}

} // namespace host
