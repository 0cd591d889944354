#include "app/run.hpp"

int main() { zelvo::run(); }
