# The settings test compares with the build's default teacher computer.
target_compile_definitions(TestNetworkSettings PRIVATE BRAVIKON_TEACHER_HOST="${BRAVIKON_TEACHER_HOST}")
