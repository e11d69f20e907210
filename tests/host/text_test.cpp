#include <host/base/text.h>

#include <gtest/gtest.h>

TEST(Text, CaseChangesOnlyAsciiLetters) {
    EXPECT_EQ(host::upperAscii("c:\\temp\xe9z"), "C:\\TEMP\xe9Z");
    EXPECT_EQ(host::lowerAscii("AUTO\xc9"), "auto\xc9");
    EXPECT_TRUE(host::equalsNoCase("/Data/Temp", "/data/TEMP"));
    EXPECT_FALSE(host::equalsNoCase("/data/temp", "/data/temp/"));
    EXPECT_LT(host::compareNoCase("/data/temp", "/Srv/Work"), 0);
}
