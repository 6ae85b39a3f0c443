// Entry point. The application shell replaces this once it lands.
#include <cstdio>

int main() {
    std::puts("Tamberlino Studio: the application shell is not built yet; only the libraries and tests exist.");
    return 0;
}
