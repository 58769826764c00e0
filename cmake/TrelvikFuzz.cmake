# Fuzz targets, wherever their code's tests live (tests/image/codecs/fuzz,
# tests/cli/fuzz): one line per target, trelvik_fuzz_target(NAME LIBRARIES...),
# in a folder holding NAME_fuzz.cpp (defining LLVMFuzzerTestOneInput over
# those libraries) and its seeds in corpus/NAME/.
#
# With clang and TRELVIK_FUZZ=ON they are libFuzzer binaries (the target
# trelvik_fuzz_targets builds them all), and ctest fuzzes each for
# TRELVIK_FUZZ_SECONDS, starting from its corpus, as ./test does:
#   cmake -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DTRELVIK_FUZZ=ON \
#         -DTRELVIK_SANITIZE=address,undefined -DTRELVIK_UI=OFF
#   cmake --build build-fuzz --target trelvik_fuzz_targets
#   ctest --test-dir build-fuzz -L fuzz
# or longer by hand:
#   build-fuzz/tests/image/codecs/fuzz/trelvik_fuzz_decode -max_total_time=600 \
#         new_inputs/ tests/image/codecs/fuzz/corpus/decode
# An input that makes a target fail is written to findings/NAME/ in the
# target's build folder (the test's output names the file).
# Otherwise a plain driver calls the same entry points once per corpus file.
# An input that once made a target fail joins its corpus folder, so that the
# plain driver runs it from then on.
option(TRELVIK_FUZZ "Build the fuzz targets with libFuzzer (clang only)" OFF)
set(TRELVIK_FUZZ_SECONDS 30 CACHE STRING "How long ctest fuzzes each target")

if(TRELVIK_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "TRELVIK_FUZZ needs clang++ (libFuzzer); configure with -DCMAKE_CXX_COMPILER=clang++")
  endif()
  add_custom_target(trelvik_fuzz_targets)
else()
  add_library(trelvik_fuzz_corpus_driver STATIC ${PROJECT_SOURCE_DIR}/tests/support/fuzz_corpus_driver.cpp)
endif()

# The project's libraries among `libraries` and those they link, directly or not.
function(trelvik_project_libraries out)
  set(found)
  set(queue ${ARGN})
  while(queue)
    list(POP_FRONT queue library)
    if(NOT TARGET ${library} OR library IN_LIST found)
      continue()
    endif()
    get_target_property(imported ${library} IMPORTED)
    if(imported)
      continue()
    endif()
    list(APPEND found ${library})
    get_target_property(linked ${library} LINK_LIBRARIES)
    if(linked)
      list(APPEND queue ${linked})
    endif()
  endwhile()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

function(trelvik_fuzz_target name)
  set(libraries ${ARGN})
  set(corpus ${CMAKE_CURRENT_SOURCE_DIR}/corpus)
  if(TRELVIK_FUZZ)
    # Coverage for the code under test, not only for the target.
    trelvik_project_libraries(instrumented ${libraries})
    foreach(library ${instrumented})
      target_compile_options(${library} PRIVATE -fsanitize=fuzzer-no-link)
    endforeach()
    set(target trelvik_fuzz_${name})
    add_executable(${target} ${name}_fuzz.cpp)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_options(${target} PRIVATE -fsanitize=fuzzer)
    target_link_libraries(${target} PRIVATE ${libraries})
    add_dependencies(trelvik_fuzz_targets ${target})
    # New inputs go to the first folder, in the build tree; the corpus in the
    # sources is only read.
    set(found ${CMAKE_CURRENT_BINARY_DIR}/found/${name})
    set(findings ${CMAKE_CURRENT_BINARY_DIR}/findings/${name})
    file(MAKE_DIRECTORY ${found} ${findings})
    add_test(NAME fuzz_${name}
             COMMAND ${target} -max_total_time=${TRELVIK_FUZZ_SECONDS} -timeout=10 -rss_limit_mb=2048
                     -print_final_stats=1 -artifact_prefix=${findings}/ ${found} ${corpus}/${name})
    set_tests_properties(fuzz_${name} PROPERTIES LABELS fuzz)
  else()
    set(target trelvik_fuzz_${name}_corpus)
    add_executable(${target} ${name}_fuzz.cpp)
    target_link_libraries(${target} PRIVATE trelvik_fuzz_corpus_driver ${libraries})
    add_test(NAME fuzz_${name}_corpus COMMAND ${target} ${corpus}/${name})
    set_tests_properties(fuzz_${name}_corpus PROPERTIES LABELS fuzz)
  endif()
endfunction()
