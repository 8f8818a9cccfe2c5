# The tools every window uses, and the help text that the review and statistics
# windows share (plain C++, so it lives with the engine).
target_sources(velk_windows PRIVATE
  ${PROJECT_SOURCE_DIR}/src/ui/WindowTools.cpp
  ${PROJECT_SOURCE_DIR}/src/ui/WindowTools.h)
target_sources(velk_engine PRIVATE ${PROJECT_SOURCE_DIR}/src/engine/HelpText.cpp)
