# The whole print filter for one two-sided YMCKO card against a printer that
# answers at once, next to a run that only reads the same raster stream.
# The filter's entry is compiled in once more with its main renamed, so each
# run can be a fork that calls it.
add_library(bench_filter_entry OBJECT ${CMAKE_SOURCE_DIR}/filter/rastertoDv.cpp)
target_compile_definitions(bench_filter_entry PRIVATE main=RasterToDvMain)
target_link_libraries(bench_filter_entry PRIVATE dvfilter)
dv_add_bench(bench_filter SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_filter.cpp
  $<TARGET_OBJECTS:bench_filter_entry> LIBS dvfilter Cups::Cups)
target_compile_definitions(bench_filter PRIVATE DV_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
