# libFuzzer target for the candidate reader, built with clang when it is on the machine (the rest
# of the build may use another compiler). CTest replays the committed corpus.
find_program(ZELVO_CLANGXX NAMES clang++ clang++-14)
if(ZELVO_CLANGXX)
  set(fuzz_dir ${CMAKE_BINARY_DIR}/tests/fuzz)
  set(src ${PROJECT_SOURCE_DIR}/src)
  set(sources ${CMAKE_CURRENT_LIST_DIR}/search_candidates_fuzz.cpp ${src}/platform/macos/search_candidates_parse.cpp
              ${src}/platform/text.cpp)
  add_custom_command(
    OUTPUT ${fuzz_dir}/search_candidates_fuzz
    COMMAND ${CMAKE_COMMAND} -E make_directory ${fuzz_dir}
    COMMAND ${ZELVO_CLANGXX} -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -I${src} ${sources}
            -o ${fuzz_dir}/search_candidates_fuzz
    DEPENDS ${sources} ${src}/platform/search_candidates.hpp ${src}/platform/paths.hpp ${src}/platform/text.hpp
    COMMENT "Building the candidate reader's fuzz target with clang")
  add_custom_target(search_candidates_fuzz ALL DEPENDS ${fuzz_dir}/search_candidates_fuzz)
  add_test(NAME SearchCandidatesFuzzCorpus
           COMMAND ${fuzz_dir}/search_candidates_fuzz -runs=0 ${CMAKE_CURRENT_LIST_DIR}/corpus/search_candidates)
endif()
