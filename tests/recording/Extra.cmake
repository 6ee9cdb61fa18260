# SPDX-License-Identifier: GPL-3.0-or-later
# The record names the program's version.
target_compile_definitions(TestGameRecorder PRIVATE BRAVIKON_VERSION="${PROJECT_VERSION}")

# The whole program played from inside by an input plug-in of the tests' own, which it loads like
# any Qt plug-in; the journal goes to the test's temporary folder.
add_library(bravikon_test_driver MODULE ${CMAKE_CURRENT_SOURCE_DIR}/recording/GameDriver.cpp)
target_link_libraries(bravikon_test_driver PRIVATE Qt6::Widgets Qt6::Test)
set_target_properties(bravikon_test_driver PROPERTIES
  LIBRARY_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/driver-plugins/generic)
foreach(test TestProgramJournal TestLabJournal)
  add_dependencies(${test} bravikon bravikon_test_driver)
  target_compile_definitions(${test} PRIVATE
    BRAVIKON_PROGRAM="$<TARGET_FILE:bravikon>"
    BRAVIKON_DRIVER_PLUGINS="${CMAKE_CURRENT_BINARY_DIR}/driver-plugins")
endforeach()
# The lab's games against a real Samba server: the share's module beside the program.
add_dependencies(TestLabJournal bravikon_share_module)
