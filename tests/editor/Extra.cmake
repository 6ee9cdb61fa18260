# SPDX-License-Identifier: GPL-3.0-or-later
# The preview is compared with the game's own window: this test alone links the main window.
target_link_libraries(TestEditorPreview PRIVATE bravikon_windows)
