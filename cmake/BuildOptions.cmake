# Warnings and sanitizers as usage requirements of one interface target, which every
# VELK library links publicly, so that they reach every program and test built on it.
add_library(velk_build_options INTERFACE)
target_compile_options(velk_build_options INTERFACE -Wall -Wextra)

if(VELK_SANITIZE AND VELK_SANITIZE_THREAD)
  message(FATAL_ERROR "VELK_SANITIZE and VELK_SANITIZE_THREAD cannot be combined")
endif()
if(VELK_SANITIZE)
  # Any undefined behaviour stops the test that hit it, so that it cannot pass unnoticed.
  set(velk_sanitize_flags -fsanitize=address,undefined -fno-omit-frame-pointer
                          -fno-sanitize-recover=undefined)
elseif(VELK_SANITIZE_THREAD)
  set(velk_sanitize_flags -fsanitize=thread -fno-omit-frame-pointer)
endif()
if(velk_sanitize_flags)
  target_compile_options(velk_build_options INTERFACE ${velk_sanitize_flags})
  target_link_options(velk_build_options INTERFACE ${velk_sanitize_flags})
endif()

# Headers of another folder are included with the folder's name: "engine/AnalysisState.h".
set(VELK_SOURCE_ROOT ${PROJECT_SOURCE_DIR}/src)
