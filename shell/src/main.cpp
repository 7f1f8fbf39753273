/*
 * Registers the app scheme and installs the fatal message handler, then runs the application; any
 * escaping std::exception is reported as fatal and the process exits with failure.
 */
#include <cstdlib>
#include <exception>

#include "application.hpp"
#include "scheme_handler.hpp"

int main(int argc, char** argv) {
    velmora::register_app_scheme();  // before anything creates the application object
    velmora::install_fatal_message_handler();
    try {
        return velmora::run_application(argc, argv);
    } catch (const std::exception& error) {
        velmora::report_fatal(error.what());
        return EXIT_FAILURE;
    }
}
