# The page's durable storage: a web process extension over SQLite.
#
#   quintara_webext_core  the store and the string crossing (SQLite + JavaScriptCore, no WebKit,
#                         no GTK), linked into the extension and into the native tests
#   quintara-webext       the module WebKit loads into every web process, written to
#                         <build>/webext/, which the host finds beside its executable
#
# Installed, the module must again sit in a folder "webext" beside the real executable
# (the host resolves its own path through /proc/self/exe, so a symbolic link in bin/ is fine):
# QUINTARA_INSTALL_APP_DIR names that folder, relative to the install prefix.

find_package(PkgConfig REQUIRED)
pkg_check_modules(QUINTARA_SQLITE REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(QUINTARA_JSC REQUIRED IMPORTED_TARGET javascriptcoregtk-4.1)
pkg_check_modules(QUINTARA_WEB_EXTENSION REQUIRED IMPORTED_TARGET webkit2gtk-web-extension-4.1)

set(QUINTARA_WEBEXT_CORE_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/kv_store.cpp
  ${CMAKE_CURRENT_LIST_DIR}/value_crossing.cpp
  ${CMAKE_CURRENT_LIST_DIR}/storage_object.cpp)
set(QUINTARA_WEBEXT_SOURCES
  ${QUINTARA_WEBEXT_CORE_SOURCES}
  ${CMAKE_CURRENT_LIST_DIR}/extension.cpp)

add_library(quintara_webext_core STATIC ${QUINTARA_WEBEXT_CORE_SOURCES})
set_target_properties(quintara_webext_core PROPERTIES POSITION_INDEPENDENT_CODE ON)
target_include_directories(quintara_webext_core PUBLIC ${CMAKE_CURRENT_LIST_DIR}/..)
target_link_libraries(quintara_webext_core PUBLIC PkgConfig::QUINTARA_SQLITE PkgConfig::QUINTARA_JSC)

add_library(quintara-webext MODULE ${CMAKE_CURRENT_LIST_DIR}/extension.cpp)
set_target_properties(quintara-webext PROPERTIES
  PREFIX ""
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/webext
  CXX_VISIBILITY_PRESET hidden
  VISIBILITY_INLINES_HIDDEN ON)
target_link_libraries(quintara-webext PRIVATE quintara_webext_core PkgConfig::QUINTARA_WEB_EXTENSION)

# The host is useless without its page storage: building it builds the module.
if(TARGET quintara)
  add_dependencies(quintara quintara-webext)
endif()

set(QUINTARA_INSTALL_APP_DIR "lib/quintara" CACHE STRING
  "Folder, relative to the install prefix, that holds the executable and its webext folder")
install(TARGETS quintara-webext LIBRARY DESTINATION ${QUINTARA_INSTALL_APP_DIR}/webext)
