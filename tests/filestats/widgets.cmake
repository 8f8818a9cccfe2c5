add_executable(velk_filestats_widget_tests
  ${PROJECT_SOURCE_DIR}/tests/filestats/FileStatsWidgetTest.cpp)
target_link_libraries(velk_filestats_widget_tests PRIVATE velk_windows Qt6::Test)
target_compile_definitions(velk_filestats_widget_tests PRIVATE
  VELK_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
add_test(NAME velk_filestats_widget_tests COMMAND velk_filestats_widget_tests)
set_tests_properties(velk_filestats_widget_tests PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)
