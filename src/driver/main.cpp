#include "driver/driver.hpp"

int main(int argc, char **argv) { return kestro::runKestro(argc, argv); }
