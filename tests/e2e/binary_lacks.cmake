# Fails when BINARY holds any of NEEDLES ("|" between them) among its printable strings: text that
# only a test or development build may carry.
file(STRINGS "${BINARY}" text)
string(REPLACE "|" ";" needles "${NEEDLES}")
foreach(needle IN LISTS needles)
  string(FIND "${text}" "${needle}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "${BINARY} contains \"${needle}\"")
  endif()
endforeach()
