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

# orlith_library(NAME name [DIRS dir...] [DEPS target...])
# A static library of every .cpp under the given folders (default: the current one).
function(orlith_library name)
  cmake_parse_arguments(ARG "" "" "DIRS;DEPS;EXCLUDE" ${ARGN})
  if(NOT ARG_DIRS)
    set(ARG_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(sources)
  foreach(d ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${d}/*.cpp ${d}/*.c)
    list(APPEND sources ${found})
  endforeach()
  foreach(x ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${x}")
  endforeach()
  if(NOT sources)
    # A folder whose first sources have not landed yet still yields a library.
    set(stub ${CMAKE_CURRENT_BINARY_DIR}/${name}_empty.cpp)
    file(WRITE ${stub} "// no sources yet\n")
    set(sources ${stub})
  endif()
  add_library(${name} STATIC ${sources})
  target_link_libraries(${name} PUBLIC orlith_options ${ARG_DEPS})
endfunction()

# orlith_test(NAME name LABEL label [DIRS dir...] [DEPS target...] [EXCLUDE regex...])
# One GoogleTest binary per folder, each case registered with ctest. EXCLUDE leaves
# out sub-folders that have a test binary of their own.
function(orlith_test name)
  cmake_parse_arguments(ARG "" "LABEL" "DIRS;DEPS;EXCLUDE" ${ARGN})
  if(NOT ARG_DIRS)
    set(ARG_DIRS ${CMAKE_CURRENT_SOURCE_DIR})
  endif()
  set(sources)
  foreach(d ${ARG_DIRS})
    file(GLOB_RECURSE found CONFIGURE_DEPENDS ${d}/*.cpp)
    list(APPEND sources ${found})
  endforeach()
  foreach(x ${ARG_EXCLUDE})
    list(FILTER sources EXCLUDE REGEX "${x}")
  endforeach()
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
