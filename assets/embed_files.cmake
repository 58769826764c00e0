# Included by the top-level CMakeLists.txt before any library that embeds files.
# trelvik_embed_files(<target> [NAMESPACE <ns>] <symbol> <file> [<symbol> <file> ...])
#
# Adds to <target> one generated source per file, defining
# std::span<const std::uint8_t> <ns>::<symbol>() over the file's bytes
# (<ns> is assets::embedded unless given). Each source is regenerated only when its file (or the generator)
# changes, so touching one picture rebuilds one object.
function(trelvik_embed_files target)
  cmake_parse_arguments(PARSE_ARGV 1 EMBED "" "NAMESPACE" "")
  set(pairs ${EMBED_UNPARSED_ARGUMENTS})
  if(NOT EMBED_NAMESPACE)
    set(EMBED_NAMESPACE assets::embedded)
  endif()
  list(LENGTH pairs count)
  math(EXPR unpaired "${count} % 2")
  if(count EQUAL 0 OR unpaired)
    message(FATAL_ERROR "trelvik_embed_files: expected <symbol> <file> pairs, got: ${ARGN}")
  endif()
  set(generator "${CMAKE_CURRENT_FUNCTION_LIST_DIR}/embed.cmake")
  while(pairs)
    list(POP_FRONT pairs symbol file)
    cmake_path(ABSOLUTE_PATH file BASE_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}" OUTPUT_VARIABLE input)
    set(output "${CMAKE_CURRENT_BINARY_DIR}/embedded/${symbol}.cpp")
    add_custom_command(
      OUTPUT "${output}"
      COMMAND "${CMAKE_COMMAND}" "-DINPUT=${input}" "-DOUTPUT=${output}" "-DSYMBOL=${symbol}" "-DNAMESPACE=${EMBED_NAMESPACE}"
              -P "${generator}"
      DEPENDS "${input}" "${generator}"
      COMMENT "Embedding ${file}"
      VERBATIM)
    target_sources(${target} PRIVATE "${output}")
  endwhile()
endfunction()
