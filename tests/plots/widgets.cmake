# The plots window driven offscreen, over a log with enough decays for a fit that
# velk-loggen writes when the tests start.
add_executable(velk_plots_widget_tests
  ${PROJECT_SOURCE_DIR}/tests/plots/AnalysisPlotsWidgetTest.cpp)
target_link_libraries(velk_plots_widget_tests PRIVATE velk_windows Qt6::Test)
target_include_directories(velk_plots_widget_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/processing)
target_compile_definitions(velk_plots_widget_tests PRIVATE
  VELK_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
  VELK_EXAMPLES="${PROJECT_SOURCE_DIR}/examples"
  VELK_LOGGEN="$<TARGET_FILE:velk-loggen>")
add_dependencies(velk_plots_widget_tests velk-loggen)
add_test(NAME plots_window COMMAND velk_plots_widget_tests)
set_tests_properties(plots_window PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen TIMEOUT 300)
# Again on a screen scaled by two, where a saved image must still be kPlotImageSize.
add_test(NAME plots_window_scaled COMMAND velk_plots_widget_tests)
set_tests_properties(plots_window_scaled PROPERTIES
  ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_SCALE_FACTOR=2" TIMEOUT 300)

# Makes docs/plots-lifetime.png, plots-rate.png and plots-tot.png (run offscreen):
#   velk_plots_screenshot LOG OUTDIR
add_executable(velk_plots_screenshot ${PROJECT_SOURCE_DIR}/tests/plots/PlotsScreenshot.cpp)
target_link_libraries(velk_plots_screenshot PRIVATE velk_windows)
