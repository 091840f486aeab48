# The native commands (toolkit-free), for the host and its tests.
set(QUINTARA_COMMAND_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/backup_check.cpp
  ${CMAKE_CURRENT_LIST_DIR}/backup_file.cpp
  ${CMAKE_CURRENT_LIST_DIR}/call.cpp
  ${CMAKE_CURRENT_LIST_DIR}/command_table.cpp
  ${CMAKE_CURRENT_LIST_DIR}/confirm_restore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save_backup.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save_export.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save_image.cpp
  ${CMAKE_CURRENT_LIST_DIR}/save_spreadsheet.cpp
  ${CMAKE_CURRENT_LIST_DIR}/snapshot_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/sync_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/updater_commands.cpp
  ${CMAKE_CURRENT_LIST_DIR}/worker.cpp)
