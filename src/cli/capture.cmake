# velk-capture: its command body in a library that the tests run in process too.
add_library(velk_cli_capture STATIC
  ${CMAKE_CURRENT_LIST_DIR}/CaptureCommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/StopRequest.cpp
)
target_include_directories(velk_cli_capture PUBLIC ${PROJECT_SOURCE_DIR}/src)
target_link_libraries(velk_cli_capture PUBLIC velk_capture)
target_compile_definitions(velk_cli_capture PRIVATE VELK_VERSION="${PROJECT_VERSION}")

add_executable(velk-capture ${CMAKE_CURRENT_LIST_DIR}/velk_capture_main.cpp)
target_link_libraries(velk-capture PRIVATE velk_cli_capture)
install(TARGETS velk-capture RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
