# The processing window driven through its controls.
add_executable(velk_processing_widget_test
  ${PROJECT_SOURCE_DIR}/tests/processing/ProcessingWidgetTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/processing/WidgetTestSupport.h)
target_link_libraries(velk_processing_widget_test PRIVATE velk_windows Qt6::Test)
target_include_directories(velk_processing_widget_test PRIVATE
  ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/processing)
target_compile_definitions(velk_processing_widget_test PRIVATE
  VELK_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
  VELK_EXAMPLES="${PROJECT_SOURCE_DIR}/examples"
  VELK_BATCH="$<TARGET_FILE:velk-batch>")
add_dependencies(velk_processing_widget_test velk-batch)
add_test(NAME processing_widgets COMMAND velk_processing_widget_test)
set_tests_properties(processing_widgets PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen
  TIMEOUT 300)

# The processing window when files misbehave.
add_executable(velk_processing_fault_test
  ${PROJECT_SOURCE_DIR}/tests/processing/ProcessingFaultTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/processing/WidgetTestSupport.h)
target_link_libraries(velk_processing_fault_test PRIVATE velk_windows Qt6::Test)
target_include_directories(velk_processing_fault_test PRIVATE
  ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/tests/processing)
target_compile_definitions(velk_processing_fault_test PRIVATE
  VELK_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
  VELK_EXAMPLES="${PROJECT_SOURCE_DIR}/examples")
add_test(NAME processing_faults COMMAND velk_processing_fault_test)
set_tests_properties(processing_faults PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen
  TIMEOUT 300)
