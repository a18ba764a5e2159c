// dayleaf-cli: a small companion program for scripting.
#include <cstdio>

int main() {
    std::fputs("usage: dayleaf-cli COMMAND ...\n", stderr);
    return 2;
}
