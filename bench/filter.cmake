# The whole print filter program for one two-sided YMCKO card against a
# printer that answers at once, next to the floor of that card's work (fixed
# I/O and allocations, no conversion) and a run that only reads the raster.
# A preloaded probe notes the filter's resident memory from inside it.
# (Not with the sanitizers, whose runtime must be loaded first.)
add_library(dv_rss_probe MODULE ${CMAKE_CURRENT_LIST_DIR}/rss_probe.c)
set_target_properties(dv_rss_probe PROPERTIES PREFIX "")
set(dv_rss_probe_path "$<TARGET_FILE:dv_rss_probe>")
if(DV_SANITIZE)
  set(dv_rss_probe_path "")
endif()
add_executable(bench_filter_floor ${CMAKE_CURRENT_LIST_DIR}/filter_floor.cpp)
target_link_libraries(bench_filter_floor PRIVATE dvfilter Cups::Cups)
dv_add_bench(bench_filter SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_filter.cpp LIBS Cups::Cups)
add_dependencies(bench_filter rastertoDv bench_filter_floor dv_rss_probe)
target_compile_definitions(bench_filter PRIVATE DV_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
  DV_FILTER_PROGRAM="$<TARGET_FILE:rastertoDv>"
  DV_FLOOR_PROGRAM="$<TARGET_FILE:bench_filter_floor>"
  DV_RSS_PROBE="${dv_rss_probe_path}")
