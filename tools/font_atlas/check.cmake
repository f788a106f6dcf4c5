# Remakes the atlas into a scratch file and fails unless it equals the committed one byte for byte.
execute_process(COMMAND ${TOOL} ${MONO} ${SANS} ${OUTPUT} RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "font_atlas failed (${result})")
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${COMMITTED}
  RESULT_VARIABLE different)
if(different)
  message(FATAL_ERROR "draw/font_atlas.cpp differs from what tools/font_atlas makes; "
    "remake it with: cmake --build BUILD --target font_atlas_update")
endif()
message(STATUS "draw/font_atlas.cpp is what tools/font_atlas makes")
