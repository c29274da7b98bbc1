# Build helpers shared by every folder.

# Warnings and float rules for our own targets. Several routines fix float32
# results bit for bit, so no contraction into fused multiply-add and no fast-math.
add_library(orlith_options INTERFACE)
target_compile_options(orlith_options INTERFACE
  -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wno-unused-parameter
  # Options structs are filled by designated initializers that leave defaults out.
  -Wno-missing-field-initializers
  -ffp-contract=off -fno-fast-math)
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  # g++ 12 warns falsely on some std containers and string concatenation under -O2
  # (PR 105545, 106199, 105329, 107852).
  # -Wshadow=local is g++ only; clang (the fuzz preset) rejects it.
  target_compile_options(orlith_options INTERFACE -Wshadow=local)
  target_compile_options(orlith_options INTERFACE -Wno-maybe-uninitialized -Wno-stringop-overflow -Wno-array-bounds -Wno-dangling-reference -Wno-restrict -Wno-stringop-overread)
endif()
if(ORLITH_WERROR)
  target_compile_options(orlith_options INTERFACE -Werror)
endif()
if(ORLITH_SANITIZE)
  target_compile_options(orlith_options INTERFACE
    -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  target_link_options(orlith_options INTERFACE -fsanitize=address,undefined)
endif()
# The fuzzers learn from coverage: every library of ours carries the coverage
# counters, not only the fuzzer's own file (-fsanitize=fuzzer links the driver there).
if(ORLITH_FUZZ)
  target_compile_options(orlith_options INTERFACE -fsanitize=fuzzer-no-link)
endif()
# LuaJIT itself is not instrumented: the thread sanitizer checks our side of it, and
# the universe lock keeps the VM to one thread at a time. The sanitizer does not model
# the frame clock's fences (g++ warns of them, -Wtsan): what it says of that clock is
# to be read with that in mind.
if(ORLITH_TSAN)
  target_compile_options(orlith_options INTERFACE -fsanitize=thread -fno-omit-frame-pointer -Wno-tsan)
  target_link_options(orlith_options INTERFACE -fsanitize=thread)
endif()
target_include_directories(orlith_options INTERFACE ${PROJECT_SOURCE_DIR})
# Export symbols so logged stack texts name functions (engine::CaptureStackText).
target_link_options(orlith_options INTERFACE -rdynamic)

function(orlith_add_layer dir)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${PROJECT_SOURCE_DIR}/${dir} ${PROJECT_BINARY_DIR}/${dir})
  endif()
endfunction()

# orlith_add_layers(file): adds the layer folders that `file` lists (cmake/layers.txt:
# lowest first, one rank a line, folders on one line side by side) in their order, and
# keeps each folder's rank for the link check of orlith_library.
function(orlith_add_layers file)
  set_property(GLOBAL PROPERTY ORLITH_LAYERS_FILE ${file})
  file(STRINGS ${file} lines)
  set(rank 0)
  set(folders)
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "#.*" "" line "${line}")
    separate_arguments(line UNIX_COMMAND "${line}")
    if(NOT line)
      continue()
    endif()
    foreach(folder IN LISTS line)
      set_property(GLOBAL APPEND PROPERTY ORLITH_LAYERS ${folder})
      set_property(GLOBAL PROPERTY ORLITH_LAYER_RANK_${folder} ${rank})
    endforeach()
    list(APPEND folders ${line})
    math(EXPR rank "${rank} + 1")
  endforeach()
  # Libraries outside every layer (test support) stand above them all.
  set_property(GLOBAL PROPERTY ORLITH_LAYER_RANK_ ${rank})
  foreach(folder IN LISTS folders)
    orlith_add_layer(${folder})
  endforeach()
endfunction()

