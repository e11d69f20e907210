/*
 * Tests the text form of a hive: serialize writes a Key tree as REGEDIT4 text, one bracketed
 * section per key path under the given root name, and parse reads such text back, filling
 * ParseError with a line and message when it fails. The cases pin the exact output, a byte-exact
 * round trip, lenient reading of hand-edited text, the line blamed for each error, path splitting,
 * and stability under random damage.
 */
#include <host/registry/hive.h>

#include <gtest/gtest.h>

using host::ValueType;
using host::hive::Key;
using host::hive::parse;
using host::hive::ParseError;
using host::hive::serialize;
using host::hive::Value;

using namespace std::string_literals;

namespace {

// Leaves type at the Value default, which the expected output below shows being written as a
// quoted string.
Value str(std::string name, std::string data) {
    Value v;
    v.name = std::move(name);
    v.data = std::move(data);
    return v;
}

// Values and subkeys are compared by position, so a parse that reordered them fails. The size
// ASSERTs return from this call only, which keeps the loops from indexing past the shorter list
// while sibling keys are still compared.
void expectSame(const Key& a, const Key& b) {
    EXPECT_EQ(a.name, b.name);
    ASSERT_EQ(a.values.size(), b.values.size()) << a.name;
    for (size_t i = 0; i < a.values.size(); ++i) {
        EXPECT_EQ(a.values[i].name, b.values[i].name);
        EXPECT_EQ(a.values[i].type, b.values[i].type);
        EXPECT_EQ(a.values[i].data, b.values[i].data);
        EXPECT_EQ(a.values[i].number, b.values[i].number);
        EXPECT_EQ(a.values[i].hexKind, b.values[i].hexKind);
    }
    ASSERT_EQ(a.subkeys.size(), b.subkeys.size()) << a.name;
    for (size_t i = 0; i < a.subkeys.size(); ++i)
        expectSame(a.subkeys[i], b.subkeys[i]);
}

} // namespace

TEST(Hive, WritesTheRegistryEditorFormat) {
    // The root has no values, so no section is written for it, while each empty key between it and
    // the last one still gets its own.
    Key root{"HKEY_LOCAL_MACHINE", {}, {}};
    Key& k = root.addSubkey("Software").addSubkey("Brelund").addSubkey("Nimbrel");
    // Each backslash in the data comes out doubled and each quote preceded by a backslash.
    k.setValue(str("InstallDir", "C:\\Program Files\\\"Nim\"\\"));
    Value n;
    n.name = "Cleaned";
    n.type = ValueType::Integer;
    n.number = 42;
    k.setValue(n);
    Value b;
    b.name = "Blob";
    b.type = ValueType::Binary;
    // The explicit length keeps the NUL byte, which is written as hex:2a,00.
    b.data = std::string("\x2a\x00", 2);
    k.setValue(b);
    EXPECT_EQ(serialize(root, "HKEY_LOCAL_MACHINE"),
              "REGEDIT4\n"
              "\n[HKEY_LOCAL_MACHINE\\Software]\n"
              "\n[HKEY_LOCAL_MACHINE\\Software\\Brelund]\n"
              "\n[HKEY_LOCAL_MACHINE\\Software\\Brelund\\Nimbrel]\n"
              "\"InstallDir\"=\"C:\\\\Program Files\\\\\\\"Nim\\\"\\\\\"\n"
              "\"Cleaned\"=dword:0000002a\n"
              "\"Blob\"=hex:2a,00\n");
}

// The tree holds what the format must escape: names with NUL, line breaks, brackets, quotes and
// non-ASCII bytes, all 256 byte values as both string and binary data, empty data, a trailing
// backslash, and keys without values.
TEST(Hive, OddBytesSurviveTheRoundTrip) {
    std::string all;
    for (int i = 0; i < 256; ++i)
        all += static_cast<char>(i);
    Key root{"HKEY_CURRENT_USER", {}, {}};
    root.setValue(str("", "default value at the root"));
    // The s suffix keeps the whole literal; a plain char pointer would end the name at the
    // embedded NUL.
    Key& k = root.addSubkey("odd \xff\xfe name ] [ \" = ;\0x"s);
    k.setValue(str("line\nbreak \"quoted\" back\\slash\r\n\0nul"s, all));
    k.setValue(str("empty", ""));
    k.setValue(str("ends in backslash\\", "C:\\"));
    Value neg;
    neg.name = "negative";
    neg.type = ValueType::Integer;
    // The largest 32-bit number must come back unchanged, not negative or truncated.
    neg.number = 0xffffffffu;
    k.setValue(neg);
    Value bin;
    bin.name = "all bytes";
    bin.type = ValueType::Binary;
    bin.data = all;
    k.setValue(bin);
    Value expand;
    expand.name = "expand";
    expand.type = ValueType::Binary;
    expand.hexKind = 2;
    expand.data = "%TEMP%\0"s;
    k.setValue(expand);
    Value emptyBin;
    emptyBin.name = "no bytes";
    emptyBin.type = ValueType::Binary;
    k.setValue(emptyBin);
    k.addSubkey("child").addSubkey("grandchild");
    root.addSubkey("second");

    const std::string text = serialize(root, "HKEY_CURRENT_USER");
    ParseError err;
    auto back = parse(text, "HKEY_CURRENT_USER", err);
    ASSERT_TRUE(back) << err.line << ": " << err.message;
    expectSame(root, *back);
    // Serializing the parsed tree must give the first text again, so one tree has only one text.
    EXPECT_EQ(serialize(*back, "HKEY_CURRENT_USER"), text);
}

