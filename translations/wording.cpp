// The English catalogue's helper, run by the build and by update_translations:
//
//   nimbrel_wording fill CATALOGUE
//       Gives each new text of the catalogue (a message lupdate added, still without a
//       translation) its source text as translation, so that the English catalogue is complete
//       once lupdate has run, and lists the texts left for a person: the plural texts (English
//       needs "%n file" and "%n files") and those lupdate pre-filled from a similar old text.
//       A text whose source wording is not this desktop's is then mended by hand.
//
//   nimbrel_wording apply [--html] CATALOGUE INPUT OUTPUT
//       Writes INPUT to OUTPUT with every text that the catalogue words differently (a caption
//       such as "Windows &Temp directory" made "&Temporary folder") replaced by its wording,
//       access keys left out; a text may break across lines in INPUT. With --html, INPUT is HTML
//       and the texts are matched and written escaped. The English help is made this way from
//       the source help, so that it names the controls as the English window does.
//
// Exit status 0, or 1 with a message on standard error.

#include <QCoreApplication>
#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace {

struct Failure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Failure(QStringLiteral("%1: %2").arg(path, file.errorString()).toStdString());
}

struct Message {
    QString source;
    QString translation; // empty for a plural text
    bool numerus = false;
    bool finished = true;
};

std::vector<Message> readCatalogue(const QString& path) {
    const QByteArray bytes = readFile(path);
    QXmlStreamReader xml(bytes);
    std::vector<Message> messages;
    Message m;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("message")) {
            messages.push_back(m);
        } else if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("message")) {
                m = Message{};
                m.numerus = xml.attributes().value("numerus") == QLatin1String("yes");
            } else if (xml.name() == QLatin1String("source")) {
                m.source = xml.readElementText();
            } else if (xml.name() == QLatin1String("translation")) {
                m.finished = xml.attributes().value("type").isEmpty();
                if (!m.numerus)
                    m.translation = xml.readElementText();
            }
        }
    }
    if (xml.hasError())
        throw Failure(QStringLiteral("%1, line %2: %3")
                          .arg(path)
                          .arg(xml.lineNumber())
                          .arg(xml.errorString())
                          .toStdString());
    return messages;
}

// A caption as it reads: without its access key ("&Temp" is "Temp", "&&" is "&") and the
// blanks around it.
QString asRead(QString text) {
    text.replace(QRegularExpression(QStringLiteral("&(.)")), QStringLiteral("\\1"));
    return text.trimmed();
}

int fill(const QString& path) {
    QString text = QString::fromUtf8(readFile(path));
    // A new text: its source, then a translation lupdate left empty and unfinished.
    static const QRegularExpression added(
        QStringLiteral("(<source>((?:(?!</source>).)*)</source>\\s*<translation) "
                       "type=\"unfinished\"></translation>"),
        QRegularExpression::DotMatchesEverythingOption);
    int filled = 0;
    QString out;
    qsizetype from = 0;
    for (auto it = added.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(text).mid(from, match.capturedStart() - from);
        out += match.captured(1) + QLatin1Char('>') + match.captured(2) +
               QStringLiteral("</translation>");
        from = match.capturedEnd();
        ++filled;
    }
    out += QStringView(text).mid(from);
    if (filled > 0)
        writeFile(path, out.toUtf8());
    std::printf("%s: %d new texts take their source text\n", qPrintable(path), filled);

    int left = 0;
    for (const Message& m : readCatalogue(path)) {
        if (m.finished)
            continue;
        if (left++ == 0)
            std::printf("Still to write in %s (then remove type=\"unfinished\"):\n",
                        qPrintable(path));
        std::printf("  %s%s\n", qPrintable(m.source),
                    m.numerus ? "  (a form for 1, one for more)" : "");
    }
    return 0;
}

int apply(bool html, const QString& catalogue, const QString& input, const QString& output) {
    auto escaped = [html](const QString& s) { return html ? s.toHtmlEscaped() : s; };
    std::vector<std::pair<QString, QString>> changed;
    for (const Message& m : readCatalogue(catalogue)) {
        if (m.numerus || !m.finished)
            continue;
        const QString from = asRead(m.source);
        const QString to = asRead(m.translation);
        // A text with placeholders is filled in by the program, never written out whole.
        static const QRegularExpression placeholder(QStringLiteral("%[1-9n]"));
        if (from.isEmpty() || from == to || from.contains(placeholder))
            continue;
        changed.emplace_back(escaped(from), escaped(to));
    }
    // One pass over the text, so that a wording is never replaced again; where two texts match
    // at one place, the longer one is replaced.
    std::stable_sort(changed.begin(), changed.end(),
                     [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
    QStringList alternatives;
    for (const auto& [from, to] : changed) {
        QStringList words = from.split(QRegularExpression(QStringLiteral("\\s+")));
        for (QString& w : words)
            w = QRegularExpression::escape(w);
        alternatives << QLatin1Char('(') + words.join(QStringLiteral("\\s+")) + QLatin1Char(')');
    }
    QString text = QString::fromUtf8(readFile(input));
    if (!changed.empty()) {
        const QRegularExpression texts(QStringLiteral("(?<!\\w)(?:") +
                                       alternatives.join(QLatin1Char('|')) +
                                       QStringLiteral(")(?!\\w)"));
        QString out;
        qsizetype from = 0;
        for (auto it = texts.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            int which = 1;
            while (match.capturedStart(which) < 0)
                ++which;
            out += QStringView(text).mid(from, match.capturedStart() - from);
            out += changed[static_cast<std::size_t>(which - 1)].second;
            from = match.capturedEnd();
        }
        out += QStringView(text).mid(from);
        text = out;
    }
    writeFile(output, text.toUtf8());
    return 0;
}

int usage() {
    std::fputs("Usage: nimbrel_wording fill CATALOGUE\n"
               "       nimbrel_wording apply [--html] CATALOGUE INPUT OUTPUT\n",
               stderr);
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    try {
        if (args.size() == 2 && args[0] == QLatin1String("fill"))
            return fill(args[1]);
        if (!args.isEmpty() && args[0] == QLatin1String("apply")) {
            args.removeFirst();
            const bool html = !args.isEmpty() && args[0] == QLatin1String("--html");
            if (html)
                args.removeFirst();
            if (args.size() == 3)
                return apply(html, args[0], args[1], args[2]);
        }
        return usage();
    } catch (const Failure& failure) {
        std::fprintf(stderr, "nimbrel_wording: %s\n", failure.what());
        return 1;
    }
}
