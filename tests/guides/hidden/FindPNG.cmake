# Stands in for CMake's own FindPNG module while the embedding example configures: the core alone
# must not look for PNG.
message(FATAL_ERROR "the core alone looked for PNG")
