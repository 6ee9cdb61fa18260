# The settings test compares with the build's default teacher computer.
target_compile_definitions(TestNetworkSettings PRIVATE BRAVIKON_TEACHER_HOST="${BRAVIKON_TEACHER_HOST}")

# The share tests start a Samba server of their own (root only; skipped elsewhere).
set_tests_properties(TestNetworkShare PROPERTIES LABELS samba)
