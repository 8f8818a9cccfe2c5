# The processing window, and the window flow of the program that starts from it.
target_sources(velk_windows PRIVATE
  ${PROJECT_SOURCE_DIR}/src/processing/Processing.cpp
  ${PROJECT_SOURCE_DIR}/src/processing/Processing.h
  ${PROJECT_SOURCE_DIR}/src/app/WindowFlow.cpp
  ${PROJECT_SOURCE_DIR}/src/app/WindowFlow.h)
target_include_directories(velk_windows PUBLIC ${PROJECT_SOURCE_DIR}/src/app)
