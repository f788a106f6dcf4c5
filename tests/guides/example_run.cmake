# Configures, builds and runs examples/embed in BINARY; any failing step fails the test. The
# configure must not look for the packages in HIDDEN, and the build must compile the core alone
# (no SDK, programs or bare-metal kernel), with the ring-0 flags and without -Werror (Tessera is
# not the top-level project there).
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)
step(${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY} -G Ninja -DCMAKE_BUILD_TYPE=Debug
     -DCMAKE_CXX_COMPILER=${COMPILER} -DCMAKE_MODULE_PATH=${HIDDEN} ${launcher})
step(${CMAKE_COMMAND} --build ${BINARY})

file(READ ${BINARY}/build.ninja rules)
string(FIND "${rules}" "-mgeneral-regs-only" ring0)
string(FIND "${rules}" "-Werror" werror)
if(ring0 EQUAL -1 OR NOT werror EQUAL -1)
  message(FATAL_ERROR "the core's flags: ring-0 flags missing or -Werror present")
endif()
string(REGEX MATCH "tessera_sdk|tessera_apps|tessera-kernel|tessera_host" extra "${rules}")
if(extra)
  message(FATAL_ERROR "an embedding build that asked for the core alone builds ${extra}")
endif()

file(REMOVE ${PICTURE})
step(${BINARY}/embed ${PICTURE})
