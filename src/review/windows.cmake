# The review window, and the review's display and stepping commands, which are
# plain C++ and live with the engine so that they can be tested without a window.
target_sources(velk_engine PRIVATE
  ${PROJECT_SOURCE_DIR}/src/engine/ReviewDisplay.cpp
  ${PROJECT_SOURCE_DIR}/src/engine/ReviewDisplay.h)
target_sources(velk_windows PRIVATE
  ${PROJECT_SOURCE_DIR}/src/review/DataReview.cpp
  ${PROJECT_SOURCE_DIR}/src/review/DataReview.h)
