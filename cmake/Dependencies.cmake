# Every outside library, found once. The Debian package list is scripts/packages.txt.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(Freetype REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(fmt REQUIRED)
find_package(CLI11 CONFIG REQUIRED)
find_package(Protobuf REQUIRED)
find_package(Boost REQUIRED)
# The script string table's code pages and its CJK regular expression.
find_package(ICU REQUIRED COMPONENTS uc i18n)
if(ORLITH_TESTS)
  find_package(GTest REQUIRED)
  include(GoogleTest)
  # The include check of the layer order is a script.
  find_package(Python3 REQUIRED COMPONENTS Interpreter)
endif()
if(ORLITH_BENCH)
  find_package(benchmark REQUIRED)
  # Anchors of the UI frame benchmarks only: an immediate-mode UI's vertex work and
  # a 2-D library's rasteriser. Nothing outside bench/ links them.
  pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
  pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET cairo)
endif()

pkg_check_modules(LIBDEFLATE REQUIRED IMPORTED_TARGET libdeflate)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
# The devserver's HTTP folder and the web tests' servers. Debian's cpp-httplib is a
# shared library whose flags change class layouts, so they come from pkg-config.
pkg_check_modules(CPPHTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)

# LuaJIT and the Lua modules are linked statically: calls into Lua are measurably
# faster than through the shared library.
find_path(LUAJIT_INCLUDE_DIR luajit.h PATH_SUFFIXES luajit-2.1 REQUIRED)
find_library(LUAJIT_STATIC libluajit-5.1.a REQUIRED)
add_library(orlith_luajit INTERFACE)
target_include_directories(orlith_luajit SYSTEM INTERFACE ${LUAJIT_INCLUDE_DIR})
target_link_libraries(orlith_luajit INTERFACE ${LUAJIT_STATIC} ${CMAKE_DL_LIBS} m)

find_library(LUA_CJSON_STATIC liblua5.1-cjson.a REQUIRED)
find_library(LUA_LPEG_STATIC liblua5.1-lpeg.a REQUIRED)
add_library(orlith_lua_modules INTERFACE)
target_include_directories(orlith_lua_modules SYSTEM INTERFACE /usr/include/lua5.1)
target_link_libraries(orlith_lua_modules INTERFACE ${LUA_CJSON_STATIC} ${LUA_LPEG_STATIC} orlith_luajit)

find_path(RAPIDJSON_INCLUDE_DIR rapidjson/document.h)
find_path(HTTPLIB_INCLUDE_DIR httplib.h)
