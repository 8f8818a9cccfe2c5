# The analysis plots window, and the module that draws the same plots for velk-batch.
target_sources(velk_windows PRIVATE
  ${PROJECT_SOURCE_DIR}/src/plots/AnalysisPlots.cpp
  ${PROJECT_SOURCE_DIR}/src/plots/AnalysisPlots.h
  ${PROJECT_SOURCE_DIR}/src/plots/PlotCharts.cpp
  ${PROJECT_SOURCE_DIR}/src/plots/PlotCharts.h)

add_library(velk-plots MODULE
  ${PROJECT_SOURCE_DIR}/src/plots/PlotModule.cpp
  ${PROJECT_SOURCE_DIR}/src/plots/PlotCharts.cpp)
target_include_directories(velk-plots PRIVATE ${PROJECT_SOURCE_DIR}/src/plots)
target_link_libraries(velk-plots PRIVATE velk_analysis Qt6::Widgets Qt6::Charts)
# Named and placed as velk-batch looks for it: beside the program in the build tree.
set_target_properties(velk-plots PROPERTIES PREFIX "" OUTPUT_NAME velk-plots
  LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR})
install(TARGETS velk-plots LIBRARY DESTINATION ${VELK_PLOT_MODULE_DIR})
add_dependencies(velk-batch velk-plots)
