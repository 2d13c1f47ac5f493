# The bitmaps of resources/ compiled into the library: each *.bmp becomes a byte array named
# after its file, regenerated when a bitmap changes. Sets KEL_RESOURCE_SOURCES.
file(GLOB KEL_BITMAP_FILES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.bmp)
set(KEL_RESOURCE_DATA ${CMAKE_CURRENT_BINARY_DIR}/generated/KELResourceData.cpp)
add_custom_command(
  OUTPUT ${KEL_RESOURCE_DATA}
  COMMAND ${CMAKE_COMMAND} -DOUTPUT=${KEL_RESOURCE_DATA} -DDIR=${CMAKE_CURRENT_LIST_DIR}
          -P ${CMAKE_CURRENT_LIST_DIR}/EmbedBitmaps.cmake
  DEPENDS ${KEL_BITMAP_FILES} ${CMAKE_CURRENT_LIST_DIR}/EmbedBitmaps.cmake
  COMMENT "Embedding the library's bitmaps"
  VERBATIM)
set(KEL_RESOURCE_SOURCES ${KEL_RESOURCE_DATA})
