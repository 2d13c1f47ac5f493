# What `cmake --install` puts where, the package configuration for find_package, the pkg-config
# files and the Debian packages. Three install components, one package each:
#   runtime  the shared libraries (libkeldialogs<SOVERSION>)
#   dev      headers, static libraries, CMake package, pkg-config files (libkeldialogs-dev)
#   program  keldialogs, its manual page and the tour (keldialogs)
#   postgres the PostgreSQL driver's module (libkeldialogs<SOVERSION>-postgresql)
#   qtprint  the Qt platform's printing module (libkeldialogs<SOVERSION>-qt-print)
# The modules are packages of their own so that only who needs them installs what they load.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(KEL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/KELDialogs)
set(KEL_HEADER_DIR ${CMAKE_INSTALL_INCLUDEDIR}/KELDialogs)

# Headers keep their folders (#include <KELDialogs/host/controls/Forms.h>, or "host/controls/Forms.h").
foreach(entry IN LISTS KEL_HEADER_FOLDERS)
  install(DIRECTORY ${entry} DESTINATION ${KEL_HEADER_DIR} COMPONENT dev FILES_MATCHING PATTERN "*.h")
endforeach()
install(FILES KELDialogs.h ${PROJECT_BINARY_DIR}/include/KELDialogs/KELDialogsVersion.h
        DESTINATION ${KEL_HEADER_DIR} COMPONENT dev)
install(TARGETS keldialogs_app RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT program)
install(DIRECTORY tour/ DESTINATION ${CMAKE_INSTALL_DATADIR}/keldialogs/tour COMPONENT program)
# The suite about box links to the README installed here (KEL_INSTALLED_README); the box is in
# the library, so the README goes with it.
install(FILES README.md DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/keldialogs COMPONENT runtime)

# find_package(KELDialogs): the shared libraries, or the static ones with KELDialogs_STATIC.
install(EXPORT KELDialogsStatic NAMESPACE KELDialogs:: DESTINATION ${KEL_CMAKE_DIR}
        FILE KELDialogsStaticTargets.cmake COMPONENT dev)
if(KEL_SHARED)
  install(EXPORT KELDialogsShared NAMESPACE KELDialogs:: DESTINATION ${KEL_CMAKE_DIR}
          FILE KELDialogsSharedTargets.cmake COMPONENT dev)
