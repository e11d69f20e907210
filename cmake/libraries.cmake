# The programs' libraries, and what each may use.
#
#   nimbrel_library(<name> <NO_QT | QT_CORE | QT_WIDGETS>
#       SOURCES <file>...
#       [PUBLIC <library>...]    what its headers use: whoever links it gets these too
#       [PRIVATE <library>...])  what only its own sources use
#
# A library is one folder, the folder of the CMakeLists.txt that makes it. Its headers are
# included as <folder/header.h>, the folder named from the top of the sources
# (<host/fs/files.h>), and only a target that links the library (directly, or through the PUBLIC
# list of a library it links) reaches them: the library's include path is a folder of the build
# tree that holds a link to its own folder and to nothing else. So a header of a library that a
# target may not use does not compile there.
#
# The Qt level says how much of Qt the library may link, itself or through any library it links,
# PUBLIC or PRIVATE: NO_QT none at all, QT_CORE Qt Core alone, QT_WIDGETS any part.
# nimbrel_check_libraries(), called once every target is made, fails the configure when a
# library's link closure goes beyond its level, naming the chain of links that does.

set(NIMBREL_QT_LEVELS NO_QT QT_CORE QT_WIDGETS)

function(nimbrel_library name level)
    cmake_parse_arguments(L "" "" "SOURCES;PUBLIC;PRIVATE" ${ARGN})
    if(NOT level IN_LIST NIMBREL_QT_LEVELS)
        message(FATAL_ERROR "nimbrel_library(${name}): the Qt level is one of ${NIMBREL_QT_LEVELS}")
    endif()
    if(L_UNPARSED_ARGUMENTS)
        message(FATAL_ERROR "nimbrel_library(${name}): unknown arguments ${L_UNPARSED_ARGUMENTS}")
    endif()
    add_library(${name} STATIC ${L_SOURCES})
    target_link_libraries(${name} PUBLIC ${L_PUBLIC} PRIVATE ${L_PRIVATE})

    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    set(root ${PROJECT_BINARY_DIR}/include/${name})
    get_filename_component(parent ${root}/${folder} DIRECTORY)
    file(MAKE_DIRECTORY ${parent})
    file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
    target_include_directories(${name} PUBLIC ${root})

    list(FIND NIMBREL_QT_LEVELS ${level} rank)
    set_target_properties(${name} PROPERTIES NIMBREL_QT_LEVEL ${level} NIMBREL_QT_RANK ${rank})
    set_property(GLOBAL APPEND PROPERTY NIMBREL_LIBRARIES ${name})
endfunction()

# The targets an item of a link list names: a target name, the target inside $<LINK_ONLY:...>,
# and inside any other generator expression, conservatively, every target it names (what
# $<TARGET_NAME:...> names, every Qt target) but those whose properties it only reads.
function(_nimbrel_linked_targets items out)
    set(targets)
    foreach(item IN LISTS items)
        if(item MATCHES "^\\$<LINK_ONLY:([^$<>]+)>$")
            set(item ${CMAKE_MATCH_1})
        elseif(item MATCHES "\\$<")
            string(REGEX REPLACE "\\$<TARGET_PROPERTY:[^<>]*>" "" item "${item}")
            string(REGEX MATCHALL "Qt[0-9]*::[A-Za-z0-9_]+" named "${item}")
            string(REGEX MATCHALL "TARGET_NAME:[^<>]+" names "${item}")
            list(TRANSFORM names REPLACE "^TARGET_NAME:" "")
            list(APPEND targets ${named} ${names})
            continue()
        endif()
        if(TARGET ${item})
            list(APPEND targets ${item})
        endif()
    endforeach()
    set(${out} ${targets} PARENT_SCOPE)
endfunction()

# The Qt level an item of a link closure brings by itself, as a rank in NIMBREL_QT_LEVELS: a
# library of ours its own; Qt Core, and what Qt Core itself links (Qt's platform flags),
# QT_CORE; any other Qt target QT_WIDGETS; anything else none. `core` lists the Qt targets of
# Qt Core's rank.
function(_nimbrel_qt_rank target core out)
    if(target MATCHES "^Qt[0-9]*::(.+)$")
        if("Qt6::${CMAKE_MATCH_1}" IN_LIST core)
            set(${out} 1 PARENT_SCOPE)
        else()
            set(${out} 2 PARENT_SCOPE)
        endif()
        return()
    endif()
    get_target_property(rank ${target} NIMBREL_QT_RANK)
    if(rank STREQUAL "rank-NOTFOUND")
        set(rank 0)
    endif()
    set(${out} ${rank} PARENT_SCOPE)
endfunction()

function(nimbrel_check_libraries)
    set(core Qt6::Core)
    if(TARGET Qt6::Core)
        get_target_property(linked Qt6::Core INTERFACE_LINK_LIBRARIES)
        _nimbrel_linked_targets("${linked}" linked)
        list(FILTER linked INCLUDE REGEX "^Qt6::")
        list(APPEND core ${linked})
    endif()
    get_property(libraries GLOBAL PROPERTY NIMBREL_LIBRARIES)
    foreach(library IN LISTS libraries)
        get_target_property(level ${library} NIMBREL_QT_LEVEL)
        get_target_property(allowed ${library} NIMBREL_QT_RANK)
        # Breadth first over what the library links; via_<target> keeps the chain to it.
        get_target_property(direct ${library} LINK_LIBRARIES)
        if(NOT direct)
            set(direct)
        endif()
        _nimbrel_linked_targets("${direct}" queue)
        set(seen ${queue})
        foreach(target IN LISTS queue)
            set(via_${target} "${library} -> ${target}")
        endforeach()
        while(queue)
            list(POP_FRONT queue target)
            _nimbrel_qt_rank(${target} "${core}" rank)
            if(rank GREATER allowed)
                list(GET NIMBREL_QT_LEVELS ${rank} found)
                message(SEND_ERROR "${library} is ${level} but links ${found}: ${via_${target}}")
                continue() # what lies beyond it adds nothing to say
            endif()
            if(target MATCHES "^Qt[0-9]*::")
                continue() # Qt's own links are Qt's business
            endif()
            set(real ${target})
            get_target_property(aliased ${target} ALIASED_TARGET)
            if(aliased)
                set(real ${aliased})
            endif()
            get_target_property(next ${real} INTERFACE_LINK_LIBRARIES)
            if(NOT next)
                set(next)
            endif()
            _nimbrel_linked_targets("${next}" next)
            foreach(item IN LISTS next)
                if(NOT item IN_LIST seen)
                    list(APPEND seen ${item})
                    list(APPEND queue ${item})
                    set(via_${item} "${via_${target}} -> ${item}")
                endif()
            endforeach()
        endwhile()
    endforeach()
endfunction()
