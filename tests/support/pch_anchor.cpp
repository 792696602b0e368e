// Nothing of its own: the test programs' shared precompiled headers are built
// with this file's compile settings (tests/CMakeLists.txt).
