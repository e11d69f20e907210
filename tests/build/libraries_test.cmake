# The rules of cmake/libraries.cmake on small projects: a library that links more Qt than its
# level allows fails the configure, naming the chain of links; a header of a library that a
# target does not link does not compile there; a layered project builds. Qt is stood in for by
# imported targets of Qt's names that link as Qt's do.
#
#   cmake -DTOP=<sources> -DWORK=<scratch folder> [-DGENERATOR=<generator>]
#         [-DCXX=<compiler>] -P libraries_test.cmake

cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE ${WORK})

# One library a folder: <name>/<name>.h and <name>/<name>.cpp, which includes the headers named.
set(header [[
cmake_minimum_required(VERSION 3.25)
project(libraries_case CXX)
include(@TOP@/cmake/libraries.cmake)
add_library(Qt6::Platform INTERFACE IMPORTED)
add_library(Qt6::Core INTERFACE IMPORTED)
set_target_properties(Qt6::Core PROPERTIES INTERFACE_LINK_LIBRARIES Qt6::Platform)
add_library(Qt6::Gui INTERFACE IMPORTED)
set_target_properties(Qt6::Gui PROPERTIES INTERFACE_LINK_LIBRARIES Qt6::Core)
add_library(Qt6::Widgets INTERFACE IMPORTED)
set_target_properties(Qt6::Widgets PROPERTIES INTERFACE_LINK_LIBRARIES "Qt6::Core;Qt6::Gui")
function(folder name)
    file(WRITE ${CMAKE_CURRENT_SOURCE_DIR}/${name}/${name}.h "int ${name}();\n")
    set(body "")
    foreach(include IN LISTS ARGN)
        string(APPEND body "#include <${include}>\n")
    endforeach()
    string(APPEND body "int ${name}() { return 1; }\n")
    file(WRITE ${CMAKE_CURRENT_SOURCE_DIR}/${name}/${name}.cpp "${body}")
    file(WRITE ${CMAKE_CURRENT_SOURCE_DIR}/${name}/CMakeLists.txt
        "nimbrel_library(${name} \${LEVEL_${name}} SOURCES ${name}.cpp \${LINKS_${name}})\n")
endfunction()
# A layered graph as the programs have it: base, then core over it, then window over both.
set(LEVEL_base NO_QT)
set(LEVEL_core QT_CORE)
set(LINKS_core PUBLIC Qt6::Core PRIVATE base)
set(LEVEL_window QT_WIDGETS)
set(LINKS_window PUBLIC Qt6::Widgets core PRIVATE base)
folder(base)
folder(core base/base.h)
folder(window core/core.h base/base.h)
]])

# check(<name> <end> <message> <body>): the project with <body> added must end in <end>:
# "built" (configured and built), "configure" (the configure fails) or "build" (the configure
# passes, the build fails), with <message> among what it printed.
set(failures 0)
function(check name end expected body)
    string(MAKE_C_IDENTIFIER "${name}" folder)
    set(project ${WORK}/${folder})
    string(CONFIGURE "${header}" text @ONLY)
    file(WRITE ${project}/CMakeLists.txt "${text}${body}nimbrel_check_libraries()\n")
    set(stopped built)
    set(options)
    if(GENERATOR)
        list(APPEND options -G ${GENERATOR})
    endif()
    if(CXX)
        list(APPEND options -DCMAKE_CXX_COMPILER=${CXX})
    endif()
    execute_process(COMMAND ${CMAKE_COMMAND} -S ${project} -B ${project}/build ${options}
        RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(NOT status EQUAL 0)
        set(stopped configure)
    else()
        execute_process(COMMAND ${CMAKE_COMMAND} --build ${project}/build
            RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE out)
        if(NOT status EQUAL 0)
            set(stopped build)
        endif()
    endif()
    string(REGEX REPLACE "[ \n]+" " " flat "${out}")
    string(FIND "${flat}" "${expected}" at)
    if(stopped STREQUAL end AND at GREATER -1)
        message(STATUS "ok: ${name}")
    else()
        math(EXPR failures "${failures} + 1")
        set(failures ${failures} PARENT_SCOPE)
        message(STATUS "FAILED: ${name}: wanted ${end} with \"${expected}\", "
            "got ${stopped}:\n${out}")
    endif()
endfunction()

check("layered" built "" [[
add_subdirectory(base)
add_subdirectory(core)
add_subdirectory(window)
]])
check("no Qt links Qt Core" configure "base is NO_QT but links QT_CORE: base -> Qt6::Core" [[
set(LINKS_base PRIVATE Qt6::Core)
add_subdirectory(base)
]])
check("no Qt links a Qt Core library" configure
    "core is NO_QT but links QT_CORE: core -> Qt6::Core" [[
set(LEVEL_core NO_QT)
add_subdirectory(base)
add_subdirectory(core)
]])
check("Qt Core links widgets through a plain target" configure
    "core is QT_CORE but links QT_WIDGETS: core -> helper -> Qt6::Gui" [[
add_library(helper INTERFACE)
target_link_libraries(helper INTERFACE Qt6::Gui)
set(LINKS_core PUBLIC Qt6::Core PRIVATE base helper)
add_subdirectory(base)
add_subdirectory(core)
]])
check("Qt Core links a widgets library after it is made" configure
    "core is QT_CORE but links QT_WIDGETS: core -> window" [[
add_subdirectory(base)
add_subdirectory(core)
add_subdirectory(window)
target_link_libraries(core PRIVATE window)
]])
check("no Qt links widgets in a generator expression" configure
    "base is NO_QT but links QT_WIDGETS: base -> Qt6::Widgets" [[
add_subdirectory(base)
target_link_libraries(base PRIVATE "$<$<CONFIG:Debug>:Qt6::Widgets>")
]])
check("a header of a library not linked" build "core/core.h: No such file or directory" [[
set(LEVEL_other NO_QT)
folder(other core/core.h)
add_subdirectory(base)
add_subdirectory(core)
add_subdirectory(other)
]])

if(failures GREATER 0)
    message(FATAL_ERROR "${failures} case(s) failed")
endif()
