# The memory of a long capture through a pseudo-terminal (a program run by hand):
#   velk_capture_memory_bench [--megabytes N] [--log SAMPLE] [--keep]
if(TARGET velk_capture AND UNIX)
  add_executable(velk_capture_memory_bench ${CMAKE_CURRENT_LIST_DIR}/capture_memory_bench.cpp)
  target_link_libraries(velk_capture_memory_bench PRIVATE velk_capture)
  target_compile_definitions(velk_capture_memory_bench PRIVATE
    VELK_SAMPLE_LOG="${PROJECT_SOURCE_DIR}/tests/data/golden/sample-crlf.txt")
endif()
