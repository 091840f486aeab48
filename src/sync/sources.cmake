# Two computers of one business: the host's carrier of their signed operation files. The sync
# engine runs as a supervised child process with a configuration generated here; the segment
# files are signed with the device's Ed25519 key (libsodium); the engine's REST interface on
# loopback is reached with libcurl. Toolkit-free; the commands reach it through the command table.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QUINTARA_SYNC_SODIUM REQUIRED IMPORTED_TARGET libsodium)
pkg_check_modules(QUINTARA_SYNC_CURL REQUIRED IMPORTED_TARGET libcurl)
file(GLOB QUINTARA_SYNC_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/*.cpp)
add_library(quintara_sync STATIC ${QUINTARA_SYNC_SOURCES})
target_include_directories(quintara_sync PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(quintara_sync PUBLIC nlohmann_json::nlohmann_json
  PkgConfig::QUINTARA_SYNC_SODIUM PkgConfig::QUINTARA_SYNC_CURL Threads::Threads)
