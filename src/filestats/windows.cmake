target_sources(velk_windows PRIVATE
  ${PROJECT_SOURCE_DIR}/src/filestats/FileStats.cpp
  ${PROJECT_SOURCE_DIR}/src/filestats/FileStats.h)
