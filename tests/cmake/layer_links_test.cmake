# Configures throwaway projects of three ranks through cmake/Orlith.cmake and checks
# that each planted link is taken or refused as the order says.
# cmake -DSOURCE=<repo> -DWORK=<folder> -DCOMPILER=<c++> -P layer_links_test.cmake

# fixture(name expected lib...): each lib is "folder:calls"; expected is empty when
# the configure must succeed, else a pattern of its error.
function(fixture name expected)
  set(src ${WORK}/${name}/src)
  file(REMOVE_RECURSE ${WORK}/${name})
  file(WRITE ${src}/layers.txt "# fixture order\nbase\nleft right # side by side\ntop\n")
  # A refused link stops the configure before any compiler is needed.
  if(expected STREQUAL "")
    set(languages CXX)
  else()
    set(languages NONE)
  endif()
  file(WRITE ${src}/CMakeLists.txt
    "cmake_minimum_required(VERSION 3.25)\n"
    "project(fixture LANGUAGES ${languages})\n"
    "include(${SOURCE}/cmake/Orlith.cmake)\n"
    "add_library(Outside::lib INTERFACE IMPORTED)\n"
    "orlith_add_layers(\${PROJECT_SOURCE_DIR}/layers.txt)\n"
    "if(EXISTS \${PROJECT_SOURCE_DIR}/support)\n  add_subdirectory(support)\nendif()\n")
  foreach(lib IN LISTS ARGN)
    string(FIND "${lib}" ":" colon)
    string(SUBSTRING "${lib}" 0 ${colon} folder)
    math(EXPR colon "${colon} + 1")
    string(SUBSTRING "${lib}" ${colon} -1 calls)
    file(WRITE ${src}/${folder}/CMakeLists.txt "${calls}\n")
  endforeach()
  execute_process(
    COMMAND ${CMAKE_COMMAND} -S ${src} -B ${WORK}/${name}/build -DCMAKE_CXX_COMPILER=${COMPILER}
    RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE out)
  if(expected STREQUAL "" AND NOT result EQUAL 0)
    message(SEND_ERROR "${name}: the configure failed:\n${out}")
  elseif(NOT expected STREQUAL "" AND result EQUAL 0)
    message(SEND_ERROR "${name}: the configure passed; expected an error matching \"${expected}\"")
  elseif(NOT expected STREQUAL "" AND NOT out MATCHES "${expected}")
    message(SEND_ERROR "${name}: the error does not match \"${expected}\":\n${out}")
  else()
    message(STATUS "${name}: as expected")
  endif()
endfunction()

set(base "base:orlith_library(base DEPS Outside::lib)")
set(left "left:orlith_library(left PUBLIC_DEPS base)")
set(right "right:orlith_library(right DEPS base Outside::lib)")
set(top "top:orlith_library(top DEPS left right base)\norlith_library(top_tools DEPS top Outside::lib)")

fixture(down "" ${base} ${left} ${right} ${top}
        "support:orlith_library(support DEPS top_tools base)")
fixture(up "base links top, which is not defined yet"
        "base:orlith_library(base PUBLIC_DEPS top)" ${left} ${right} ${top})
fixture(sideways "right \\(right\\) links left \\(left\\), which does not stand below it"
        ${base} ${left} "right:orlith_library(right DEPS left base)" ${top})
fixture(unknown_target "top links nosuch, which is not defined yet"
        ${base} ${left} ${right} "top:orlith_library(top DEPS left nosuch)")
fixture(unknown_argument "orlith_library\\(base\\): unknown arguments EXCLUDE"
        "base:orlith_library(base EXCLUDE main)" ${left} ${right} ${top})
