# The shared window tools (Qt Test) and the help text (plain C++, GoogleTest).
add_executable(velk_windowtools_tests ${PROJECT_SOURCE_DIR}/tests/ui/WindowToolsTest.cpp)
target_link_libraries(velk_windowtools_tests PRIVATE velk_windows Qt6::Test)
add_test(NAME velk_windowtools_tests COMMAND velk_windowtools_tests)
set_tests_properties(velk_windowtools_tests PROPERTIES ENVIRONMENT QT_QPA_PLATFORM=offscreen)

find_package(GTest REQUIRED)
include(GoogleTest)
add_executable(velk_helptext_tests ${PROJECT_SOURCE_DIR}/tests/ui/HelpTextTest.cpp)
target_link_libraries(velk_helptext_tests PRIVATE velk_engine GTest::gtest_main)
gtest_discover_tests(velk_helptext_tests DISCOVERY_TIMEOUT 60)