endif()
set(KEL_CONFIG_HAS_QT ${Qt6_FOUND})
configure_package_config_file(cmake/KELDialogsConfig.cmake.in ${PROJECT_BINARY_DIR}/KELDialogsConfig.cmake
                              INSTALL_DESTINATION ${KEL_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/KELDialogsConfigVersion.cmake
                                 COMPATIBILITY SameMinorVersion)
install(FILES ${PROJECT_BINARY_DIR}/KELDialogsConfig.cmake ${PROJECT_BINARY_DIR}/KELDialogsConfigVersion.cmake
        DESTINATION ${KEL_CMAKE_DIR} COMPONENT dev)

# pkg-config: keldialogs (headless), keldialogs-qt (adds the Qt platform). The prefix is found
# from where the file lies, so the tree can be installed anywhere.
file(RELATIVE_PATH KEL_PC_PREFIX_FROM_PCDIR ${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig ${CMAKE_INSTALL_PREFIX})
set(kel_pc_files keldialogs)
if(TARGET kel_qt)
  list(APPEND kel_pc_files keldialogs-qt)
endif()
foreach(pc IN LISTS kel_pc_files)
  configure_file(cmake/${pc}.pc.in ${PROJECT_BINARY_DIR}/${pc}.pc @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/${pc}.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT dev)
endforeach()

# The Debian packages: `make package`, or cpack -G DEB in the build folder.
# Who answers for the packages; DEBFULLNAME and DEBEMAIL, as the Debian tools read them, else the
# project's own address. A distributor sets -DKEL_PACKAGE_MAINTAINER="Name <address>".
if(DEFINED ENV{DEBEMAIL} AND NOT "$ENV{DEBEMAIL}" STREQUAL "")
  if(DEFINED ENV{DEBFULLNAME} AND NOT "$ENV{DEBFULLNAME}" STREQUAL "")
    set(kel_maintainer_default "$ENV{DEBFULLNAME} <$ENV{DEBEMAIL}>")
  else()
    set(kel_maintainer_default "$ENV{DEBEMAIL}")
  endif()
else()
  set(kel_maintainer_default "The KEL Dialogs developers <keldialogs@example.org>")
endif()
set(KEL_PACKAGE_MAINTAINER "${kel_maintainer_default}" CACHE STRING
    "Maintainer of the Debian packages, as \"Name <address>\"")
if(NOT KEL_PACKAGE_MAINTAINER MATCHES "^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")
  message(FATAL_ERROR "KEL_PACKAGE_MAINTAINER must read \"Name <address>\", not \"${KEL_PACKAGE_MAINTAINER}\"")
endif()

# The manual page and the changelog go compressed (-n: no name or time stamp, so the same
# sources make the same files).
set(kel_doc_dir ${PROJECT_BINARY_DIR}/packaging)
file(READ cmake/debian/changelog.in kel_changelog)
if(NOT kel_changelog MATCHES "^keldialogs \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/debian/changelog.in: the first entry is not the one of version ${PROJECT_VERSION}")
endif()
configure_file(cmake/debian/changelog.in ${kel_doc_dir}/changelog @ONLY)
file(READ cmake/debian/copyright.in kel_copyright)
file(READ LICENSE kel_license)
file(WRITE ${kel_doc_dir}/copyright.tmp "${kel_copyright}${kel_license}")
configure_file(${kel_doc_dir}/copyright.tmp ${kel_doc_dir}/copyright COPYONLY)
find_program(KEL_GZIP gzip REQUIRED)
add_custom_command(OUTPUT ${kel_doc_dir}/keldialogs.1.gz ${kel_doc_dir}/changelog.gz
                   COMMAND ${KEL_GZIP} -9nc ${PROJECT_SOURCE_DIR}/apps/keldialogs/keldialogs.1 > keldialogs.1.gz
                   COMMAND ${KEL_GZIP} -9nc changelog > changelog.gz
                   DEPENDS apps/keldialogs/keldialogs.1 ${kel_doc_dir}/changelog
                   WORKING_DIRECTORY ${kel_doc_dir} VERBATIM)
add_custom_target(kel_compressed_docs ALL DEPENDS ${kel_doc_dir}/keldialogs.1.gz ${kel_doc_dir}/changelog.gz)
install(FILES ${kel_doc_dir}/keldialogs.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT program)

set(kel_version_major_minor ${PROJECT_VERSION_MAJOR}.${PROJECT_VERSION_MINOR})
set(kel_runtime_package ${KEL_RUNTIME_PACKAGE})
set(kel_dev_package libkeldialogs-dev)
set(kel_program_package keldialogs)
set(kel_components runtime dev program)
set(kel_component_packages runtime=${kel_runtime_package} dev=${kel_dev_package} program=${kel_program_package})
if(TARGET kel_postgres_module)
  list(APPEND kel_components postgres)
  list(APPEND kel_component_packages postgres=${KEL_POSTGRES_PACKAGE})
endif()
if(TARGET kel_qt_print_module)
  list(APPEND kel_components qtprint)
  list(APPEND kel_component_packages qtprint=${KEL_QT_PRINT_PACKAGE})
endif()
# Each package has its copyright and changelog under its own doc folder.
foreach(component_package IN LISTS kel_component_packages)
  string(REGEX REPLACE "=.*" "" component ${component_package})
  string(REGEX REPLACE ".*=" "" package ${component_package})
  install(FILES ${kel_doc_dir}/copyright ${kel_doc_dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endforeach()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME keldialogs)
set(CPACK_PACKAGE_VENDOR "The KEL Dialogs developers")
set(CPACK_PACKAGE_CONTACT "${KEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${KEL_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Ready-made modal dialog components for C++ (headless and Qt 6)")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${kel_components})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The program's own libraries come from the runtime package, not from the system.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${PROJECT_BINARY_DIR} ${PROJECT_BINARY_DIR}/data
    ${PROJECT_BINARY_DIR}/platforms/qt ${PROJECT_BINARY_DIR}/${KEL_MODULE_FOLDER})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
# Stripped packages; what was stripped goes to NAME-dbgsym.
set(CPACK_DEBIAN_DEBUGINFO_PACKAGE ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/StripStaticLibraries.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/debian/CompleteDebugPackages.cmake)
set(CPACK_KEL_DOC_DIR ${kel_doc_dir})

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME ${kel_runtime_package})
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_RUNTIME_DESCRIPTION "Ready-made modal dialog components for C++ (shared libraries)
The password, database login, access code, image and memo viewer, tip of
the day, text file viewer, folder browser, page setup and about dialogs,
with the framework they are written on, the headless and Qt 6 platforms
and the SQLite driver. The PostgreSQL driver and printing on Qt are in
packages of their own, loaded only by programs that use them.")
# Debian runs ldconfig through a trigger.
file(WRITE ${kel_doc_dir}/triggers "activate-noawait ldconfig\n")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${kel_doc_dir}/triggers)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_DEV_PACKAGE_NAME ${kel_dev_package})
set(CPACK_DEBIAN_DEV_PACKAGE_SECTION libdevel)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_COMPONENT_DEV_DESCRIPTION "Ready-made modal dialog components for C++ (development files)
Headers, static libraries, the CMake package (find_package(KELDialogs))
and the pkg-config files (keldialogs, keldialogs-qt) of the dialog
components.")
set(CPACK_DEBIAN_PROGRAM_PACKAGE_NAME ${kel_program_package})
set(CPACK_DEBIAN_PROGRAM_PACKAGE_SECTION devel)
set(CPACK_COMPONENT_PROGRAM_DEPENDS ${kel_components})
list(REMOVE_ITEM CPACK_COMPONENT_PROGRAM_DEPENDS dev program)  # the program prints and logs in
set(CPACK_DEBIAN_POSTGRES_PACKAGE_NAME ${KEL_POSTGRES_PACKAGE})
set(CPACK_DEBIAN_POSTGRES_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_POSTGRES_DEPENDS runtime)
set(CPACK_COMPONENT_POSTGRES_DESCRIPTION "Ready-made modal dialog components for C++ (PostgreSQL driver)
The module through which the data-aware dialogs (the database login, the
data views) reach tables on a PostgreSQL server. It is loaded the first
time a program connects to one.")
set(CPACK_DEBIAN_QTPRINT_PACKAGE_NAME ${KEL_QT_PRINT_PACKAGE})
set(CPACK_DEBIAN_QTPRINT_PACKAGE_SECTION libs)
set(CPACK_COMPONENT_QTPRINT_DEPENDS runtime)
set(CPACK_COMPONENT_QTPRINT_DESCRIPTION "Ready-made modal dialog components for C++ (printing on Qt)
The module through which programs on the Qt 6 platform list the printers
and print, to a printer or to a PDF file. It is loaded the first time a
program prints.")
set(CPACK_COMPONENT_PROGRAM_DESCRIPTION "Runs, saves and designs the ready-made modal dialogs from the command line
keldialogs runs any of the dialog components with properties from the
command line or a form file and input from a script, prints what happened
as JSON lines, runs the tour of every dialog and offers the form designer.")
include(CPack)
