# Stands in for CMake's own FindFreetype module while the embedding example configures: the core alone
# must not look for Freetype.
message(FATAL_ERROR "the core alone looked for Freetype")
