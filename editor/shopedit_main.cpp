// The store editor program.
int main() { return 0; }
