# The updater service: manifest, transport (libcurl), minisign verification (libsodium), version
# comparison, archive unpacking (libarchive) and the installed-version switch. Toolkit-free; the
# shell links it and calls it through src/shell/updater_glue.cpp.
pkg_check_modules(QUINTARA_CURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(QUINTARA_SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(QUINTARA_ARCHIVE REQUIRED IMPORTED_TARGET libarchive)

file(GLOB QUINTARA_UPDATER_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/updater/*.cpp)
add_library(quintara_updater STATIC ${QUINTARA_UPDATER_SOURCES})
target_include_directories(quintara_updater PUBLIC ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(quintara_updater PUBLIC quintara_core PkgConfig::QUINTARA_CURL
  PkgConfig::QUINTARA_SODIUM PkgConfig::QUINTARA_ARCHIVE Threads::Threads)

target_link_libraries(quintara PRIVATE quintara_updater)
target_link_libraries(native_tests PRIVATE quintara_updater)
target_compile_definitions(native_tests PRIVATE
  QUINTARA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QUINTARA_NODE="${NODE}")

# Build settings of the updater. Empty values keep the application description's endpoint and
# key; a test build sets all three (its loopback channel, test key and test authority).
set(QUINTARA_UPDATER_ENDPOINT "" CACHE STRING "https address of the channel's latest.json")
set(QUINTARA_UPDATER_PUBKEY "" CACHE STRING "base64 of the channel's minisign public-key file")
set(QUINTARA_UPDATER_CA_FILE "" CACHE FILEPATH "PEM of an extra trusted certificate authority")
# Test builds only: the version the program reports instead of the description's.
set(QUINTARA_REPORTED_VERSION "" CACHE STRING "version reported instead of the description's (tests)")
set(QUINTARA_UPDATER_CA_PEM "")
if(QUINTARA_UPDATER_CA_FILE)
  file(READ ${QUINTARA_UPDATER_CA_FILE} QUINTARA_UPDATER_CA_PEM)
endif()
configure_file(${CMAKE_SOURCE_DIR}/cmake/updater_build_settings.h.in
  ${CMAKE_BINARY_DIR}/generated/updater_build_settings.h @ONLY)
target_include_directories(quintara PRIVATE ${CMAKE_BINARY_DIR}/generated)

add_executable(updater_bench bench/updater.bench.cpp)
target_link_libraries(updater_bench PRIVATE quintara_updater nlohmann_json::nlohmann_json)
target_compile_definitions(updater_bench PRIVATE
  QUINTARA_SOURCE_DIR="${CMAKE_SOURCE_DIR}" QUINTARA_NODE="${NODE}")
