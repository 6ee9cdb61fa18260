# SPDX-License-Identifier: GPL-3.0-or-later
# The programs themselves, started as a teacher would.
target_compile_definitions(TestProgram PRIVATE
  BRAVIKON_PROGRAM="$<TARGET_FILE:bravikon>"
  BRAVIKON_EDITOR="$<TARGET_FILE:bravikon-editor>"
  BRAVIKON_VERSION="${PROJECT_VERSION}")
add_dependencies(TestProgram bravikon bravikon-editor)
