// Entry point of hv.
int main() { return 0; }
