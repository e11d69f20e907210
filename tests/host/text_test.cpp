#include <host/base/text.h>

#include <gtest/gtest.h>

TEST(Text, CaseChangesOnlyAsciiLetters) {
    EXPECT_EQ(host::upperAscii("c:\\temp\xe9z"), "C:\\TEMP\xe9Z");
    EXPECT_EQ(host::lowerAscii("AUTO\xc9"), "auto\xc9");
    EXPECT_TRUE(host::equalsNoCase("/Data/Temp", "/data/TEMP"));
    EXPECT_FALSE(host::equalsNoCase("/data/temp", "/data/temp/"));
    EXPECT_LT(host::compareNoCase("/data/temp", "/Srv/Work"), 0);
}

// A path as a field of a line and as a JSON string: what can end the line, split the field or
// reach a terminal as a control is escaped, and so is every byte that is not well-formed UTF-8
// (overlong forms, surrogates, a cut sequence, a stray continuation byte); text stays as it is.
TEST(Text, PathsAreEscapedForLinesAndJson) {
    const struct {
        const char* what;
        std::string bytes;
        const char* line;
        const char* json;
    } cases[] = {
        {"plain", "/tmp/a b.tmp", "/tmp/a b.tmp", "\"/tmp/a b.tmp\""},
        {"backslash and quote", "a\\n\"", "a\\\\n\"", "\"a\\\\n\\\"\""},
        {"newline, tab, return", "x\n0\t/y\r", "x\\n0\\t/y\\x0d", "\"x\\n0\\t/y\\r\""},
        {"escape sequence and delete", "\x1b[2J\x7f", "\\x1b[2J\\x7f", "\"\\u001b[2J\x7f\""},
        {"a C1 control",
         "a\xc2\x9b"
         "b",
         "a\\xc2\\x9bb",
         "\"a\xc2\x9b"
         "b\""},
        {"text in UTF-8", "\xc3\xa9t\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80",
         "\xc3\xa9t\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80",
         "\"\xc3\xa9t\xc3\xa9 \xe4\xb8\xad \xf0\x9f\x98\x80\""},
        {"a byte of no sequence",
         "a\xff"
         "b",
         "a\\xffb", "\"a\\udcffb\""},
        {"a stray continuation byte", "\x80", "\\x80", "\"\\udc80\""},
        {"an overlong slash", "\xc0\xaf", "\\xc0\\xaf", "\"\\udcc0\\udcaf\""},
        {"a surrogate", "\xed\xa0\x80", "\\xed\\xa0\\x80", "\"\\udced\\udca0\\udc80\""},
        {"a sequence cut short", "\xe2\x82", "\\xe2\\x82", "\"\\udce2\\udc82\""},
        {"a NUL", std::string("a\0b", 3), "a\\x00b", "\"a\\u0000b\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string line = "0\t";
        host::appendLineField(line, c.bytes);
        EXPECT_EQ(line, std::string("0\t") + c.line);
        std::string json;
        host::appendJsonString(json, c.bytes);
        EXPECT_EQ(json, c.json);
    }
}
