// The screen half of the key dispatch, shared between its files.
#pragma once

class App;

// The current screen's keys; handleKeys calls it when no dialog is open.
void screenKeys(App& app);
