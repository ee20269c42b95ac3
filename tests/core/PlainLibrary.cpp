// A shared library with no command-library entry points.
extern "C" int TarqPlainLibraryMarker() { return 1; }
