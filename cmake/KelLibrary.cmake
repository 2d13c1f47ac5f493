# kel_add_library(<target> EXPORT <name> SOURCES <file>... [PUBLIC <lib>...] [PRIVATE <lib>...])
#
# Compiles the sources once (the object library <target>_objects) and makes of them the static
# library <target> and, with KEL_SHARED, the shared library <target>_shared. Both are installed
# and exported as KELDialogs::<name>; in this build tree KELDialogs::<name> names the static one.
# Settings that only concern compiling (definitions, private include paths) go on
# <target>_objects; libraries go through PUBLIC and PRIVATE so that both variants get them.
include_guard(GLOBAL)
include(GNUInstallDirs)

# The folders whose headers make the library's interface: every top-level folder that is not a
# program, a test or documentation, so a new one needs no rule of its own.
file(GLOB kel_top_entries LIST_DIRECTORIES true RELATIVE ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/*)
set(kel_not_library apps bench cmake docs examples fuzz scripts tests tour)
set(KEL_HEADER_FOLDERS)
foreach(entry IN LISTS kel_top_entries)
  if(IS_DIRECTORY ${PROJECT_SOURCE_DIR}/${entry} AND NOT entry IN_LIST kel_not_library
     AND NOT entry MATCHES "^(\\.|build|out)")
    list(APPEND KEL_HEADER_FOLDERS ${entry})
  endif()
endforeach()

# Both <KELDialogs/KELDialogs.h> and the short "KELDialogs.h" (as the library's own sources
# write it) are found, in this tree as once installed. Here the folder form goes through
# include/KELDialogs, which holds the generated version header and links to the sources.
set(kel_prefixed ${PROJECT_BINARY_DIR}/include/KELDialogs)
file(MAKE_DIRECTORY ${kel_prefixed})
foreach(entry IN LISTS KEL_HEADER_FOLDERS ITEMS KELDialogs.h)
  file(CREATE_LINK ${PROJECT_SOURCE_DIR}/${entry} ${kel_prefixed}/${entry} SYMBOLIC)
endforeach()
set(KEL_INCLUDE_DIRS
    $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>
    $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>
    $<BUILD_INTERFACE:${kel_prefixed}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}/KELDialogs>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)

# Our own libraries map to their shared twins; anything else (Qt, system libraries) stays.
function(kel_shared_variants out)
  set(result)
  foreach(lib IN LISTS ARGN)
    if(TARGET ${lib}_shared)
      list(APPEND result ${lib}_shared)
    else()
      list(APPEND result ${lib})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

set(KEL_EXPORTS_MAP ${CMAKE_CURRENT_LIST_DIR}/exports.map)
include(CheckLinkerFlag)
set(KEL_SHARED_LINK_OPTIONS)
foreach(flag -O1 -z,pack-relative-relocs)
  string(MAKE_C_IDENTIFIER "KEL_LINKER_HAS${flag}" var)
  check_linker_flag(CXX "LINKER:${flag}" ${var})
  if(${var})
    list(APPEND KEL_SHARED_LINK_OPTIONS "LINKER:${flag}")
  endif()
endforeach()

function(kel_add_library target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "EXPORT" "SOURCES;PUBLIC;PRIVATE")
  string(REGEX REPLACE "^kel_" "keldialogs_" output ${target})

  add_library(${target}_objects OBJECT ${ARG_SOURCES})
  set_target_properties(${target}_objects PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(${target}_objects PUBLIC ${KEL_INCLUDE_DIRS})
  target_compile_features(${target}_objects PUBLIC cxx_std_20)
  target_link_libraries(${target}_objects PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})

  add_library(${target} STATIC $<TARGET_OBJECTS:${target}_objects>)
  target_include_directories(${target} PUBLIC ${KEL_INCLUDE_DIRS})
  target_compile_features(${target} PUBLIC cxx_std_20)
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${output} EXPORT_NAME ${ARG_EXPORT})
  add_library(KELDialogs::${ARG_EXPORT} ALIAS ${target})
  if(KEL_INSTALL)
    install(TARGETS ${target} EXPORT KELDialogsStatic ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT dev)
  endif()

  if(KEL_SHARED)
    kel_shared_variants(public ${ARG_PUBLIC})
    kel_shared_variants(private ${ARG_PRIVATE})
    add_library(${target}_shared SHARED $<TARGET_OBJECTS:${target}_objects>)
    target_include_directories(${target}_shared PUBLIC ${KEL_INCLUDE_DIRS})
    target_compile_features(${target}_shared PUBLIC cxx_std_20)
    target_link_libraries(${target}_shared PUBLIC ${public} PRIVATE ${private})
    # Calls and vtable slots bind to the library's own functions when it is linked, not by name
    # when a program starts: thousands fewer symbol look-ups at every start.
    target_link_options(${target}_shared PRIVATE "LINKER:-Bsymbolic-functions")
    # Fewer and shorter exported names (cmake/exports.map) and packed relative relocations: the
    # start reads smaller tables, and maps less of each library.
    target_link_options(${target}_shared PRIVATE "LINKER:--version-script=${KEL_EXPORTS_MAP}" ${KEL_SHARED_LINK_OPTIONS})
    set_property(TARGET ${target}_shared APPEND PROPERTY LINK_DEPENDS ${KEL_EXPORTS_MAP})
    set_target_properties(${target}_shared PROPERTIES
      OUTPUT_NAME ${output} EXPORT_NAME ${ARG_EXPORT}
      VERSION ${PROJECT_VERSION} SOVERSION ${KEL_SOVERSION}
      INSTALL_RPATH "$ORIGIN")
    if(KEL_INSTALL)
      install(TARGETS ${target}_shared EXPORT KELDialogsShared
              LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev)
    endif()
  endif()
endfunction()

# Modules (host/base/Modules.h): shared objects loaded at run time from the library's own folder
# beside the libraries, lib/keldialogs<SOVERSION>, in this build tree as once installed. Each goes
# into a Debian package of its own, which a missing module's message names.
set(KEL_MODULE_FOLDER keldialogs${KEL_SOVERSION})
set(KEL_RUNTIME_PACKAGE libkeldialogs${KEL_SOVERSION})
set(KEL_POSTGRES_PACKAGE ${KEL_RUNTIME_PACKAGE}-postgresql)
set(KEL_QT_PRINT_PACKAGE ${KEL_RUNTIME_PACKAGE}-qt-print)

# kel_add_module(<target> NAME <file name> COMPONENT <install component> SOURCES <file>...
#                [LIBRARIES <lib>...])
function(kel_add_module target)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "NAME;COMPONENT" "SOURCES;LIBRARIES")
  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARIES})
  # Whatever it needs of ours is loaded already; the folder above holds it when it is not.
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${ARG_NAME}
    LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/${KEL_MODULE_FOLDER}
    INSTALL_RPATH "$ORIGIN/..")
  # Every symbol it uses is there when it is loaded, or the load says which is not.
  target_link_options(${target} PRIVATE "LINKER:--no-undefined")
  if(KEL_INSTALL)
    install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/${KEL_MODULE_FOLDER}
            COMPONENT ${ARG_COMPONENT})
  endif()
endfunction()
