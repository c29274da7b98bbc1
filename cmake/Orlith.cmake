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
target_include_directories(orlith_options INTERFACE ${PROJECT_SOURCE_DIR})
# Export symbols so logged stack texts name functions (engine::CaptureStackText).
target_link_options(orlith_options INTERFACE -rdynamic)

function(orlith_add_layer dir)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${dir}/CMakeLists.txt)
    add_subdirectory(${PROJECT_SOURCE_DIR}/${dir} ${PROJECT_BINARY_DIR}/${dir})
  endif()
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

# orlith_library(name [DIRS dir...] [SOURCES file...] [DEPS target...])
# A static library of the given sources (see _orlith_sources).
function(orlith_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;SOURCES;DEPS" ${ARGN})
  if(ARG_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "orlith_library(${name}): unknown arguments ${ARG_UNPARSED_ARGUMENTS}")
  endif()
  _orlith_sources(sources DIRS ${ARG_DIRS} SOURCES ${ARG_SOURCES})
  if(NOT sources)
    # A folder whose first sources have not landed yet still yields a library.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC orlith_options ${ARG_DEPS})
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
