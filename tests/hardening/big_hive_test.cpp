// A registry hive with a great many values in one key (300,000 in the normal run, 1,000,000 in
// the long one): it loads, every value reads back by its name in any letter case, and a change
// is written back with every value kept. Loading and looking up take time in proportion to the
// values; an alarm ends the test program instead of letting a load that never ends hang the run
// (registry_bench prints the times).

#include "harness.h"

#include <host/fs/atomicwrite.h>
#include <host/registry/hive.h>
#include <host/registry/registry.h>
#include <support/sandbox.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

using testsupport::Sandbox;

namespace {

std::string valueName(long i) {
    char name[32];
    std::snprintf(name, sizeof name, "Value%07ld", i);
    return name;
}

TEST(BigHive, AMillionValuesInOneKeyLoadReadBackAndSave) {
    const long values = hardening::pick(300'000L, 1'000'000L);
    Sandbox sb;
    const std::string hive = host::Registry::hivePath(host::RootKey::LocalMachine);
    std::filesystem::create_directories(std::filesystem::path(hive).parent_path());
    std::string text = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\Software\\Big]\n";
    char line[64];
    for (long i = 0; i < values; ++i) {
        std::snprintf(line, sizeof line, "\"%s\"=dword:%08lx\n", valueName(i).c_str(), i);
        text += line;
    }
    host::writeFileAtomically(hive, text);

    ::alarm(120);
    {
        host::Registry reg(host::RootKey::LocalMachine);
        ASSERT_TRUE(reg.openKey("\\Software\\Big", false));
        long wrong = 0;
        for (long i = 0; i < values; ++i) {
            std::string name = valueName(i);
            if (i % 2)
                name[0] = 'v'; // names compare without regard to letter case
            wrong += reg.readInteger(name) != i;
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(reg.valueNames().size(), static_cast<size_t>(values));
        reg.writeInteger("VALUE0000000", -1);
        reg.writeInteger("Added", 7);
    }
    // What is on disk now, parsed afresh.
    host::hive::ParseError error;
    std::ifstream in(hive, std::ios::binary);
    const std::string saved{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const auto tree = host::hive::parse(saved, "HKEY_LOCAL_MACHINE", error);
    ASSERT_TRUE(tree) << error.message;
    const host::hive::Key* key = host::hive::find(*tree, {"Software", "Big"});
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->values.size(), static_cast<size_t>(values + 1));
    EXPECT_EQ(key->values.front().name, "Value0000000") << "the stored name keeps its case";
    EXPECT_EQ(key->value("value0000000")->number, 0xffffffffu);
    EXPECT_EQ(key->value(valueName(values - 1))->number, static_cast<std::uint32_t>(values - 1));
    EXPECT_EQ(key->value("added")->number, 7u);
    ::alarm(0);
    std::printf("[ figures ] %ld values in one key loaded, read back and saved\n", values);
}

} // namespace
