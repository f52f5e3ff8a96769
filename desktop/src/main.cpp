/*
 * Starts the application; once that returns, main ends with status 0.
 */
#include "start_application.hpp"

int main() {
    quorvane::start_application();
}
