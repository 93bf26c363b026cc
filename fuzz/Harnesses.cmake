# Every fuzz harness of the project; add one line per harness (see README.md).
include(${CMAKE_CURRENT_LIST_DIR}/Quarnelfuzz.cmake)

quarnel_add_fuzzer(hex SOURCES hex/Fuzzhex.cpp LIBS quarnel_image)
quarnel_add_fuzzer(srec SOURCES srec/Fuzzsrec.cpp LIBS quarnel_image)
quarnel_add_fuzzer(elf SOURCES elf/Fuzzelf.cpp LIBS quarnel_image)
quarnel_add_fuzzer(profile SOURCES profile/Fuzzprofile.cpp LIBS quarnel_profile)
# The harness seals its requests and checks the replies with the tool's CRC.
quarnel_add_fuzzer(sim-request SOURCES sim/Fuzzsimrequest.cpp LIBS quarnel_sim quarnel_link)
quarnel_add_fuzzer(client-reply SOURCES client/Fuzzclientreply.cpp LIBS quarnel_client)
# The link's worker with a scripted adapter in place of the serial port code:
# the harness defines every adapter call, so none of quarnel_adapter is linked.
quarnel_add_fuzzer(link-burst SOURCES link/Fuzzlinkburst.cpp LIBS quarnel_link)
quarnel_add_fuzzer(filecheck SOURCES filecheck/Fuzzfilecheck.cpp LIBS quarnel_image)
# The release package's manifest reader and its zip reader (libzip).
quarnel_add_fuzzer(manifest SOURCES release/Fuzzmanifest.cpp LIBS quarnel_release)
quarnel_add_fuzzer(package SOURCES release/Fuzzpackage.cpp LIBS quarnel_release)
