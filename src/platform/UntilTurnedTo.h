#pragma once

class QDialog;

// Holds a box that another program's request opened back until the user
// turns to it, by a click into it or by switching to it with the window
// manager (Alt+Tab, a click on its title bar): until then the window manager
// may not give it the keyboard, the box takes no keys that reach it all the
// same, and it has no default button for Enter to press; it asks for the
// user's attention instead. Keys typed for another program never act in it.
// Call it before the box is shown; the hold lives as long as the box.
void holdUntilTurnedTo(QDialog& box);
