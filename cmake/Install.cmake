# What `cmake --install` puts where, the package configuration for find_package, the pkg-config
# files and the Debian package.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/KELDialogs)
set(KEL_HEADER_DIR ${CMAKE_INSTALL_INCLUDEDIR}/KELDialogs)

# Headers keep their folders (#include <KELDialogs/host/controls/Forms.h>, or "host/controls/Forms.h").
foreach(entry IN LISTS KEL_HEADER_FOLDERS)
  install(DIRECTORY ${entry} DESTINATION ${KEL_HEADER_DIR} FILES_MATCHING PATTERN "*.h")
endforeach()
install(FILES KELDialogs.h ${PROJECT_BINARY_DIR}/include/KELDialogs/KELDialogsVersion.h DESTINATION ${KEL_HEADER_DIR})
install(TARGETS keldialogs_app RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY tour/ DESTINATION ${CMAKE_INSTALL_DATADIR}/keldialogs/tour)
install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/keldialogs OPTIONAL)
# The suite about box links to the README installed here (KEL_INSTALLED_README).
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/keldialogs)

# find_package(KELDialogs): the shared libraries, or the static ones with KELDialogs_STATIC.
install(EXPORT KELDialogsStatic NAMESPACE KELDialogs:: DESTINATION ${KEL_CMAKE_DIR}
        FILE KELDialogsStaticTargets.cmake)
if(KEL_SHARED)
  install(EXPORT KELDialogsShared NAMESPACE KELDialogs:: DESTINATION ${KEL_CMAKE_DIR}
          FILE KELDialogsSharedTargets.cmake)
endif()
set(KEL_CONFIG_HAS_QT ${Qt6_FOUND})
configure_package_config_file(cmake/KELDialogsConfig.cmake.in ${PROJECT_BINARY_DIR}/KELDialogsConfig.cmake
                              INSTALL_DESTINATION ${KEL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KELDialogsConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KELDialogsConfig.cmake ${PROJECT_BINARY_DIR}/KELDialogsConfigVersion.cmake
        DESTINATION ${KEL_CMAKE_DIR})

# pkg-config: keldialogs (headless), keldialogs-qt (adds the Qt platform). The prefix is found
# from where the file lies, so the tree can be installed anywhere.
file(RELATIVE_PATH KEL_PC_PREFIX_FROM_PCDIR ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
set(kel_pc_files keldialogs)
if(TARGET kel_qt)
  list(APPEND kel_pc_files keldialogs-qt)
endif()
foreach(pc IN LISTS kel_pc_files)
  configure_file(cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endforeach()

# cpack -G DEB (or `make package` in the build folder).
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME keldialogs)
set(CPACK_PACKAGE_VENDOR "KEL Dialogs developers")
set(CPACK_PACKAGE_CONTACT "KEL Dialogs developers <keldialogs@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ready-made modal dialog components for C++ (headless and Qt 6)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libs)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
include(CPack)
