# Raster page to panel bitmaps, against reading the same raster pixels only.
dv_add_bench(bench_raster
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_raster.cpp
          ${CMAKE_SOURCE_DIR}/tests/support/RasterWriter.cpp
  LIBS dvimaging dvutil)
target_include_directories(bench_raster PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
