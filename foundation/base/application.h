#pragma once
// Ending the program from anywhere, also before the message loop runs.

// Asks the application to end: the message loop stops, or start-up does not start it.
void AppTerminate();
bool AppTerminated();
// Forgets a request to end (tests).
void ResetAppTerminated();
