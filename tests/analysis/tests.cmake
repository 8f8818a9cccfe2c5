add_executable(velk_analysis_tests
  ${CMAKE_CURRENT_LIST_DIR}/LifetimeFitTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/LifetimeCollectorTest.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PlotDataTest.cpp
)
target_link_libraries(velk_analysis_tests PRIVATE velk_analysis GTest::gtest_main)
target_include_directories(velk_analysis_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_compile_definitions(velk_analysis_tests PRIVATE
  VELK_TEST_DATA="${CMAKE_CURRENT_SOURCE_DIR}/data")
gtest_discover_tests(velk_analysis_tests DISCOVERY_TIMEOUT 60)
