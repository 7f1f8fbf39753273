# The packer's cache must never change what is packed: a damaged cached value is noticed and
# compressed again. Run by CTest: cmake -DPACKER=... -DINPUT=... -DWORK=... -P pack_cache_test.cmake
file(REMOVE_RECURSE "${WORK}")
function(pack name)
  execute_process(
    COMMAND "${PACKER}" --input "${INPUT}" --output-source "${WORK}/${name}.cpp" --output-blob "${WORK}/${name}.bin"
            --function fixture_assets --cache "${WORK}/cache"
    RESULT_VARIABLE status OUTPUT_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "pack_assets failed for ${name}: ${status}")
  endif()
endfunction()

pack(fresh)
file(GLOB cached "${WORK}/cache/*")
list(LENGTH cached cached_count)
if(cached_count EQUAL 0)
  message(FATAL_ERROR "the first run left nothing in the cache")
endif()
# Same length, other bytes: only decoding and comparing can tell.
foreach(path IN LISTS cached)
  file(SIZE "${path}" size)
  string(REPEAT "x" ${size} garbage)
  file(WRITE "${path}" "${garbage}")
endforeach()
file(WRITE "${WORK}/cache/0000000000000000-1-b.br" "stale")

pack(damaged)
pack(cached)
foreach(name damaged cached)
  execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${WORK}/fresh.bin" "${WORK}/${name}.bin" RESULT_VARIABLE differs)
  if(differs)
    message(FATAL_ERROR "the ${name} run packed other bytes than the fresh run")
  endif()
endforeach()
if(EXISTS "${WORK}/cache/0000000000000000-1-b.br")
  message(FATAL_ERROR "a value no file asked for stayed in the cache")
endif()
