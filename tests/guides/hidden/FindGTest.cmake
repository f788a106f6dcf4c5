# Stands in for CMake's own FindGTest module while the embedding example configures: the core alone
# must not look for GTest.
message(FATAL_ERROR "the core alone looked for GTest")
