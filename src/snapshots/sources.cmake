# Automatic snapshots of the page's storage (toolkit-free), for the host and its tests.
find_package(PkgConfig REQUIRED)
pkg_check_modules(QUINTARA_SNAPSHOT_SQLITE REQUIRED IMPORTED_TARGET sqlite3)
add_library(quintara_snapshots STATIC
  ${CMAKE_CURRENT_LIST_DIR}/rotation.cpp
  ${CMAKE_CURRENT_LIST_DIR}/snapshot_store.cpp)
target_include_directories(quintara_snapshots PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(quintara_snapshots PUBLIC nlohmann_json::nlohmann_json
  PkgConfig::QUINTARA_SNAPSHOT_SQLITE)
