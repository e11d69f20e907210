# The distribution folder: everything the installer takes from its current directory.
#   Nimbrel.ex_  the cleaner program        Nimbrel.hl_  its help file
#   Nimbrel.cn_  the help contents file     License.txt  the licence
#   Readme.txt   the read-me text           Setup.exe    this setup program
# The folder is rebuilt as a whole, so it never holds anything else. Its programs are stripped
# (the symbols and debugging information stay with the programs in the build folder).

set(NIMBREL_DIST_DIR ${CMAKE_BINARY_DIR}/dist CACHE INTERNAL "The distribution folder")
set(_dist_sources
    ${PROJECT_SOURCE_DIR}/cleaner/help/Nimbrel.hlp
    ${PROJECT_SOURCE_DIR}/cleaner/help/Nimbrel.cnt
    ${PROJECT_SOURCE_DIR}/LICENSE
    ${CMAKE_CURRENT_LIST_DIR}/dist/Readme.txt)
set(_dist_files Nimbrel.ex_ Nimbrel.hl_ Nimbrel.cn_ License.txt Readme.txt Setup.exe)
list(TRANSFORM _dist_files PREPEND ${NIMBREL_DIST_DIR}/ OUTPUT_VARIABLE _dist_outputs)

add_custom_command(
    OUTPUT ${_dist_outputs}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${NIMBREL_DIST_DIR}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${NIMBREL_DIST_DIR}
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:Nimbrel> ${NIMBREL_DIST_DIR}/Nimbrel.ex_
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/cleaner/help/Nimbrel.hlp
            ${NIMBREL_DIST_DIR}/Nimbrel.hl_
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/cleaner/help/Nimbrel.cnt
            ${NIMBREL_DIST_DIR}/Nimbrel.cn_
    COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/LICENSE ${NIMBREL_DIST_DIR}/License.txt
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_CURRENT_LIST_DIR}/dist/Readme.txt
            ${NIMBREL_DIST_DIR}/Readme.txt
    COMMAND ${CMAKE_COMMAND} -E copy $<TARGET_FILE:setup> ${NIMBREL_DIST_DIR}/Setup.exe
    COMMAND ${CMAKE_STRIP} --strip-all --remove-section=.comment ${NIMBREL_DIST_DIR}/Nimbrel.ex_
            ${NIMBREL_DIST_DIR}/Setup.exe
    DEPENDS Nimbrel setup ${_dist_sources}
    COMMENT "Assembling the distribution folder dist/"
    VERBATIM)
add_custom_target(dist ALL DEPENDS ${_dist_outputs})
