# SPDX-License-Identifier: GPL-3.0-or-later
# The report's tests run the program as the teacher does; the window's test starts no real editor.
add_dependencies(TestJournalReport bravikon-journal)
set_property(TEST TestJournalReport APPEND PROPERTY ENVIRONMENT "BRAVIKON_JOURNAL_PROGRAM=$<TARGET_FILE:bravikon-journal>")
target_link_libraries(TestJournalContract PRIVATE bravikon_journal)
