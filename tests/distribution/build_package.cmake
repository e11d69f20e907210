# Builds the Debian package from a build folder and unpacks it into a throw-away root, for the
# package tests:
#   cmake -DCPACK=<cpack> -DBUILD_DIR=<build folder> -DOUT=<folder> -P build_package.cmake
# OUT receives the package (one .deb) and root/ with its files.
file(REMOVE_RECURSE ${OUT})
file(MAKE_DIRECTORY ${OUT})
execute_process(COMMAND ${CPACK} -G DEB --config ${BUILD_DIR}/CPackConfig.cmake
                        -B ${OUT}
    COMMAND_ERROR_IS_FATAL ANY)
file(GLOB debs ${OUT}/*.deb)
list(LENGTH debs count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "cpack made ${count} packages: ${debs}")
endif()
execute_process(COMMAND dpkg-deb -x ${debs} ${OUT}/root COMMAND_ERROR_IS_FATAL ANY)
file(REMOVE_RECURSE ${OUT}/_CPack_Packages)
