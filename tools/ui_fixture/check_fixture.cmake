# Regenerates the page's engine fixture into the build tree and compares it byte for
# byte with the committed copy. Run as a CTest script:
#   cmake -DTOOL=<orvane_ui_fixture> -DCOMMITTED=<engine.json> -DFRESH=<build copy> -P check_fixture.cmake
execute_process(COMMAND "${TOOL}" "${FRESH}" RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "orvane_ui_fixture failed (${rc})")
endif()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${COMMITTED}" "${FRESH}" RESULT_VARIABLE differ)
if(NOT differ EQUAL 0)
  message(FATAL_ERROR "The committed page fixture differs from what the engine writes now.\n"
    "Refresh it with:\n  \"${TOOL}\" \"${COMMITTED}\"")
endif()
