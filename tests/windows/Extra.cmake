# SPDX-License-Identifier: GPL-3.0-or-later
# Games in the network variant play through the teacher's share as the program has it.
target_link_libraries(TestNetworkGame PRIVATE bravikon_share)

# The runs below draw the main window on a 1920 x 1080 screen: pixel for pixel, and larger as the
# settings ask. The settings come from a per-user file of their own, which wins over any
# system-wide one on this machine.
foreach(scale 1 fit)
  file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/scale-${scale}/Bravikon/Bravikon.conf "[General]\nScale=${scale}\n")
endforeach()
set_property(TEST TestMainWindow APPEND PROPERTY ENVIRONMENT "XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/scale-1")
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/full-hd.json
  "{ \"screens\": [ { \"name\": \"full-hd\", \"x\": 0, \"y\": 0, \"width\": 1920, \"height\": 1080, \"logicalDpi\": 96 } ] }\n")

add_test(NAME TestMainWindowWideScreen
  COMMAND TestMainWindow screenLargerThanArtwork fillsTheScreen screenShowsArtworkAndControls
          overlaysShowTheirOwnLook hotZonesClickableWhereDrawn drawnAtTheRequestedScale)
bravikon_test_home(TestMainWindowWideScreen home)
set_tests_properties(TestMainWindowWideScreen PROPERTIES
  ENVIRONMENT "${home};QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_BINARY_DIR}/full-hd.json;XDG_RUNTIME_DIR=${BRAVIKON_TEST_RUNTIME_DIR};XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/scale-1"
  TIMEOUT 120)

# Fitted: the largest step of 0.25 at which 800 x 600 fits 1920 x 1080 is 1.75. Every test of the
# window holds there.
add_test(NAME TestMainWindowFitted COMMAND TestMainWindow)
bravikon_test_home(TestMainWindowFitted home)
set_tests_properties(TestMainWindowFitted PROPERTIES
  ENVIRONMENT "${home};QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_BINARY_DIR}/full-hd.json;XDG_RUNTIME_DIR=${BRAVIKON_TEST_RUNTIME_DIR};XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/scale-fit;BRAVIKON_EXPECTED_SCALE=1.75;BRAVIKON_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
  TIMEOUT 120)

# And on a real X display without a window manager, where nobody maximises the window for us.
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  add_test(NAME TestMainWindowXvfb
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24 -nolisten tcp" $<TARGET_FILE:TestMainWindow>
            fillsTheScreen screenLargerThanArtwork screenShowsArtworkAndControls)
  bravikon_test_home(TestMainWindowXvfb home)
  set_tests_properties(TestMainWindowXvfb PROPERTIES
    ENVIRONMENT "${home};QT_QPA_PLATFORM=xcb;XDG_RUNTIME_DIR=${BRAVIKON_TEST_RUNTIME_DIR};XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/scale-1"
    TIMEOUT 120)
  # Fitted on a real display too: what the X server shows, and clicks as it delivers them.
  add_test(NAME TestMainWindowXvfbFitted
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1920x1080x24 -nolisten tcp" $<TARGET_FILE:TestMainWindow>
            fillsTheScreen screenShowsArtworkAndControls hotZonesClickableWhereDrawn drawnAtTheRequestedScale)
  bravikon_test_home(TestMainWindowXvfbFitted home)
  set_tests_properties(TestMainWindowXvfbFitted PROPERTIES
    ENVIRONMENT "${home};QT_QPA_PLATFORM=xcb;XDG_RUNTIME_DIR=${BRAVIKON_TEST_RUNTIME_DIR};XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/scale-fit;BRAVIKON_EXPECTED_SCALE=1.75"
    TIMEOUT 120)
endif()

# The other windows and the message boxes, pixel for pixel and fitted.
set_property(TEST TestScaledWindows APPEND PROPERTY ENVIRONMENT "XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/scale-1")
add_test(NAME TestScaledWindowsFitted COMMAND TestScaledWindows)
bravikon_test_home(TestScaledWindowsFitted home)
set_tests_properties(TestScaledWindowsFitted PROPERTIES
  ENVIRONMENT "${home};QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_BINARY_DIR}/full-hd.json;XDG_RUNTIME_DIR=${BRAVIKON_TEST_RUNTIME_DIR};XDG_CONFIG_HOME=${CMAKE_CURRENT_BINARY_DIR}/scale-fit;BRAVIKON_EXPECTED_SCALE=1.75"
  TIMEOUT 120)

# A screen reader's view of a game: the window read and played through AT-SPI in an X session of its
# own (skipped, with the reason, where X, the session bus or AT-SPI's client are missing).
add_test(NAME TestScreenReaderAtSpi
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/windows/screen_reader_game.sh $<TARGET_FILE:bravikon>)
bravikon_test_home(TestScreenReaderAtSpi home)
set_tests_properties(TestScreenReaderAtSpi PROPERTIES
  ENVIRONMENT "${home};XDG_RUNTIME_DIR=${BRAVIKON_TEST_RUNTIME_DIR}"
  SKIP_RETURN_CODE 77
  TIMEOUT 120)
