// Start-up: configuration, storage profile, the asset scheme and the main window.
#pragma once

namespace velmora {

// Runs the application until its window closes; throws when it cannot start.
int run_application(int argc, char** argv);

// Turns Qt's own fatal start-up errors (no display, no platform plugin) into the
// application's fatal message and a non-zero exit instead of an abort.
void install_fatal_message_handler();

// Prints the fatal message for an error that stopped the application.
void report_fatal(const char* error);

}  // namespace velmora
