// Test entry: a QApplication on the offscreen platform, so window tests need no display.
//
// Tests run in the language of the sources (the C.UTF-8 locale, which shows the source texts),
// whatever the language of the user who runs them (and so do the programs they start). An
// argument "--env=NAME=VALUE" sets an environment variable before anything else reads it,
// "--env=NAME=" removes it: ctest starts a run in another language or at another scale factor
// this way.
#include <QApplication>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <string_view>

int main(int argc, char** argv) {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
        unsetenv(name);
    setenv("LANG", "C.UTF-8", 1);
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (!arg.starts_with("--env=")) {
            argv[kept++] = argv[i];
            continue;
        }
        const std::string setting(arg.substr(6));
        const auto equals = setting.find('=');
        const std::string name = setting.substr(0, equals);
        const std::string value = equals == std::string::npos ? "" : setting.substr(equals + 1);
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    argc = kept;
    argv[argc] = nullptr;

    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
