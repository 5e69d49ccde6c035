// The process entry of przelicz.
int main() { return 0; }