# The layer folder that holds the current source folder, or "" when none does.
function(_orlith_current_layer out)
  file(RELATIVE_PATH here ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
  get_property(layers GLOBAL PROPERTY ORLITH_LAYERS)
  set(found "")
  foreach(folder IN LISTS layers)
    string(FIND "${here}/" "${folder}/" at)
    string(LENGTH "${folder}" length)
    string(LENGTH "${found}" foundLength)
    if(at EQUAL 0 AND length GREATER foundLength)
      set(found ${folder})
    endif()
  endforeach()
  set(${out} "${found}" PARENT_SCOPE)
endfunction()

# A library links only libraries defined before it in a layer below its own (or its
# own layer); an outside library is any other target, found before the layers.
function(_orlith_check_links name layer)
  get_property(rank GLOBAL PROPERTY ORLITH_LAYER_RANK_${layer})
  get_property(order GLOBAL PROPERTY ORLITH_LAYERS_FILE)
  foreach(dep IN LISTS ARGN)
    if(NOT TARGET ${dep})
      message(FATAL_ERROR "${name} links ${dep}, which is not defined yet: a library links only "
        "what stands below it in ${order}, and outside libraries are found before the layers "
        "(cmake/Dependencies.cmake).")
    endif()
    get_target_property(depLayer ${dep} ORLITH_LAYER)
    if(depLayer STREQUAL "depLayer-NOTFOUND" OR depLayer STREQUAL layer)
      continue()
    endif()
    get_property(depRank GLOBAL PROPERTY ORLITH_LAYER_RANK_${depLayer})
    if(NOT depRank LESS rank)
      message(FATAL_ERROR "${name} (${layer}) links ${dep} (${depLayer}), which does not "
        "stand below it in ${order}.")
    endif()
  endforeach()
endfunction()

# Sources of the current folder: the given files, and every .cpp/.c under the given
# folders; with neither, every one under the current folder.
function(_orlith_sources out)
  cmake_parse_arguments(ARG "" "" "DIRS;SOURCES" ${ARGN})
  if(NOT ARG_DIRS AND NOT ARG_SOURCES)
    set(ARG_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(sources)
  foreach(file IN LISTS ARG_SOURCES)
    get_filename_component(file ${file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    list(APPEND sources ${file})
  endforeach()
  foreach(d IN LISTS ARG_DIRS)
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${d}/*.cpp ${d}/*.c)
    list(APPEND sources ${found})
  endforeach()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()

# orlith_library(name [DIRS dir...] [SOURCES file...] [PUBLIC_DEPS target...] [DEPS target...])
# A static library of the given sources (see _orlith_sources). PUBLIC_DEPS are what its
# public headers need, passed on to whoever links it; DEPS are its own. A static
# library's private links still reach the final link, but their include folders and
# flags do not: whoever includes an outside header links that library itself.
function(orlith_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;SOURCES;PUBLIC_DEPS;DEPS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "orlith_library(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  _orlith_current_layer(layer)
  _orlith_check_links(${name} "${layer}" ${ARG_PUBLIC_DEPS} ${ARG_DEPS})
  _orlith_sources(sources DIRS ${ARG_DIRS} SOURCES ${ARG_SOURCES})
  if(NOT sources)
    # A folder whose first sources have not landed yet still yields a library.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  set_target_properties(${name} PROPERTIES ORLITH_LAYER "${layer}")
  if(ORLITH_FUZZ)
    # clang 14 cannot put coverage counters into coroutines ("Cannot represent a
    # difference across sections"): files that define one go uncounted.
    foreach(file IN LISTS sources)
      file(STRINGS ${file} coroutine REGEX "co_(await|return|yield)" LIMIT_COUNT 1)
      if(coroutine)
        set_source_files_properties(${file} PROPERTIES COMPILE_OPTIONS -fno-sanitize=fuzzer-no-link)
      endif()
    endforeach()
  endif()
  # orlith_options carries the root include folder that every public header needs.
  target_link_libraries(${name} PUBLIC orlith_options ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
endfunction()

# orlith_test(name LABEL label [DIRS dir...] [SOURCES file...] [DEPS target...])
# One GoogleTest binary per folder, each case registered with ctest. A folder whose
# sub-folder has a binary of its own lists its SOURCES instead of taking them all.
function(orlith_test name)
  cmake_parse_arguments(ARG "" "LABEL" "DIRS;SOURCES;DEPS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "orlith_test(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  _orlith_sources(sources DIRS ${ARG_DIRS} SOURCES ${ARG_SOURCES})
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE orlith_options ${ARG_DEPS} GTest::gmock GTest::gtest_main Threads::Threads)
  gtest_discover_tests(${name}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT 120
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  _orlith_frame_suites(suites ${sources})
  if(suites)
    # Suites that compare frames with stored pictures run again on the rasteriser's
    # other span paths (the default one is the best the processor has): every path
    # must draw the stored bytes. tests/support/span_path_env.cpp reads the path.
    target_sources(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/support/span_path_env.cpp)
    set(filter)
    foreach(suite IN LISTS suites)
      list(APPEND filter "${suite}.*" "*/${suite}.*")
    endforeach()
    list(JOIN filter ":" filter)
    foreach(path per-pixel lanes4)
      gtest_discover_tests(${name}
        DISCOVERY_MODE PRE_TEST
        TEST_FILTER "${filter}"
        TEST_SUFFIX ".${path}"
        PROPERTIES LABELS "${ARG_LABEL}" TIMEOUT 120 ENVIRONMENT "ORLITH_SPAN_PATH=${path}"
        WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
    endforeach()
  endif()
endfunction()

# The test suites of the sources that compare a frame with a stored picture.
function(_orlith_frame_suites out)
  set(suites)
  foreach(file IN LISTS ARGN)
    file(STRINGS ${file} frames REGEX "ExpectFrameMatchesPng" LIMIT_COUNT 1)
    if(NOT frames)
      continue()
    endif()
    file(STRINGS ${file} tests REGEX "^TEST(_F|_P)?\\([A-Za-z0-9_]+,")
    foreach(t IN LISTS tests)
      string(REGEX REPLACE "^TEST(_F|_P)?\\(([A-Za-z0-9_]+),.*" "\\2" suite "${t}")
      list(APPEND suites ${suite})
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES suites)
  set(${out} ${suites} PARENT_SCOPE)
endfunction()

# orlith_benchmark(NAME name SOURCES file... [DEPS target...])
function(orlith_benchmark name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE orlith_options ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

# orlith_fuzzer(NAME name SOURCES file... [DEPS target...]): a libFuzzer target.
function(orlith_fuzzer name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE orlith_options ${ARG_DEPS})
  # scripts/fuzz runs every <build>/fuzz/fuzz_* binary.
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzz)
endfunction()
