# The traced test programs and the test driver of the tracing engine.
target_link_libraries(${name} PRIVATE ctl_support)
