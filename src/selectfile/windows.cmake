target_sources(velk_windows PRIVATE
  ${PROJECT_SOURCE_DIR}/src/selectfile/SelectFile.cpp
  ${PROJECT_SOURCE_DIR}/src/selectfile/SelectFile.h)
