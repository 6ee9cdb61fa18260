# Games in the network variant play through the teacher's share as the program has it.
target_link_libraries(TestNetworkGame PRIVATE bravikon_share)
