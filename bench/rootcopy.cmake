# The root copy service beside local users' floods: root's request among
# thousands of trickling connections, and the service's log after 10 s of
# refused ones. Run as root (the strangers are the user nobody).
if(TARGET dvrootcopyd)
  dv_add_bench(bench_rootcopy SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_rootcopy.cpp)
  add_dependencies(bench_rootcopy dvrootcopyd)
  target_include_directories(bench_rootcopy PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_compile_definitions(bench_rootcopy PRIVATE DV_ROOTCOPYD="$<TARGET_FILE:dvrootcopyd>")
endif()
