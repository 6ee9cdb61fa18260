# SPDX-License-Identifier: GPL-3.0-or-later
# The delivery tests run the journal in processes of their own: many at once, and killed midway.
add_executable(bravikon_journal_helper ${CMAKE_CURRENT_SOURCE_DIR}/journal/JournalHelper.cpp)
target_link_libraries(bravikon_journal_helper PRIVATE bravikon_journal bravikon_share bravikon_testsupport)
foreach(test TestJournalShare)
  add_dependencies(${test} bravikon_journal_helper)
  target_compile_definitions(${test} PRIVATE BRAVIKON_JOURNAL_HELPER="$<TARGET_FILE:bravikon_journal_helper>")
endforeach()
# Where records go without a lab's settings.
target_compile_definitions(TestJournalPlaces PRIVATE BRAVIKON_TEACHER_HOST="${BRAVIKON_TEACHER_HOST}")
# The drop box test runs the teacher's collector and report as the teacher would.
add_dependencies(TestJournalShare bravikon-journal)
target_compile_definitions(TestJournalShare PRIVATE BRAVIKON_JOURNAL_PROGRAM="$<TARGET_FILE:bravikon-journal>")
