# The review's tests. velk_review_tests: the view, the show operations, the
# stepping commands and the replay of the reference run (its JSON read with Qt
# Core). velk_review_widget_tests: the window itself, driven offscreen.
find_package(GTest REQUIRED)
include(GoogleTest)

add_executable(velk_review_tests
  ${PROJECT_SOURCE_DIR}/tests/review/ReviewDisplayTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/review/ReviewCommandsTest.cpp
  ${PROJECT_SOURCE_DIR}/tests/review/ReviewGoldenTest.cpp)
target_link_libraries(velk_review_tests PRIVATE velk_engine Qt6::Core GTest::gtest_main)
target_include_directories(velk_review_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(velk_review_tests PRIVATE
  VELK_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
gtest_discover_tests(velk_review_tests DISCOVERY_TIMEOUT 60)

add_executable(velk_review_widget_tests
  ${PROJECT_SOURCE_DIR}/tests/review/DataReviewWidgetTest.cpp)
target_link_libraries(velk_review_widget_tests PRIVATE velk_windows Qt6::Test)
target_include_directories(velk_review_widget_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests)
target_compile_definitions(velk_review_widget_tests PRIVATE
  VELK_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data")
add_test(NAME review_window COMMAND velk_review_widget_tests)
set_tests_properties(review_window PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)

# Makes docs/review.png: the window after a Next Event (run offscreen).
add_executable(velk_review_screenshot ${PROJECT_SOURCE_DIR}/tests/review/ReviewScreenshot.cpp)
target_link_libraries(velk_review_screenshot PRIVATE velk_windows)
