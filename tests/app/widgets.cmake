# The program's window flow, driven from the selection window on.
add_executable(velk_flow_widget_test
  ${PROJECT_SOURCE_DIR}/tests/app/WindowFlowTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/processing/WidgetTestSupport.h)
target_link_libraries(velk_flow_widget_test PRIVATE velk_windows Qt6::Test)
target_include_directories(velk_flow_widget_test PRIVATE ${PROJECT_SOURCE_DIR}/tests/processing)
target_compile_definitions(velk_flow_widget_test PRIVATE
  VELK_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
  VELK_EXAMPLES="${PROJECT_SOURCE_DIR}/examples"
  VELK_BATCH="$<TARGET_FILE:velk-batch>")
add_dependencies(velk_flow_widget_test velk-batch)
add_test(NAME window_flow_widgets COMMAND velk_flow_widget_test)
set_tests_properties(window_flow_widgets PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen
  TIMEOUT 300)
