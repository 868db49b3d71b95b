# Renders the manifest into RENDERED and fails unless every picture equals its copy in COMMITTED.
file(REMOVE_RECURSE "${RENDERED}")
execute_process(COMMAND "${ICONGEN}" "${MANIFEST}" "${RENDERED}" RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "icongen failed")
endif()
file(GLOB rendered_files RELATIVE "${RENDERED}" "${RENDERED}/*.png")
foreach(name IN LISTS rendered_files)
  execute_process(COMMAND ${CMAKE_COMMAND} -E compare_files "${RENDERED}/${name}" "${COMMITTED}/${name}"
    RESULT_VARIABLE different)
  if(different)
    message(SEND_ERROR "${name} differs from its source: run the regenerate-pictures target")
  endif()
endforeach()
