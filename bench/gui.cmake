# The processing window's batch run timed against velk-batch on the same log,
# with the longest wait of the event loop during the run.
#   gui_batch_bench [LOG] [--lines N] [--repeat R]
if(TARGET velk_windows AND TARGET velk-batch)
  add_executable(gui_batch_bench ${CMAKE_CURRENT_LIST_DIR}/gui_batch_bench.cpp)
  target_link_libraries(gui_batch_bench PRIVATE velk_windows)
  target_compile_features(gui_batch_bench PRIVATE cxx_std_20)
  target_compile_definitions(gui_batch_bench PRIVATE VELK_BATCH="$<TARGET_FILE:velk-batch>")
  add_dependencies(gui_batch_bench velk-batch)
  if(TARGET velk-loggen)
    target_compile_definitions(gui_batch_bench PRIVATE VELK_LOGGEN="$<TARGET_FILE:velk-loggen>")
    add_dependencies(gui_batch_bench velk-loggen)
  endif()
endif()
