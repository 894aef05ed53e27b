// What the page's script library (library.js) gives the game.
#pragma once

extern "C" {
// Sleeps up to `ms` milliseconds; any input ends the sleep at once.
void pelmora_sleep(int ms);
// Writes the player's storage out; 0 when the browser kept it.
int pelmora_persist();
// The browser's input method at the caret (in the canvas's pixels), or off.
void pelmora_input_method(int on, int x, int y, int width, int height);
}
