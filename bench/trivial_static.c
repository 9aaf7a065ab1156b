/* The baseline of the host round-trip benchmark: a statically linked
   program that only starts and exits. */
int main(void) { return 0; }
