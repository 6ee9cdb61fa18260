# SPDX-License-Identifier: GPL-3.0-or-later
# The settings test compares with the build's default teacher computer, and the stage file's path
# on it.
target_compile_definitions(TestNetworkSettings PRIVATE BRAVIKON_TEACHER_HOST="${BRAVIKON_TEACHER_HOST}")
target_link_libraries(TestNetworkSettings PRIVATE bravikon_questions)
