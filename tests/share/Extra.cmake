# SPDX-License-Identifier: GPL-3.0-or-later
# A game's start while the results journal delivers through the same share.
target_link_libraries(TestTeacherShare PRIVATE bravikon_journal)
