# The record names the program's version.
target_compile_definitions(TestGameRecorder PRIVATE BRAVIKON_VERSION="${PROJECT_VERSION}")
