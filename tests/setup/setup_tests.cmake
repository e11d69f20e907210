# Tests of the setup program (included from tests/CMakeLists.txt).

nimbrel_add_test(setup_logic_test LIBS nimbrel_setup_core SOURCES setup/setup_logic_test.cpp)

nimbrel_add_test(setup_windows_test LIBS nimbrel_setup nimbrel_window nimbrel_registry Qt6::Test
    SOURCES setup/setup_windows_test.cpp)

# The installation and uninstallation without a window, on a copy of the distribution folder.
nimbrel_add_test(installrun_test
    LIBS nimbrel_setup_core nimbrel_settings nimbrel_desktop nimbrel_registry nimbrel_fs
    SOURCES setup/installrun_test.cpp)
target_compile_definitions(installrun_test PRIVATE NIMBREL_DIST_DIR="${NIMBREL_DIST_DIR}")
add_dependencies(installrun_test dist)

# These work on a copy of the built distribution folder.
foreach(test setup_install_test setup_endtoend_test)
    nimbrel_add_test(${test} LIBS nimbrel_setup nimbrel_window nimbrel_registry nimbrel_fs Qt6::Test
        SOURCES setup/${test}.cpp)
    target_compile_definitions(${test} PRIVATE NIMBREL_DIST_DIR="${NIMBREL_DIST_DIR}")
    add_dependencies(${test} dist)
endforeach()

nimbrel_add_test(setup_program_test LIBS nimbrel_setup_core nimbrel_fs
    SOURCES setup/setup_program_test.cpp)
target_compile_definitions(setup_program_test PRIVATE
    NIMBREL_DIST_DIR="${NIMBREL_DIST_DIR}"
    NIMBREL_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    NIMBREL_CLEANER_PROGRAM="$<TARGET_FILE:Nimbrel>"
    NIMBREL_SETUP_PROGRAM="$<TARGET_FILE:setup>")
add_dependencies(setup_program_test dist)
