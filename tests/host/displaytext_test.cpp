// Bytes shown as text and read back: what the windows show for a name and which bytes they give
// back for what the user left or typed.
#include <host/language/displaytext.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// displayText decodes UTF-8, puts U+FFFD for each byte that is not UTF-8, keeps a zero byte as a
// character, and gives a null QString for no bytes.
TEST(DisplayText, ShowsUtf8AndMarksOtherBytes) {
    const struct {
        const char* what;
        std::string bytes;
        QString shown;
    } cases[] = {
        {"plain", "/home/u/cache", QStringLiteral("/home/u/cache")},
        {"UTF-8", "/srv/caf\xc3\xa9", QStringLiteral("/srv/caf\u00e9")},
        {"a byte that is not UTF-8", "/srv/caf\xe9", QStringLiteral("/srv/caf\ufffd")},
        {"a zero byte is a character", std::string("a\0b", 3),
         QString(QStringLiteral("a%1b")).arg(QChar(u'\0'))},
        {"empty", "", QString()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host::displayText(c.bytes), c.shown);
    }
    // Text back to bytes is plain UTF-8 encoding.
    EXPECT_EQ(host::textBytes(QStringLiteral("caf\u00e9")), "caf\xc3\xa9");
}

TEST(DisplayText, KeptBytesComeBackWhileTheTextStillShowsThem) {
    const struct {
        const char* what;
        std::string kept;
        QString shown;
        std::string bytes;
    } cases[] = {
        {"not UTF-8, left as shown", "/srv/caf\xe9", host::displayText("/srv/caf\xe9"),
         "/srv/caf\xe9"},
        {"not UTF-8, changed", "/srv/caf\xe9", QStringLiteral("/srv/caf\u00e9"),
         "/srv/caf\xc3\xa9"},
        {"UTF-8, left as shown", "/srv/caf\xc3\xa9", QStringLiteral("/srv/caf\u00e9"),
         "/srv/caf\xc3\xa9"},
        {"typed over", "/srv/caf\xe9", QStringLiteral("/opt/x"), "/opt/x"},
        {"cleared", "/srv/caf\xe9", QString(), ""},
        {"nothing kept", "", QStringLiteral("/opt/x"), "/opt/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(host::keptBytes(c.shown, c.kept), c.bytes);
    }
}

} // namespace
