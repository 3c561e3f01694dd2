// The door program.
int main() { return 0; }