// Text as other writers produce it: a UTF-8 byte order mark, CR LF endings, a comment, a
// lower-case root, spaces around "=", a dword without leading zeros, a continued hex list, @ for
// the default value and a repeated name.
TEST(Hive, ReadsWhatPeopleAndOtherToolsWrite) {
    const std::string text = "\xEF\xBB\xBFREGEDIT4\r\n"
                             "\r\n"
                             "; a comment\r\n"
                             "[hkey_local_machine\\SOFTWARE\\Test]\r\n"
                             "  \"A\" = \"x\"  \r\n"
                             "\"B\"=dword:2A\r\n"
                             "\"C\"=hex:01,02,\\\r\n"
                             "   03\r\n"
                             "@=\"default\"\r\n"
                             "\"A\"=\"later wins\"\r\n";
    ParseError err;
    auto root = parse(text, "HKEY_LOCAL_MACHINE", err);
    ASSERT_TRUE(root) << err.line << ": " << err.message;
    // find ignores case; the key keeps the case written in the text.
    const Key* k = host::hive::find(*root, {"software", "test"});
    ASSERT_TRUE(k);
    EXPECT_EQ(k->name, "Test");
    // Four values, not five: the second "A" replaces the first.
    ASSERT_EQ(k->values.size(), 4u);
    EXPECT_EQ(k->value("a")->data, "later wins");
    EXPECT_EQ(k->value("b")->number, 42u);
    // The trailing backslash joins 01,02, and 03 into three bytes.
    EXPECT_EQ(k->value("c")->data, "\x01\x02\x03");
    EXPECT_EQ(k->value("")->data, "default");
}

TEST(Hive, MalformedTextNamesTheLine) {
    struct Case {
        const char* text;
        int line;
    };
    const Case cases[] = {
        {"", 1},
        {"Windows Registry Editor Version 5.00\n", 1},
        {"REGEDIT4\n\"a\"=\"value before any key\"\n", 2},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A\n", 2},
        {"REGEDIT4\n[HKEY_CURRENT_USER\\A]\n", 2},
        {"REGEDIT4\n[-HKEY_LOCAL_MACHINE\\A]\n", 2},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=bogus\n", 3},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:123456789\n", 3},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=dword:\n", 3},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=\"ok\" trailing\n", 3},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\n\"x\"=\"never\nclosed\n", 4},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\" \"y\"\n", 3},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\ngarbage\n", 3},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=hex:01,\\ 02\n", 3},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=hex(fe000000):01\n", 3},
        {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\A]\n\"x\"=hex(123456789):01\n", 3},
    };
    for (const auto& c : cases) {
        ParseError err;
        EXPECT_FALSE(parse(c.text, "HKEY_LOCAL_MACHINE", err)) << c.text;
        EXPECT_EQ(err.line, c.line) << c.text;
        EXPECT_FALSE(err.message.empty());
    }
}

// Leading, trailing and doubled backslashes give no empty parts, so an empty path or a lone
// backslash gives none at all.
TEST(Hive, PathsSplitOnBackslashesIgnoringEmptyParts) {
    using V = std::vector<std::string>;
    EXPECT_EQ(host::hive::splitPath("\\Software\\Brelund\\"), (V{"Software", "Brelund"}));
    EXPECT_EQ(host::hive::splitPath("a\\\\b"), (V{"a", "b"}));
    EXPECT_EQ(host::hive::splitPath(""), V{});
    EXPECT_EQ(host::hive::splitPath("\\"), V{});
}

// Each of 3000 rounds makes one to four random edits to good text; accepted text must reach a
// fixed point after one serialize, and refused text must name a line of at least 1.
TEST(Hive, DamagedTextNeverCrashesAndWhatParsesIsStable) {
    Key root{"HKEY_LOCAL_MACHINE", {}, {}};
    Key& k = root.addSubkey("Software").addSubkey("Brelund").addSubkey("Nimbrel");
    k.setValue(str("InstallDir", "/opt/\"Nim\"\\brel/"));
    Value n;
    n.name = "Cleaned";
    n.type = ValueType::Integer;
    n.number = 12048;
    k.setValue(n);
    Value b;
    b.name = "Blob";
    b.type = ValueType::Binary;
    b.data = std::string(60, '\x7f');
    k.setValue(b);
    const std::string good = serialize(root, "HKEY_LOCAL_MACHINE");
    const std::string alphabet = "[]\\\"=@:,;\r\n -hexdword(2)0aZ\xff";
    unsigned seed = 7;
    // A linear congruential generator with a fixed seed, so every run tries the same damaged
    // texts; each call yields 15 bits.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
    for (int round = 0; round < 3000; ++round) {
        std::string text = good;
        for (int edits = 1 + static_cast<int>(next() % 4); edits > 0; --edits) {
            // The text is never empty here, since an emptied text is refilled below, so the modulo
            // is always defined.
            const size_t at = next() % text.size();
            switch (next() % 3) {
            case 0:
                text[at] = alphabet[next() % alphabet.size()];
                break;
            case 1:
                text.insert(at, 1, alphabet[next() % alphabet.size()]);
                break;
            default:
                text.erase(at, 1 + next() % 8);
            }
            if (text.empty())
                text = "R";
        }
        ParseError err;
        if (auto parsed = parse(text, "HKEY_LOCAL_MACHINE", err)) {
            const std::string once = serialize(*parsed, "HKEY_LOCAL_MACHINE");
            auto again = parse(once, "HKEY_LOCAL_MACHINE", err);
            ASSERT_TRUE(again) << text;
            EXPECT_EQ(serialize(*again, "HKEY_LOCAL_MACHINE"), once) << text;
        } else {
            EXPECT_GE(err.line, 1);
        }
    }
}
