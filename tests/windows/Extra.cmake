# The main window once more on a screen larger than its artwork.
file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/wide-screen.json
  "{ \"screens\": [ { \"name\": \"wide\", \"x\": 0, \"y\": 0, \"width\": 1280, \"height\": 1024, \"logicalDpi\": 96 } ] }\n")
add_test(NAME TestMainWindowWideScreen COMMAND TestMainWindow screenLargerThanArtwork fillsTheScreen)
set_tests_properties(TestMainWindowWideScreen PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen:configfile=${CMAKE_CURRENT_BINARY_DIR}/wide-screen.json;XDG_RUNTIME_DIR=${BRAVIKON_TEST_RUNTIME_DIR}"
  TIMEOUT 120)

# And on a real X display without a window manager, where nobody maximises the window for us.
find_program(XVFB_RUN xvfb-run)
if(XVFB_RUN)
  add_test(NAME TestMainWindowXvfb
    COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24 -nolisten tcp" $<TARGET_FILE:TestMainWindow>
            fillsTheScreen screenLargerThanArtwork screenShowsArtworkAndControls)
  set_tests_properties(TestMainWindowXvfb PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=xcb;XDG_RUNTIME_DIR=${BRAVIKON_TEST_RUNTIME_DIR}"
    TIMEOUT 120)
endif()
