// The rules around the settings key: the cleaned-total display and the kilobyte sum.
#include <host/storage/settings.h>

#include <gtest/gtest.h>

#include <limits>

namespace {

using nimbrel::settings::addKilobytes;
using nimbrel::settings::formatCleanedTotal;

TEST(CleanedTotal, ShowsMegabytesCutToOneDecimal) {
    const struct {
        std::int32_t kilobytes;
        const char* shown;
    } cases[] = {
        {0, "0MB"},
        {99, "0MB"},
        {100, "0.1MB"},
        {150, "0.1MB"},
        {199, "0.1MB"},
        {1000, "1MB"},
        {1999, "1.9MB"},
        {12345, "12.3MB"},
        {12048, "12MB"},
        {1000000, "1000MB"},
        {123456789, "123456.7MB"},
        {2147483647, "2147483.6MB"},
        {-150, "-0.1MB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatCleanedTotal(c.kilobytes, "."), c.shown) << c.kilobytes;
}

TEST(CleanedTotal, UsesTheGivenDecimalSeparator) {
    EXPECT_EQ(formatCleanedTotal(1999, ","), "1,9MB");
    EXPECT_EQ(formatCleanedTotal(1000, ","), "1MB"); // a whole value shows no separator
    EXPECT_EQ(formatCleanedTotal(-150, ","), "-0,1MB");
}

TEST(CleanedTotal, SumStopsAtTheLimitInsteadOfWrapping) {
    constexpr std::int32_t max = std::numeric_limits<std::int32_t>::max();
    constexpr std::int32_t min = std::numeric_limits<std::int32_t>::min();
    const struct {
        std::int32_t total, added, sum;
    } cases[] = {
        {10000, 2048, 12048}, {0, 0, 0},     {max - 1, 1, max}, {max - 1, 2, max},
        {max, max, max},      {max, 0, max}, {-5, 3, -2},       {min, -1, min},
    };
    for (const auto& c : cases)
        EXPECT_EQ(addKilobytes(c.total, c.added), c.sum) << c.total << " + " << c.added;
}

TEST(StartupCommand, QuotesTheProgramPath) {
    EXPECT_EQ(nimbrel::settings::startupCommand("/opt/my apps/Nimbrel"),
              "\"/opt/my apps/Nimbrel\" auto");
}

} // namespace
