# Fails when the product binary holds a string only the automation build should have.
file(READ "${BINARY}" bytes HEX)
foreach(needle ZELVO_TEST_DIALOG_ANSWERS automation-started)
  string(HEX "${needle}" hex)
  string(FIND "${bytes}" "${hex}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${BINARY} contains \"${needle}\"")
  endif()
endforeach()
