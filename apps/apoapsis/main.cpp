// Placeholder until the engine layer lands.
#include <cstdio>
int main() {
    std::puts("Apoapsis");
    return 0;
}
