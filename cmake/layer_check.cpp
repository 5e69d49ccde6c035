// The program of a library's link check (cmake/folder_library.cmake): it only has to link.
int main() { return 0; }
