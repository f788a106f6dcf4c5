# Installs Tessera (the core and the SDK, built as a kernel's build would ask for them) into a
# prefix in BINARY, then configures, builds and runs examples/embed against that install with
# find_package. The install must hold the CMake package, pkg-config files that give the version,
# flags and libraries, and the headers; the exported target must give the example C++20 and none
# of Tessera's warnings; and the core, built without a build type, must still be optimised.
include(${CMAKE_CURRENT_LIST_DIR}/steps.cmake)

# Fails with `text` unless the condition (the remaining arguments, as if() reads them) holds.
function(require text)
  if(NOT (${ARGN}))
    message(FATAL_ERROR "${text}")
  endif()
endfunction()

set(prefix ${BINARY}/prefix)
file(REMOVE_RECURSE ${BINARY})

step(${CMAKE_COMMAND} -S ${SOURCE} -B ${BINARY}/tessera -G Ninja -DCMAKE_CXX_COMPILER=${COMPILER}
     -DCMAKE_MODULE_PATH=${HIDDEN} -DCMAKE_INSTALL_PREFIX=${prefix} -DTESSERA_HOST=OFF
     -DTESSERA_TESTS=OFF -DTESSERA_TOOLS=OFF -DTESSERA_BAREMETAL=OFF -DTESSERA_SDK=ON
     -DTESSERA_RING0=ON ${launcher})
step(${CMAKE_COMMAND} --build ${BINARY}/tessera)
file(READ ${BINARY}/tessera/build.ninja rules)
string(FIND "${rules}" "-O2" optimised)
require("the core was built without -O2" NOT optimised EQUAL -1)
step(${CMAKE_COMMAND} --install ${BINARY}/tessera)

foreach(file include/tessera/tessera.h include/tessera/tessera_version.h
        include/tessera/kernel/kernel_interface.h include/tessera/sdk/client_binding.h
        include/tessera/sdk/tessera_client.h)
  require("not installed: ${file}" EXISTS ${prefix}/${file})
endforeach()
foreach(pattern libtessera_core.a libtessera_sdk.a cmake/tessera/tesseraConfig.cmake
        cmake/tessera/tesseraConfigVersion.cmake pkgconfig/tessera.pc pkgconfig/tessera-sdk.pc)
  file(GLOB_RECURSE found ${prefix}/*/${pattern})
  require("not installed: ${pattern}" found)
endforeach()
file(GLOB_RECURSE package_file ${prefix}/*/pkgconfig/tessera.pc)
get_filename_component(package_folder ${package_file} DIRECTORY)
set(package "")
foreach(question --modversion "--cflags;--libs")
  execute_process(COMMAND ${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${package_folder} pkg-config
                  ${question} tessera-sdk OUTPUT_VARIABLE answer)
  string(APPEND package "${answer}")
endforeach()
string(REGEX MATCH
       "^${VERSION}\n-I${prefix}/include/tessera -std=c\\+\\+20 -L[^ ]+ -ltessera_sdk -ltessera_core"
       found "${package}")
require("pkg-config says '${package}'" found)

step(${CMAKE_COMMAND} -S ${EXAMPLE} -B ${BINARY}/example -G Ninja -DCMAKE_BUILD_TYPE=Debug
     -DCMAKE_CXX_COMPILER=${COMPILER} -DEMBED_INSTALLED=ON -DCMAKE_PREFIX_PATH=${prefix}
     -DCMAKE_MODULE_PATH=${HIDDEN} ${launcher})
step(${CMAKE_COMMAND} --build ${BINARY}/example)
file(READ ${BINARY}/example/build.ninja rules)
string(REGEX MATCH "-std=(c|gnu)\\+\\+20" standard "${rules}")
string(REGEX MATCH "-W(all|extra|shadow|error)" warning "${rules}")
require("the exported core did not bring C++20" standard)
require("the exported core brought Tessera's warning ${warning}" NOT warning)
step(${BINARY}/example/embed ${BINARY}/embed.png)
