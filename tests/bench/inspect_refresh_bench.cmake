# The traced program with many variables, and the control tests' driver.
add_executable(bench_bigvars ${CMAKE_CURRENT_SOURCE_DIR}/progs/bigvars.c)
target_compile_options(bench_bigvars PRIVATE -O0 -g -fno-pie -fno-sanitize=all)
target_link_options(bench_bigvars PRIVATE -no-pie -fno-sanitize=all)
add_dependencies(${name} bench_bigvars)
target_compile_definitions(${name} PRIVATE BIGVARS="$<TARGET_FILE:bench_bigvars>")
target_link_libraries(${name} PRIVATE ctl_support)
