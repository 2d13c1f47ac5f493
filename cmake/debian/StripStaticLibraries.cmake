# Run by CPack before it packs: the static libraries of the development package lose their debug
# information (as the shared ones do, whose symbols go to the debug packages), which is most of
# their size. The build folder keeps its own copies whole.
find_program(KEL_OBJCOPY objcopy REQUIRED)
file(GLOB_RECURSE kel_archives "${CPACK_TEMPORARY_DIRECTORY}/*.a")
foreach(archive IN LISTS kel_archives)
  execute_process(COMMAND ${KEL_OBJCOPY} --strip-debug --enable-deterministic-archives "${archive}"
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "objcopy --strip-debug ${archive} failed")
  endif()
endforeach()
