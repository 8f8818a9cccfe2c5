# The browser edition (-DVELK_WEB=ON under emcmake, as tools/web.sh builds it): the
# engine, analysis, batch and review layers and src/web, which makes the module
# velk-core.cjs + velk-core.wasm and copies velk.mjs beside it.
#
#   VELK_GSL_WASM  the prefix of GSL built for WebAssembly (tools/gsl-wasm.sh):
#                  include/gsl/*.h, lib/libgsl.a, lib/libgslcblas.a
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "VELK_WEB builds for WebAssembly: configure with emcmake cmake")
endif()
set(VELK_GSL_WASM "" CACHE PATH "GSL built for WebAssembly (tools/gsl-wasm.sh)")
if(NOT EXISTS "${VELK_GSL_WASM}/lib/libgsl.a")
  message(FATAL_ERROR "VELK_GSL_WASM=${VELK_GSL_WASM} holds no lib/libgsl.a: "
                      "build it with bash tools/gsl-wasm.sh BUILD_DIR")
endif()
add_library(GSL::gsl STATIC IMPORTED)
set_target_properties(GSL::gsl PROPERTIES
  IMPORTED_LOCATION ${VELK_GSL_WASM}/lib/libgsl.a
  INTERFACE_INCLUDE_DIRECTORIES ${VELK_GSL_WASM}/include
  INTERFACE_LINK_LIBRARIES ${VELK_GSL_WASM}/lib/libgslcblas.a)
# The module runs on the page's own thread: no worker threads, so the file layer's
# read-ahead and write-behind fall back to the calling thread (and are not used for
# fed input and outputs handed to the page).
add_library(Threads::Threads INTERFACE IMPORTED)

# The file layer starts its helper thread in a try block, which must be compiled in.
# The paths are made by std::filesystem::u8path, which clang's C++20 calls deprecated
# and g++ does not; it stays, as the native build needs it for Windows.
target_compile_options(velk_build_options INTERFACE -fexceptions -Wno-deprecated-declarations)
target_link_options(velk_build_options INTERFACE -fexceptions)

add_subdirectory(src/engine)
add_subdirectory(src/analysis)
add_subdirectory(src/batch)
add_subdirectory(src/review)
add_subdirectory(src/web)
